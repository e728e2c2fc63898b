/*
 * Answers the options every program handles alike: it finds a help or version request and prints
 * it, reports an unknown option, and tells host paths and unmapped drives apart from DOS switches
 * and paths.
 */
#include "platform/program_info.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/ascii_text.h"
#include "platform/dos_path.h"

namespace vs::platform {

InfoRequest FindInfoRequest(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // Arguments are checked in order, so "--version --help" gives the version.
    if (arg == "--help" || arg == "-h") return InfoRequest::kHelp;
    if (arg == "--version") return InfoRequest::kVersion;
  }
  return InfoRequest::kNone;
}

std::string VersionText(std::string_view program) {
  return std::string(program) + " (Vostrand) " + kSuiteVersion + "\n";
}

int AnswerInfoRequest(const std::vector<std::string>& args, std::string_view program, std::string_view usage) {
  switch (FindInfoRequest(args)) {
    // The usage text is written as given, with no line end added.
    case InfoRequest::kHelp: std::fwrite(usage.data(), 1, usage.size(), stdout); return 0;
    case InfoRequest::kVersion: std::fputs(VersionText(program).c_str(), stdout); return 0;
    case InfoRequest::kNone: break;
  }
  return kGoOn;
}

int RefuseOption(std::string_view program, std::string_view arg, std::string_view usage, int exit_code) {
  const std::string head = std::string(program) + ": unknown option " + std::string(arg) + "\n";
  std::fputs(head.c_str(), stderr);
  std::fwrite(usage.data(), 1, usage.size(), stderr);
  return exit_code;
}

// A bare "--" is not a long option.
bool IsLongOption(std::string_view arg) { return arg.size() > 2 && arg.substr(0, 2) == "--"; }

bool IsHostPathArgument(std::string_view arg) {
  if (arg.empty() || arg[0] != '/') return false;
  const std::size_t last = arg.rfind('/');
  // A path with no second slash, such as "/X", stays a switch.
  if (last == 0) return false;
  const std::string dir(arg.substr(0, last));
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DriveMapError(std::string_view dos_path) {
  // Only a letter followed by a colon counts as a drive; just those two characters are mapped, so
  // the error concerns the drive alone and not the rest of the path.
  if (dos_path.size() < 2 || dos_path[1] != ':' || !IsAsciiLetter(dos_path[0])) return {};
  const HostPath host = ToHostPath(dos_path.substr(0, 2));
  return host.ok ? std::string() : host.error;
}

}  // namespace vs::platform
