#pragma once
// The 16 text-mode colours, their names in forms and configuration files,
// and the attribute byte of a DOS text screen (background high nibble).
#include <cstdint>
#include <string_view>

namespace vs::console {

enum Colour : int {
  kBlack = 0, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGray,
  kDarkGray, kBrightBlue, kBrightGreen, kBrightCyan, kBrightRed, kBrightMagenta, kBrightYellow,
  kBrightWhite
};

// "black" ... "bright white"; values outside 0-15 use their low four bits.
std::string_view ColourName(int colour);

constexpr std::uint8_t kBlinkBit = 0x80;

constexpr std::uint8_t Attr(int fg, int bg) {
  return static_cast<std::uint8_t>(((bg & 0x0F) << 4) | (fg & 0x0F));
}
constexpr int AttrFg(std::uint8_t attr) { return attr & 0x0F; }
constexpr int AttrBg(std::uint8_t attr) { return (attr >> 4) & 0x07; }

}  // namespace vs::console
