/*
 * Matches in one forward pass with a pattern index p and a name index n, never backtracking.
 */
#include "records/wild_match.h"

namespace vs::records {

bool WildMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  while (p < pattern.size()) {
    const char c = pattern[p];
    if (c == '?') {
      if (n >= name.size()) return false;
      ++p;
      ++n;
    } else if (c == '*') {
      while (p < pattern.size() && pattern[p] == '*') ++p;
      if (p == pattern.size()) return true;
      // After "*?", p rests on the '?', and the next pass lets it take one character.
      if (pattern[p] == '?') continue;
      // First occurrence only: no going back to a later one.
      const std::size_t found = name.find(pattern[p], n);
      if (found == std::string_view::npos) return false;
      n = found + 1;
      ++p;
    } else {
      if (n >= name.size() || name[n] != c) return false;
      ++p;
      ++n;
    }
  }
  // The name must be used up as well: "AB" against "ABC" ends with n = 2, so it fails.
  return n == name.size();
}

}  // namespace vs::records
