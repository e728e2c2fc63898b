// polyxarc ARCHIVE PATTERN...: extracts the members whose names match the
// patterns into the current directory.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/polyxarc/extract.h"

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

}  // namespace

int main(int argc, char** argv) {
  using namespace vs::polyxarc;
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
    std::fprintf(stderr, "usage: polyxarc ARCHIVE PATTERN...\n"
                         "Extracts the members matching the DOS wildcard patterns (case ignored)\n"
                         "into the current directory, each under its bare file name.\n");
    return kExtractUsage;
  }
  ExtractResult result = ExtractMatching(argv[1], patterns, ".");
  if (quiet) return result.status;
  for (const auto& name : result.extracted) std::printf("%s\n", name.c_str());
  for (const auto& why : result.skipped) std::fprintf(stderr, "polyxarc: skipped %s\n", why.c_str());
  if (result.status != kExtractOk) std::fprintf(stderr, "polyxarc: %s\n", result.error.c_str());
  return result.status;
}
