#include "formats/net_address.h"

#include <cstdio>

namespace vs::formats {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// One "%u": blanks skipped, then at least one digit; the value wraps at 16
// bits as the field holds it.
bool ReadNumber(std::string_view text, std::size_t& pos, std::uint16_t& out) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  std::size_t start = pos;
  std::uint32_t value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = (value * 10 + static_cast<std::uint32_t>(text[pos] - '0')) & 0xFFFF;
    ++pos;
  }
  if (pos == start) return false;
  out = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

int ParseNetAddress(std::string_view text, NetAddress& out) {
  out = NetAddress{};
  std::uint16_t* fields[] = {&out.zone, &out.net, &out.node, &out.point};
  const char separators[] = {':', '/', '.'};
  std::size_t pos = 0;
  int count = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != separators[i - 1]) break;
      ++pos;
    }
    if (!ReadNumber(text, pos, *fields[i])) break;
    ++count;
  }
  return count;
}

std::string FormatNetAddress(const NetAddress& a) {
  char buffer[32];
  if (a.point != 0)
    std::snprintf(buffer, sizeof buffer, "%u:%u/%u.%u", a.zone, a.net, a.node, a.point);
  else
    std::snprintf(buffer, sizeof buffer, "%u:%u/%u", a.zone, a.net, a.node);
  return buffer;
}

}  // namespace vs::formats
