#include "doorkit/colour.h"

#include <algorithm>

#include "platform/ascii_text.h"

namespace vs::doorkit {
namespace {

constexpr std::uint8_t kBlink = 0x80;

struct ColourWord {
  std::string_view word;
  int colour;
};

// BROWN is dim yellow and GREY dim white; YELLOW and WHITE name the same
// colours, which BRIGHT lifts. GRAY is the door's other spelling of GREY.
constexpr ColourWord kColourWords[] = {
    {"BLACK", 0},  {"BLUE", 1},  {"GREEN", 2}, {"CYAN", 3}, {"RED", 4},  {"MAGENTA", 5},
    {"YELLOW", 6}, {"BROWN", 6}, {"WHITE", 7}, {"GREY", 7}, {"GRAY", 7},
};

}  // namespace

std::uint8_t DirectiveAttribute(std::string_view words) {
  int fg = 7, bg = 0, colours_seen = 0;
  bool bright = false, flashing = false;
  while (!words.empty()) {
    const std::size_t start = words.find_first_not_of(" \t,");
    if (start == std::string_view::npos) break;
    words.remove_prefix(start);
    const std::size_t end = std::min(words.find_first_of(" \t,"), words.size());
    const std::string_view word = words.substr(0, end);
    words.remove_prefix(end);
    if (platform::EqualsIgnoreCase(word, "BRIGHT")) {
      bright = true;
    } else if (platform::EqualsIgnoreCase(word, "FLASHING")) {
      flashing = true;
    } else {
      for (const ColourWord& c : kColourWords) {
        if (!platform::EqualsIgnoreCase(word, c.word)) continue;
        if (colours_seen == 0) fg = c.colour;
        if (colours_seen == 1) bg = c.colour;
        ++colours_seen;
        break;
      }
    }
  }
  return static_cast<std::uint8_t>((fg | (bright ? 0x08 : 0)) | (bg << 4) | (flashing ? kBlink : 0));
}

std::string AnsiSgr(std::uint8_t attribute) {
  // DOS colour order (blue first) to ANSI order (red first).
  static constexpr char kAnsi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  std::string sgr = "\x1b[0";
  if (attribute & 0x08) sgr += ";1";
  if (attribute & kBlink) sgr += ";5";
  sgr += ";3";
  sgr += kAnsi[attribute & 0x07];
  sgr += ";4";
  sgr += kAnsi[(attribute >> 4) & 0x07];
  sgr += 'm';
  return sgr;
}

}  // namespace vs::doorkit
