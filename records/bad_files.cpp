/*
 * Reads BADFILE.VSD into a list of wildcard patterns and tests file names against them.
 * LoadBadFiles reads the whole file and hands the text to ParseBadFiles, which cuts each line into
 * fixed-width patterns. Matches compares upper-cased copies of the name and each pattern, so case
 * never decides a match.
 */
#include "records/bad_files.h"

#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/ascii_text.h"
#include "records/wild_match.h"

namespace vs::records {

bool BadFilePatterns::Matches(std::string_view name) const {
  const std::string upper_name = platform::UpperAscii(name);
  for (const std::string& pattern : patterns)
    if (WildMatch(platform::UpperAscii(pattern), upper_name)) return true;
  return false;
}

BadFilePatterns ParseBadFiles(std::string_view text) {
  BadFilePatterns result;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A 130-character line gives patterns of 64, 64 and 2 characters, and an empty line makes this
    // loop run zero times.
    for (std::size_t at = 0; at < line.size(); at += kBadPatternWidth)
      result.patterns.emplace_back(line.substr(at, kBadPatternWidth));
  }
  return result;
}

BadFilePatterns LoadBadFiles(std::string_view dos_path) {
  platform::File file;
  if (platform::OpenShared(file, dos_path, platform::OpenFlags{}, {}, 0) != platform::kDosOk) return {};
  std::string text;
  char buffer[4096];
  for (long n; (n = file.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return ParseBadFiles(text);
}

}  // namespace vs::records
