/*
 * Stateless helpers over ASCII text: trimming and padding, a number parser that gives nothing
 * rather than guessing, word picking and name casing; each returns a new value built from a
 * string_view.
 */
#include "poster/text_routines.h"

#include <climits>

namespace vs::poster {

std::string TrimLeft(std::string_view text, char c) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == c) ++start;
  return std::string(text.substr(start));
}

// PadLeft("7", 3, '0') gives "007", and PadLeft("1234", 3, '0') gives "123", cut at the right as
// PadRight cuts.
std::string PadLeft(std::string_view text, std::size_t width, char c) {
  if (text.size() >= width) return std::string(text.substr(0, width));
  return std::string(width - text.size(), c) + std::string(text);
}

std::string PadRight(std::string_view text, std::size_t width, char c) {
  if (text.size() >= width) return std::string(text.substr(0, width));
  return std::string(text) + std::string(width - text.size(), c);
}

std::optional<long> ParseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // Reached with only blanks, a sign or "$" read, so there are no digits and the result is nothing
  // rather than 0.
  if (i == text.size()) return std::nullopt;
  long value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    // The check comes before multiplying: value*base+digit exceeds LONG_MAX exactly when value is
    // above (LONG_MAX-digit)/base, so an overlong number gives nothing instead of overflowing.
    if (value > (LONG_MAX - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  return negative ? -value : value;
}

long NumberOrZero(std::string_view text) { return ParseNumber(Trim(text)).value_or(0); }

std::string_view CutTo(std::string_view text, std::size_t n) {
  return text.substr(0, n < text.size() ? n : text.size());
}

std::string NthWord(std::string_view text, int n) {
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == ';'; };
  std::size_t i = 0;
  for (int word = 1; i < text.size(); ++word) {
    bool after_semicolon = false;
    while (i < text.size() && separator(text[i])) after_semicolon = text[i++] == ';';
    if (i == text.size()) break;
    std::size_t start = i;
    while (i < text.size() && !separator(text[i])) ++i;
    if (word == n) return (after_semicolon ? ";" : "") + std::string(text.substr(start, i - start));
  }
  return {};
}

std::string NameCase(std::string_view name) {
  std::string result(name);
  bool word_start = true;
  for (char& c : result) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool upper = u >= 'A' && u <= 'Z';
    const bool lower = u >= 'a' && u <= 'z';
    // Any byte that is not an ASCII letter, CP437 ones included, makes the next letter upper case:
    // "mary-ann" becomes "Mary-Ann".
    if (!upper && !lower) {
      word_start = true;
    } else if (word_start) {
      if (lower) c = static_cast<char>(u - 'a' + 'A');
      word_start = false;
    } else if (upper) {
      c = static_cast<char>(u - 'A' + 'a');
    }
  }
  return result;
}

}  // namespace vs::poster
