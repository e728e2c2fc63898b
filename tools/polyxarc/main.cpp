// polyxarc ARCHIVE PATTERN...: extracts the members whose names match the
// patterns into the current directory.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/polyxarc/extract.h"

int main(int argc, char** argv) {
  using namespace vs::polyxarc;
  if (argc < 3) {
    std::fprintf(stderr, "usage: polyxarc ARCHIVE PATTERN...\n"
                         "Extracts the members matching the DOS wildcard patterns (case ignored)\n"
                         "into the current directory, each under its bare file name.\n");
    return kExtractUsage;
  }
  std::vector<std::string> patterns(argv + 2, argv + argc);
  ExtractResult result = ExtractMatching(argv[1], patterns, ".");
  for (const auto& name : result.extracted) std::printf("%s\n", name.c_str());
  for (const auto& why : result.skipped) std::fprintf(stderr, "polyxarc: skipped %s\n", why.c_str());
  if (result.status != kExtractOk) std::fprintf(stderr, "polyxarc: %s\n", result.error.c_str());
  return result.status;
}
