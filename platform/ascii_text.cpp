/*
 * ASCII-only case mapping, comparison, trimming and a test for whether bytes look like text. Every
 * case rule goes through the two single-character mappers, so only a-z and A-Z ever change and no
 * locale is read.
 */
#include "platform/ascii_text.h"

namespace vs::platform {
namespace {

// A blank is a space or one of the bytes 0x09 to 0x0D (tab, LF, VT, FF, CR).
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

char UpperAsciiChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAsciiChar(c);
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAsciiChar(c);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Views of different lengths can never match, so the loop below can index both up to a.size().
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAsciiChar(a[i]) != UpperAsciiChar(b[i])) return false;
  }
  return true;
}

bool IsAsciiLetter(char c) { return UpperAsciiChar(c) >= 'A' && UpperAsciiChar(c) <= 'Z'; }

bool IsAsciiLetterOrDigit(char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9'); }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool LooksLikeText(std::string_view first_bytes) {
  if (first_bytes.empty()) return false;
  std::size_t controls = 0;
  for (const char ch : first_bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // A NUL anywhere refuses the bytes at once, however few other controls there are.
    if (c == 0) return false;
    const bool text_control = c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0x1B || c == 0x1A;
    // Each byte below 0x20 that is not CR, LF, tab, FF, ESC or ^Z counts against the bytes. At
    // most one per hundred bytes may appear: 300 bytes with 3 such bytes pass, and with 4 they
    // fail.
    if (c < 0x20 && !text_control) ++controls;
  }
  // A stray control byte in a listing is no reason to refuse it.
  return controls * 100 <= first_bytes.size();
}

}  // namespace vs::platform
