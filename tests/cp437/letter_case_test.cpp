// The CP437 case rule: ASCII and the accented letters the code page holds in
// both cases; everything else, drawing characters included, stays itself.
#include <gtest/gtest.h>

#include "cp437/letter_case.h"

namespace vs::cp437 {
namespace {

TEST(LetterCase, FoldsTheCodePagesPairsAndNothingElse) {
  // CRêPES AND CAFé: é has a capital (0x90), ê has none and keeps its accent.
  EXPECT_EQ(Upper("cr\x88pes and caf\x82 au lait"), "CR\x88PES AND CAF\x90 AU LAIT");
  EXPECT_EQ(Upper("\x81\x84\x86\x87\x91\x94\xA4"), "\x9A\x8E\x8F\x80\x92\x99\xA5");
  EXPECT_EQ(LowerChar('\x90'), '\x82');
  EXPECT_EQ(LowerChar('\x9A'), '\x81');
  EXPECT_EQ(LowerChar('I'), 'i');
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    EXPECT_EQ(UpperChar(UpperChar(c)), UpperChar(c)) << byte;
    EXPECT_EQ(UpperChar(LowerChar(c)), UpperChar(c)) << byte;
    if (byte >= 0xB0 && byte <= 0xDF) {
      EXPECT_EQ(UpperChar(c), c) << "line drawing " << byte;
    }
  }
  EXPECT_TRUE(SameIgnoringCase("CAF\x90", "caf\x82"));
  EXPECT_FALSE(SameIgnoringCase("CAFE", "caf\x82"));
  EXPECT_FALSE(SameIgnoringCase("CAF", "CAFE"));
}

}  // namespace
}  // namespace vs::cp437
