// BADFILE.VSD: the patterns CONVERT leaves files out by. Input: the file,
// separator, names to test against it.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "records/bad_files.h"

using namespace vs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::SplitParts(fuzz::AsText(data, size), 2);
  const std::string path = fuzz::ScratchPath("BADFILE.VSD");
  fuzz::WriteFile(path, parts[0]);
  const records::BadFilePatterns patterns = records::LoadBadFiles(path);
  for (const std::string& pattern : patterns.patterns) {
    if (pattern.empty() || pattern.size() > records::kBadPatternWidth) std::abort();
  }
  std::string_view names = parts[1];
  while (!names.empty()) {
    const std::size_t end = names.find('\n');
    patterns.Matches(names.substr(0, end));
    names = end == std::string_view::npos ? std::string_view() : names.substr(end + 1);
  }
  return 0;
}
