#pragma once
// Code page 437, the character set of every record, display file and
// caller line, and the Unicode the local terminal shows.
#include <cstdint>
#include <string>
#include <string_view>

namespace vs::cp437 {

// The glyph a DOS text screen shows for the byte: the graphic characters
// for 0x01-0x1F and 0x7F as well, a blank for 0x00.
char32_t Cp437Glyph(std::uint8_t byte);

// Unicode for a CP437 byte of running text: ASCII (controls included) stays
// itself, 0x80-0xFF become their glyphs.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The CP437 byte for a Unicode character, or -1 when the code page has
// none. Graphic glyphs of the control range map back to their byte.
int UnicodeToCp437(char32_t code);

// Whole texts. Text to UTF-8 keeps line ends and other controls; UTF-8 to
// text replaces characters without a CP437 byte, and broken UTF-8, by "?".
std::string Cp437ToUtf8(std::string_view text);
std::string Utf8ToCp437(std::string_view utf8);

// Appends the UTF-8 form of one character.
void AppendUtf8(std::string& out, char32_t code);

}  // namespace vs::cp437
