// polyxarc ARCHIVE PATTERN...: extracts the members whose names match the
// patterns into the current directory.
// polyxarc -L ARCHIVE DIR [MEMBER]: extracts the listing of an archived
// master file list (MEMBER, else the largest text member) into DIR.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/program_info.h"
#include "tools/polyxarc/extract.h"
#include "tools/polyxarc/listing_member.h"

namespace {

// The scanner passes "> NUL" as a word of its own, the way its DOS command
// line asked for silence. Such a word is never a pattern; "> NUL" keeps
// polyxarc from writing into the caller's console.
bool IsRedirection(const std::string& argument) { return !argument.empty() && argument[0] == '>'; }

bool IsNullDevice(const std::string& redirection) {
  std::string target;
  for (std::size_t i = 1; i < redirection.size(); ++i) {
    if (redirection[i] != ' ') target += static_cast<char>(std::toupper(static_cast<unsigned char>(redirection[i])));
  }
  return target == "NUL" || target == "/DEV/NULL";
}

int ExtractListing(const std::string& archive_path, const std::string& dir, const std::string& member) {
  using namespace vs::polyxarc;
  const ListingChoice choice = ChooseListingMember(archive_path, member);
  if (choice.status != kExtractOk || choice.name.empty()) {
    std::fprintf(stderr, "polyxarc: %s\n", choice.error.c_str());
    return choice.status != kExtractOk ? choice.status : kExtractBadArchive;
  }
  const ExtractResult result = ExtractMatching(archive_path, {choice.name}, dir);
  if (result.status != kExtractOk) {
    std::fprintf(stderr, "polyxarc: %s\n", result.error.c_str());
    return result.status;
  }
  std::printf("%s\n", choice.name.c_str());
  return kExtractOk;
}

constexpr const char* kUsage =
    "Usage: polyxarc ARCHIVE PATTERN... [\"> NUL\"]\n"
    "       polyxarc -L ARCHIVE DIR [MEMBER]\n"
    "       polyxarc --help | --version\n"
    "Extracts the members matching the DOS wildcard patterns (case ignored)\n"
    "into the current directory, each under its bare file name; with -L the\n"
    "listing of a master file list (MEMBER, else the largest text member) into DIR.\n"
    "See polyxarc(1) for the exit codes.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace vs::polyxarc;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int answered = vs::platform::AnswerInfoRequest(args, "polyxarc", kUsage);
  if (answered != vs::platform::kGoOn) return answered;
  for (const std::string& arg : args) {
    if (vs::platform::IsLongOption(arg)) return vs::platform::RefuseOption("polyxarc", arg, kUsage, kExtractUsage);
  }
  if (argc >= 2 && (std::string(argv[1]) == "-L" || std::string(argv[1]) == "-l")) {
    if (argc < 4 || argc > 5) {
      std::fputs(kUsage, stderr);
      return kExtractUsage;
    }
    return ExtractListing(argv[2], argv[3], argc == 5 ? argv[4] : "");
  }
  std::vector<std::string> patterns;
  bool quiet = false;
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    if (IsRedirection(argument)) {
      quiet = quiet || IsNullDevice(argument);
    } else {
      patterns.push_back(argument);
    }
  }
  if (argc < 2 || patterns.empty()) {
    std::fputs(kUsage, stderr);
    return kExtractUsage;
  }
  ExtractResult result = ExtractMatching(argv[1], patterns, ".");
  if (quiet) return result.status;
  for (const auto& name : result.extracted) std::printf("%s\n", name.c_str());
  for (const auto& why : result.skipped) std::fprintf(stderr, "polyxarc: skipped %s\n", why.c_str());
  if (result.status != kExtractOk) std::fprintf(stderr, "polyxarc: %s\n", result.error.c_str());
  return result.status;
}
