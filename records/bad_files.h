#pragma once
// BADFILE.VSD: file-name patterns that list conversion leaves out.
#include <string>
#include <string_view>
#include <vector>

namespace vs::records {

inline constexpr std::string_view kBadFilesName = "BADFILE.VSD";
inline constexpr std::size_t kBadPatternWidth = 64;

struct BadFilePatterns {
  std::vector<std::string> patterns;  // as read, line ends removed

  bool empty() const { return patterns.empty(); }
  // Name and pattern upper-cased, then WildMatch; true when any matches.
  bool Matches(std::string_view name) const;
};

// Parses the file's text: one pattern per line (CR LF or LF), a longer line
// read as several patterns of 64 characters; empty lines hold no pattern.
BadFilePatterns ParseBadFiles(std::string_view text);

// Loads the file; a missing or unreadable file excludes nothing.
BadFilePatterns LoadBadFiles(std::string_view dos_path);

}  // namespace vs::records
