/*
 * Parses and formats FidoNet addresses. The text is cut into parts at ':', '/' and '.', and
 * ReadNumber reads each part as a 16-bit number. ReadFromZone fills the fields strictly in zone,
 * net, node, point order, the way a scanf pattern would. ReadRelative instead names each part by
 * its separator and starts from the defaults. FieldOf maps a field index to its struct member so
 * both readers can loop over fields.
 */
#include "formats/net_address.h"

#include <cstdio>

namespace vs::formats {
namespace {

enum Field { kZone, kNet, kNode, kPoint, kFieldCount };

// The separator after each field in the full text form.
constexpr char kSeparatorAfter[kFieldCount] = {':', '/', '.', '\0'};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool IsSeparator(char c) { return c == ':' || c == '/' || c == '.'; }

// Returns -1 for anything that is not a digit in the base, which ends the number in ReadNumber;
// hex letters count only after '$'.
int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The text between two separators.
struct Part {
  std::string_view text;
  char separator = '\0';  // the one after the part; '\0' at the end
};

struct Number {
  std::uint16_t value = 0;
  bool read = false;   // at least one digit
  bool whole = false;  // and nothing but blanks after it
};

// Advances pos past the part and its separator; at the end of the text the separator stays '\0',
// so "2:250" yields "2" with ':', then "250" with '\0'.
Part NextPart(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < text.size() && !IsSeparator(text[pos])) ++pos;
  Part part{text.substr(start, pos - start)};
  if (pos < text.size()) part.separator = text[pos++];
  return part;
}

bool IsEmpty(std::string_view text) {
  for (char c : text)
    if (!IsBlank(c)) return false;
  return true;
}

// Unsigned arithmetic wraps at 16 bits, so a sign or an over-long number
// lands where the field holds it.
Number ReadNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  // A sign may come before the '$': "-$10" reads hex 16, negated.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  Number number;
  std::uint32_t value = 0;
  for (int digit; i < text.size() && (digit = DigitValue(text[i], base)) >= 0; ++i) {
    // Masking at each step keeps the value within 16 bits: "65537" ends at 1.
    value = (value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit)) & 0xFFFF;
    number.read = true;
  }
  // Negation wraps: "-1" gives 65535, and "-0" gives 0x10000, which the cast brings to 0.
  number.value = static_cast<std::uint16_t>(negative ? 0x10000 - value : value);
  // Trailing non-blank text, as in "12x", leaves read true but whole false.
  number.whole = number.read && IsEmpty(text.substr(i));
  return number;
}

std::uint16_t& FieldOf(NetAddress& address, int field) {
  switch (field) {
    case kZone: return address.zone;
    case kNet: return address.net;
    case kNode: return address.node;
    default: return address.point;
  }
}

int ReadFromZone(std::string_view text, NetAddress& out) {
  out = NetAddress{};
  std::size_t pos = 0;
  for (int field = kZone; field < kFieldCount; ++field) {
    const Part part = NextPart(text, pos);
    const Number number = ReadNumber(part.text);
    // A part without digits is counted as not read: "2:abc" returns 1.
    if (!number.read) return field;
    FieldOf(out, field) = number.value;
    // A number followed by junk or the wrong separator is stored and counted: "2:250.5" sets net
    // 250 and returns 2, because '.' is not '/'.
    if (!number.whole || part.separator != kSeparatorAfter[field]) return field + 1;
  }
  // Reached only when the point is a whole number that ends the text.
  return kFieldCount;
}

int ReadRelative(std::string_view text, NetAddress& out, const NetAddress& defaults) {
  out = defaults;
  // The point is never taken from the defaults.
  out.point = 0;
  std::size_t pos = 0;
  int count = 0;
  int previous = -1;
  for (;;) {
    // A part right after '.' is the point, whatever separator follows it.
    const bool after_dot = pos > 0 && text[pos - 1] == '.';
    const Part part = NextPart(text, pos);
    // Otherwise the separator after the part names it: in "3:77", "3" is the zone and "77", ending
    // with '\0', is the node.
    const int field = after_dot ? kPoint : part.separator == ':' ? kZone : part.separator == '/' ? kNet : kNode;
    // Parts must name fields in increasing order; "1/2/3" stops at the second net part, with only
    // net 1 read.
    if (field <= previous) break;
    previous = field;
    // An empty node keeps the default node; any other empty or non-numeric part becomes 0 and is
    // not counted.
    if (field != kNode || !IsEmpty(part.text)) {
      const Number number = ReadNumber(part.text);
      FieldOf(out, field) = number.whole ? number.value : 0;
      if (number.whole) ++count;
    }
    if (part.separator == '\0') break;
  }
  return count;
}

}  // namespace

int ParseNetAddress(std::string_view text, NetAddress& out, const NetAddress* defaults) {
  return defaults == nullptr ? ReadFromZone(text, out) : ReadRelative(text, out, *defaults);
}

std::string FormatNetAddress(const NetAddress& a, PointText point) {
  // 32 bytes hold the longest form, "65535:65535/65535.65535", which is 23 characters plus the
  // terminator.
  char buffer[32];
  // kAlways prints ".0" even when the point is 0.
  if (a.point != 0 || point == PointText::kAlways)
    std::snprintf(buffer, sizeof buffer, "%u:%u/%u.%u", a.zone, a.net, a.node, a.point);
  else
    std::snprintf(buffer, sizeof buffer, "%u:%u/%u", a.zone, a.net, a.node);
  return buffer;
}

}  // namespace vs::formats
