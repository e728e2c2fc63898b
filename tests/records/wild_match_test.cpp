/*
 * Checks WildMatch against a table of cases, then the bad-file list built on it. ParseBadFiles and
 * LoadBadFiles split text into lines, cutting long lines into 64-character patterns.
 * BadFilePatterns::Matches ignores case, while WildMatch compares bytes exactly as they stand.
 */
#include <gtest/gtest.h>

#include "records/bad_files.h"
#include "records/wild_match.h"
#include "tests/platform/temp_dir.h"

namespace vs::records {
namespace {

// "*" stops at the first "." with no backtracking, and "?" needs exactly one character. An empty
// pattern matches only an empty name.
TEST(WildMatchTest, Rules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "ANYTHING.ZIP", true},
      {"*", "", true},
      {"*.ZIP", "TOOLS204.ZIP", true},
      {"TO?L*", "TOOLS204.ZIP", true},
      {"*.ZIP", "A.B.ZIP", false},  // first "." only, no going back
      {"A?C.ZIP", "ABC.ZIP", true},
      {"A?C.ZIP", "AC.ZIP", false},
      {"?", "", false},
      {"*?", "", false},
      {"*?", "A", true},
      {"**.EXE", "SETUP.EXE", true},
      {"*?X", "AX", true},
      {"FOO.ZIP", "FOO.ZIP", true},
      {"FOO.ZIP", "FOO.ZIPX", false},
      {"FOO.ZIP", "FOO.ZI", false},
      {"*Z", "ABC", false},
      {"", "", true},
      {"", "A", false},
      {"\xFE*",
       "\xFE"
       "X",
       true},                 // CP437 bytes compare as themselves
      {"abc", "ABC", false},  // as they stand: callers upper-case
  };
  // The pattern and the name are streamed on failure, so a failing case can be identified.
  for (const Case& c : cases) EXPECT_EQ(WildMatch(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

// Case is ignored both ways: upper-case patterns match lower-case names, and "*.zip.bak" matches
// "X.ZIP.BAK".
TEST(BadFiles, PatternsIgnoreCase) {
  const BadFilePatterns bad = ParseBadFiles("*.EXE\r\nA?C.ZIP\r\n*.zip.bak\n");
  EXPECT_TRUE(bad.Matches("SETUP.EXE"));
  EXPECT_TRUE(bad.Matches("setup.exe"));
  EXPECT_TRUE(bad.Matches("abc.zip"));
  EXPECT_FALSE(bad.Matches("AC.ZIP"));
  EXPECT_TRUE(bad.Matches("X.ZIP.BAK"));
  EXPECT_FALSE(bad.Matches("README.TXT"));
  EXPECT_TRUE(ParseBadFiles("*\n").Matches("ANY.THING"));
}

TEST(BadFiles, LinesAndLineEnds) {
  // CR LF and a last line without line end both give the bare pattern.
  EXPECT_EQ(ParseBadFiles("FOO.ZIP\r\n").patterns, std::vector<std::string>{"FOO.ZIP"});
  EXPECT_EQ(ParseBadFiles("FOO.ZIP").patterns, std::vector<std::string>{"FOO.ZIP"});
  EXPECT_TRUE(ParseBadFiles("FOO.ZIP\r\n").Matches("foo.zip"));
  EXPECT_TRUE(ParseBadFiles("BAR\nFOO.ZIP").Matches("foo.zip"));
  // Empty lines hold no pattern.
  EXPECT_TRUE(ParseBadFiles("\r\n\n").empty());
  // A line longer than 64 characters is read as several patterns.
  const std::string long_line = std::string(64, 'A') + std::string(10, 'B');
  // A 74-character line becomes a 64-character pattern plus the 10 characters left over.
  EXPECT_EQ(ParseBadFiles(long_line + "\n").patterns,
            (std::vector<std::string>{std::string(64, 'A'), std::string(10, 'B')}));
  // Exactly 64 characters followed by CR LF gives one pattern, with no empty second one.
  EXPECT_EQ(ParseBadFiles(std::string(64, 'C') + "\r\n").patterns, std::vector<std::string>{std::string(64, 'C')});
}

// A missing file gives an empty list. The file written in lower case is still found under its
// upper-case name.
TEST(BadFiles, LoadsFileAndMissingFileExcludesNothing) {
  testing::TempDir dir;
  EXPECT_TRUE(LoadBadFiles(dir / "BADFILE.VSD").empty());
  dir.Write("badfile.vsd", "*.EXE\r\nFOO.ZIP");
  const BadFilePatterns bad = LoadBadFiles(dir / "BADFILE.VSD");
  EXPECT_EQ(bad.patterns.size(), 2u);
  EXPECT_TRUE(bad.Matches("foo.zip"));
}

}  // namespace
}  // namespace vs::records
