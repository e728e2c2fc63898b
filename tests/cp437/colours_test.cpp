/*
 * Checks colour names at both ends of 0 to 15 and empty names just outside that range, and that
 * Attr puts the background in the high nibble: bright white on blue is 0x1F.
 */
#include "cp437/colours.h"

#include <gtest/gtest.h>

namespace vs::cp437 {
namespace {

TEST(ColourNames, CoverSixteenColours) {
  EXPECT_EQ(ColourName(0), "black");
  EXPECT_EQ(ColourName(7), "bright gray");
  EXPECT_EQ(ColourName(15), "bright white");
  EXPECT_EQ(ColourName(16), "");
  EXPECT_EQ(ColourName(-1), "");
  EXPECT_EQ(Attr(kBrightWhite, kBlue), 0x1F);
}

}  // namespace
}  // namespace vs::cp437
