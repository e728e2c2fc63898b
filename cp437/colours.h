#pragma once
// The 16 text-mode colours and the attribute byte of a DOS text screen
// (background in the high nibble). Their names belong to the setup record.
#include <cstdint>
#include <string_view>

namespace vs::cp437 {

enum Colour : int {
  kBlack = 0,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGray,
  kDarkGray,
  kBrightBlue,
  kBrightGreen,
  kBrightCyan,
  kBrightRed,
  kBrightMagenta,
  kBrightYellow,
  kBrightWhite
};

constexpr std::uint8_t Attr(int fg, int bg) { return static_cast<std::uint8_t>(((bg & 0x0F) << 4) | (fg & 0x0F)); }
constexpr int AttrFg(std::uint8_t attr) { return attr & 0x0F; }
constexpr int AttrBg(std::uint8_t attr) { return (attr >> 4) & 0x0F; }

// The names the setup forms and the door's configuration file give the
// colours: 0 "black" ... 15 "bright white"; empty outside 0-15.
std::string_view ColourName(int colour);

}  // namespace vs::cp437
