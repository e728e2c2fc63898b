#pragma once
// Field editors. Each starts at the screen's cursor position, shows the
// field bright yellow on magenta with the normal cursor while editing, and
// cyan on black with the cursor hidden when done. Enter takes the new
// value (result true); Esc, or the end of input, keeps the old one (false).
#include <cstdint>
#include <string>

#include "setup/toolkit/terminal.h"

namespace vs::toolkit {

constexpr std::uint8_t kEditingAttr = 0x5E;  // bright yellow on magenta
constexpr std::uint8_t kValueAttr = 0x03;    // cyan on black

// Any character; the first key, when it is a character, replaces the value.
bool EditText(Ui& ui, std::string& value, int width);
// Digits only, and only while the text is shorter than the width.
bool EditDigits(Ui& ui, std::string& value, int width);
// The decimal text of the number, edited as digits; empty text gives 0.
bool EditNumber16(Ui& ui, std::int16_t& value, int width);
bool EditNumber32(Ui& ui, std::int32_t& value, int width);
// HH:MM, kept a valid time from 00:00 to 24:00 at every key.
bool EditTime(Ui& ui, std::string& value);

}  // namespace vs::toolkit
