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

// Reads "zone:net/node.point" the way "%u:%u/%u.%u" scans it: numbers missing
// at the end stay 0; each number is taken modulo 65536 as the 16-bit field
// holds it. Result: how many numbers were read (0-4).
int ParseNetAddress(std::string_view text, NetAddress& out);

// "2:250/101", with ".5" only when the point is not 0.
std::string FormatNetAddress(const NetAddress& address);

}  // namespace vs::formats
