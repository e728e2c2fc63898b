// polyxarc ARCHIVE PATTERN...: extracts the members whose names match the
// patterns into the current directory.
// polyxarc -L ARCHIVE DIR [MEMBER]: extracts the listing of an archived
// master file list (MEMBER, else the largest text member) into DIR.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ascii_text.h"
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
    if (redirection[i] != ' ') target += vs::platform::UpperAsciiChar(redirection[i]);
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
    "Usage: polyxarc ARCHIVE PATTERN... [--max-member=BYTES] [--max-total=BYTES] [\"> NUL\"]\n"
    "       polyxarc -L ARCHIVE DIR [MEMBER]\n"
    "       polyxarc --help | --version\n"
    "Extracts the members matching the DOS wildcard patterns (case ignored)\n"
    "into the current directory, each under its bare file name; with -L the\n"
    "listing of a master file list (MEMBER, else the largest text member) into DIR.\n"
    "A member larger than --max-member (16 MB), members larger than --max-total\n"
    "(64 MB) in all, or a member that inflates more than 1000 times end the run\n"
    "with exit code 4 and leave nothing extracted.\n"
    "See polyxarc(1) for the exit codes.\n";

// "--max-member=65536": the value of a limit option, or -1 when the
// argument is not that option (0 when its value is no positive number).
long long LimitValue(const std::string& argument, const std::string& option) {
  const std::string prefix = option + "=";
  if (argument.rfind(prefix, 0) != 0) return -1;
  const std::string digits = argument.substr(prefix.size());
  if (digits.empty() || digits.size() > 15 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoll(digits);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vs::polyxarc;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int answered = vs::platform::AnswerInfoRequest(args, "polyxarc", kUsage);
  if (answered != vs::platform::kGoOn) return answered;
  for (const std::string& arg : args) {
    const bool limit = LimitValue(arg, "--max-member") >= 0 || LimitValue(arg, "--max-total") >= 0;
    if (vs::platform::IsLongOption(arg) && !limit) {
      return vs::platform::RefuseOption("polyxarc", arg, kUsage, kExtractUsage);
    }
  }
  if (argc >= 2 && (std::string(argv[1]) == "-L" || std::string(argv[1]) == "-l")) {
    if (argc < 4 || argc > 5) {
      std::fputs(kUsage, stderr);
      return kExtractUsage;
    }
    return ExtractListing(argv[2], argv[3], argc == 5 ? argv[4] : "");
  }
  std::vector<std::string> patterns;
  ExtractLimits limits;
  bool quiet = false;
  bool bad_limit = false;
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    if (const long long member = LimitValue(argument, "--max-member"); member >= 0) {
      limits.member_bytes = member;
      bad_limit = bad_limit || member == 0;
    } else if (const long long total = LimitValue(argument, "--max-total"); total >= 0) {
      limits.total_bytes = total;
      bad_limit = bad_limit || total == 0;
    } else if (IsRedirection(argument)) {
      quiet = quiet || IsNullDevice(argument);
    } else {
      patterns.push_back(argument);
    }
  }
  if (argc < 2 || patterns.empty() || bad_limit) {
    std::fputs(kUsage, stderr);
    return kExtractUsage;
  }
  ExtractResult result = ExtractMatching(argv[1], patterns, ".", limits);
  if (quiet) return result.status;
  for (const auto& name : result.extracted) std::printf("%s\n", name.c_str());
  for (const auto& why : result.skipped) std::fprintf(stderr, "polyxarc: skipped %s\n", why.c_str());
  if (result.status != kExtractOk) std::fprintf(stderr, "polyxarc: %s\n", result.error.c_str());
  return result.status;
}
