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
  return n == name.size();
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace vs::records
