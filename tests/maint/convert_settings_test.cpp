// CONVERT's switches: whole words first, then the first two-character key
// found anywhere in the upper-cased argument, with its number.
#include <gtest/gtest.h>

#include "maint/convert_settings.h"

namespace vs::maint {
namespace {

// Switches match as whole words with either / or - and in any case.
TEST(ConvertSwitches, WholeWordsInAnyCase) {
  ConvertSettings s = ParseConvertSwitches({"/show", "-APPEND", "/NoHigh", "-badlog", "/SHOWX"});
  EXPECT_TRUE(s.show);
  EXPECT_TRUE(s.append);
  EXPECT_TRUE(s.no_high);
  EXPECT_TRUE(s.bad_log);
}

TEST(ConvertSwitches, KeysAndNumbers) {
  // The values a single argument is expected to leave in each setting.
  struct Case {
    const char* argument;
    int desc_column, skip_lines, size_limit, name_column, end_line;
    bool fixed_name;
    unsigned char mark;
  };
  const ConvertSettings d;
  for (const Case& c : {
           // Columns count from 1 and are stored one lower: /c40 gives 39, while /C0 and /C1 both
           // give 0. A negative /L gives 0, an overlong /K is held at 2147483647, a number that
           // cannot be read gives 0, /B keeps its sign, and the /D character is upper-cased.
           Case{"/c40", 39, 0, kNoSizeLimit, 0, 0, false, ' '},
           Case{"/C0", 0, 0, kNoSizeLimit, 0, 0, false, ' '},
           Case{"/C1", 0, 0, kNoSizeLimit, 0, 0, false, ' '},
           Case{"-L-5", kAutoDescColumn, 0, kNoSizeLimit, 0, 0, false, ' '},
           Case{"/L 12", kAutoDescColumn, 12, kNoSizeLimit, 0, 0, false, ' '},
           Case{"/K0", kAutoDescColumn, 0, 0, 0, 0, false, ' '},
           Case{"/K99999999999", kAutoDescColumn, 0, 2147483647, 0, 0, false, ' '},
           Case{"/F6", kAutoDescColumn, 0, kNoSizeLimit, 5, 0, false, ' '},
           Case{"/Bx", kAutoDescColumn, 0, kNoSizeLimit, 0, 0, false, ' '},
           Case{"/B-3", kAutoDescColumn, 0, kNoSizeLimit, 0, -3, false, ' '},
           Case{"/12", kAutoDescColumn, 0, kNoSizeLimit, 0, 0, true, ' '},
           Case{"/D|", kAutoDescColumn, 0, kNoSizeLimit, 0, 0, false, '|'},
           Case{"/dx", kAutoDescColumn, 0, kNoSizeLimit, 0, 0, false, 'X'},
           Case{"/D/C7", 0, 0, kNoSizeLimit, 0, 0, false, ' '},  // /C is tried first; its number reads "/C7" as 0
           Case{"x/B12", kAutoDescColumn, 0, kNoSizeLimit, 0, 0, false, ' '},  // the number from the third character
           Case{"ZZZ", kAutoDescColumn, 0, kNoSizeLimit, 0, 0, false, ' '},
       }) {
    // Each argument is parsed on its own, so one case cannot leak into the next.
    ConvertSettings s = ParseConvertSwitches({c.argument});
    EXPECT_EQ(s.desc_column, c.desc_column) << c.argument;
    EXPECT_EQ(s.skip_lines, c.skip_lines) << c.argument;
    EXPECT_EQ(s.size_limit_kb, c.size_limit) << c.argument;
    EXPECT_EQ(s.name_column, c.name_column) << c.argument;
    EXPECT_EQ(s.end_line, c.end_line) << c.argument;
    EXPECT_EQ(s.fixed_name, c.fixed_name) << c.argument;
    EXPECT_EQ(s.continuation_mark, c.mark) << c.argument;
  }
}

}  // namespace
// Only C, L, F, B, the fixed name /12 and D set layout_given, and any one of them is enough among
// other switches; /K and /X do not set it.
TEST(ConvertSwitches, OnlyLayoutSwitchesTurnOffTheLayoutSearch) {
  for (const char* other : {"/SHOW", "-append", "/NOHIGH", "/BADLOG", "/TEST", "/K100", "/X", "words"}) {
    EXPECT_FALSE(ParseConvertSwitches({other}).layout_given) << other;
  }
  for (const char* layout : {"/C40", "-c0", "/L2", "/F3", "/B5", "/Bx", "/12", "/D|"}) {
    EXPECT_TRUE(ParseConvertSwitches({"/SHOW", layout, "/K9"}).layout_given) << layout;
  }
  EXPECT_TRUE(ParseConvertSwitches({"/TEST"}).test_only);
}

}  // namespace vs::maint
