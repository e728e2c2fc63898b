/*
 * Formats a NetAddress as text and reads one back, filling the parts a text leaves out from a
 * fallback address.
 */
#include "poster/net_address.h"

#include <cstdio>

#include "poster/text_routines.h"

namespace vs::poster {

std::string AddressText(const NetAddress& address) {
  char text[32];
  if (address.point != 0) {
    std::snprintf(text, sizeof text, "%u:%u/%u.%u", address.zone, address.net, address.node, address.point);
  } else {
    std::snprintf(text, sizeof text, "%u:%u/%u", address.zone, address.net, address.node);
  }
  return text;
}

namespace {

// A part of an address; an unreadable part counts as 0.
std::uint16_t AddressPart(std::string_view text, bool* ok) {
  std::optional<long> value = ParseNumber(Trim(text));
  if (!value) {
    *ok = false;
    return 0;
  }
  return static_cast<std::uint16_t>(*value);
}

}  // namespace

AddressReading ReadAddress(std::string_view text, const NetAddress& fallback) {
  AddressReading result;
  // Each separator found is cut off with the part before it, so rest keeps what is left:
  // "2:250/101.5" gives zone 2, net 250, point 5, then node 101.
  std::string rest = Trim(UpperCase(text));
  NetAddress& address = result.address;

  std::size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    address.zone = AddressPart(std::string_view(rest).substr(0, colon), &result.ok);
    rest.erase(0, colon + 1);
  } else {
    address.zone = fallback.zone;
  }
  std::size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    address.net = AddressPart(std::string_view(rest).substr(0, slash), &result.ok);
    rest.erase(0, slash + 1);
  } else {
    address.net = fallback.net;
  }
  // Without a dot the point keeps its default 0 rather than the fallback's.
  std::size_t dot = rest.find('.');
  if (dot != std::string::npos) {
    bool point_ok = true;
    address.point = AddressPart(std::string_view(rest).substr(dot + 1), &point_ok);
    rest.erase(dot);
  }
  std::string node = Trim(rest);
  // A text ending in a slash, like "2:250/", takes the fallback's node.
  if (node.empty()) {
    address.node = fallback.node;
  } else {
    address.node = AddressPart(node, &result.ok);
  }
  return result;
}

}  // namespace vs::poster
