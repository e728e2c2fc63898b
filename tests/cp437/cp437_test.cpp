/*
 * Checks the CP437 mapping: sample bytes both ways and a round trip for every byte from 1 to 255.
 * It also checks the glyphs of a few control bytes, UTF-8 text conversion that keeps line controls
 * and turns what has no byte into ?, and attribute packing.
 */
#include "cp437/colours.h"
#include "cp437/cp437.h"

#include <gtest/gtest.h>

namespace vs::cp437 {
namespace {

TEST(Cp437, BoxAndShadeCharactersMapBothWays) {
  struct Case {
    std::uint8_t byte;
    char32_t code;
  } cases[] = {{0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'}, {0xB3, U'│'}, {0xBA, U'║'},     {0xC4, U'─'},
               {0xCD, U'═'}, {0xC9, U'╔'}, {0xBB, U'╗'}, {0xC8, U'╚'}, {0xBC, U'╝'},     {0xB5, U'╡'},
               {0xC6, U'╞'}, {0xFE, U'■'}, {0x80, U'Ç'}, {0xE1, U'ß'}, {0xFF, U'\u00A0'}};
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.code) << int(c.byte);
    EXPECT_EQ(UnicodeToCp437(c.code), c.byte) << int(c.byte);
  }
}

TEST(Cp437, EveryByteRoundTrips) {
  // Byte 0 is left out: its glyph is a blank, checked below.
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(UnicodeToCp437(Cp437Glyph(std::uint8_t(b))), b) << b;
  }
  EXPECT_EQ(Cp437Glyph(0x18), U'↑');
  EXPECT_EQ(Cp437Glyph(0x19), U'↓');
  EXPECT_EQ(Cp437Glyph(0), U' ');
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
}

TEST(Cp437, TextConversionKeepsControlsAndReplacesUnknown) {
  EXPECT_EQ(Cp437ToUtf8("\n\r \xFE Saved"), "\n\r ■ Saved");
  EXPECT_EQ(Utf8ToCp437("\n\r ■ é€"), "\n\r \xFE \x82?");
  EXPECT_EQ(Utf8ToCp437("a\xC3"), "a?");       // cut sequence
  // Both bytes of the broken sequence become ?, and the x after them is kept.
  EXPECT_EQ(Utf8ToCp437("\xE2\x96x"), "??x");  // bad continuation
}

TEST(Colours, Attributes) {
  EXPECT_EQ(Attr(kBrightYellow, kMagenta), 0x5E);
  EXPECT_EQ(AttrFg(0x5E), 14);
  EXPECT_EQ(AttrBg(0x5E), 5);
}

}  // namespace
}  // namespace vs::cp437
