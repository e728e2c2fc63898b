#include "platform/ascii_text.h"

namespace vs::platform {
namespace {

char UpperAsciiChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAsciiChar(c);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAsciiChar(a[i]) != UpperAsciiChar(b[i])) return false;
  }
  return true;
}

bool LooksLikeText(std::string_view first_bytes) {
  if (first_bytes.empty()) return false;
  std::size_t controls = 0;
  for (const char ch : first_bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0) return false;
    const bool text_control = c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0x1B || c == 0x1A;
    if (c < 0x20 && !text_control) ++controls;
  }
  // A stray control byte in a listing is no reason to refuse it.
  return controls * 100 <= first_bytes.size();
}

}  // namespace vs::platform
