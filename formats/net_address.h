#pragma once
// FidoNet address: zone, net, node, point as unsigned 16-bit numbers, with
// its one text form. Record files, request writers and the message bases
// all hold it this way.
#include <cstdint>
#include <string>
#include <string_view>

namespace vs::formats {

struct NetAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;

  bool IsZero() const { return zone == 0 && net == 0 && node == 0 && point == 0; }
  friend bool operator==(const NetAddress&, const NetAddress&) = default;
};

// Reads "zone:net/node.point". Each number may have blanks around it, a sign,
// and be decimal or "$" and hex digits; it is taken modulo 65536 as the
// 16-bit field holds it.
//
// Without defaults the text is read from the zone on, the way
// "%u:%u/%u.%u" scans it: reading stops at the first part that is not a
// number or not followed by its separator, and what was not read stays 0.
//
// With defaults (an address typed relative to another, as the poster's
// switches are) a part is named by its separator: before ":" the zone,
// before "/" the net, after "." the point, the rest the node ("101" and
// "3:77" are nodes). An omitted zone or net and an empty node come from the
// defaults, an omitted point is 0, and any other part that is not a number
// is 0.
//
// Result: how many numbers were read (0-4).
int ParseNetAddress(std::string_view text, NetAddress& out, const NetAddress* defaults = nullptr);

enum class PointText {
  kWhenNotZero,  // "2:250/101", "2:250/101.5": messages, requests, logs
  kAlways,       // "2:250/101.0": the setup record's address taken from a mailer
};

std::string FormatNetAddress(const NetAddress& address, PointText point = PointText::kWhenNotZero);

}  // namespace vs::formats
