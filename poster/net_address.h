#pragma once
// FidoNet addresses as the poster keeps them and writes them.
#include <cstdint>
#include <string>
#include <string_view>

namespace vs::poster {

struct NetAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;

  bool IsZero() const { return zone == 0 && net == 0 && node == 0 && point == 0; }
  friend bool operator==(const NetAddress&, const NetAddress&) = default;
};

// "2:250/101", with ".5" only when the point is not 0.
std::string AddressText(const NetAddress& address);

struct AddressReading {
  NetAddress address;
  bool ok = true;  // false when zone, net or node was not a number
};

// Reads "zone:net/node.point" where omitted zone, net and node come from
// fallback and an omitted point is 0 ("101" -> fallback zone and net).
AddressReading ReadAddress(std::string_view text, const NetAddress& fallback);

}  // namespace vs::poster
