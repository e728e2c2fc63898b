// CONVERT without layout switches: the layout found from small listings in
// the forms remote systems publish, the entries it gives, and the switches
// it prints forcing the same result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maint/convert.h"
#include "maint/convert_settings.h"
#include "maint/listing_layout.h"
#include "records/list_entry.h"
#include "tests/maint/maint_site.h"
#include "tests/text_checks.h"

namespace vs::testing {
namespace {

using records::ListEntry;

// exit_code stays -1 unless a run sets it. database holds the raw bytes of DOOR/OUT.DAT, and
// entries holds the same bytes decoded.
struct Converted {
  int exit_code = -1;
  std::string console;
  std::string database;
  std::vector<ListEntry> entries;
};

// Writes the listing to WORK/LIST.TXT and runs ConvertListing in this process into list OUT,
// capturing the console. Calling it again on the same site overwrites both LIST.TXT and OUT.DAT,
// so a second conversion can be compared with the first.
Converted ConvertInProcess(MaintSite& site, const std::string& listing, const std::vector<std::string>& switches) {
  site.Write("WORK/LIST.TXT", listing);
  Converted c;
  c.exit_code = site.RunInProcess(
      [&](frame::BatchFrame& frame) {
        return maint::ConvertListing(frame, "LIST.TXT", "OUT", maint::ParseConvertSwitches(switches));
      },
      &c.console);
  c.database = site.Read("DOOR/OUT.DAT");
  c.entries = Decoded<ListEntry>(c.database);
  return c;
}

// Name padded to 12, size right-aligned in 7, a date, the description at
// index 31.
std::string Row31(const std::string& name, const std::string& size, const std::string& date,
                  const std::string& description) {
  // Widths: 12 for the name, 8 for the right-aligned size, a blank, an 8-character date and two
  // blanks, so 12 + 8 + 1 + 8 + 2 = 31 characters come before the description. The size must be at
  // most 8 characters.
  std::string line = name;
  line.resize(12, ' ');
  line += std::string(8 - size.size(), ' ') + size + " " + date + "  " + description + "\r\n";
  return line;
}

// Builds a continuation line whose text starts at the given 0-based index, for example Indent(31,
// …) under Row31 descriptions.
std::string Indent(int column, const std::string& text) { return std::string(column, ' ') + text + "\r\n"; }

// One listing and what CONVERT must find in it without switches. Each expected description is the
// entry's first description line, with continuation lines joined to it.
struct LayoutCase {
  const char* layout;
  std::string listing;
  std::string switches;    // as printed; empty: not checked
  bool switches_force_it;  // converting with them gives the same database
  std::vector<std::string> names;
  std::vector<std::string> descriptions;  // first description line of each
  std::vector<std::int32_t> sizes;        // empty: not checked
  std::string console_has = {};           // empty: not checked
};
// Lets gtest print only the layout name for a failing parameter instead of the whole struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.layout; }

// Three lines of non-text bytes that open the listing of the second case. They must give no entry.
const std::string kBox =
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n\xBA Files \xBA\r\n\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n";

class LayoutCases : public ::testing::TestWithParam<LayoutCase> {};

// Converts with no switches and checks the printed layout, the names, descriptions and sizes. When
// switches_force_it is set, it also converts again with the printed switches and expects identical
// entries.
TEST_P(LayoutCases, FindsTheLayoutAndOnlyTheFiles) {
  const LayoutCase& c = GetParam();
  MaintSite site;
  const Converted found = ConvertInProcess(site, c.listing, {});
  ASSERT_EQ(found.exit_code, 0) << found.console;
  // With switches expected, they must be followed by " (" and the layout description. With none
  // expected, only "Layout found: " must appear.
  EXPECT_TRUE(Has(found.console, "Layout found: " + c.switches + (c.switches.empty() ? "" : " ("))) << found.console;
  EXPECT_TRUE(Has(found.console, c.console_has)) << found.console;
  std::vector<std::string> names;
  std::vector<std::string> descriptions;
  std::vector<std::int32_t> sizes;
  for (const ListEntry& e : found.entries) {
    names.push_back(e.FileName);
    descriptions.push_back(e.DescLine1);
    sizes.push_back(e.SizeKb);
  }
  EXPECT_EQ(names, c.names);
  EXPECT_EQ(descriptions, c.descriptions);
  if (!c.sizes.empty()) {
    EXPECT_EQ(sizes, c.sizes);
  }

  if (c.switches_force_it) {
    std::vector<std::string> forced;
    // Splits the printed switches on single blanks, for example "/C25 /D+" into {"/C25", "/D+"}.
    // After the last word, at becomes size() + 1 and the loop ends.
    for (std::size_t at = 0, next; at < c.switches.size(); at = next + 1) {
      next = c.switches.find(' ', at);
      if (next == std::string::npos) next = c.switches.size();
      forced.push_back(c.switches.substr(at, next - at));
    }
    // Reuses the same site, so this run overwrites LIST.TXT and OUT.DAT.
    const Converted by_switches = ConvertInProcess(site, c.listing, forced);
    EXPECT_EQ(by_switches.entries, found.entries) << by_switches.console;
  }
}

// In the expected values, descriptions end with a blank and continuation lines are joined by
// single blanks. Sizes in bytes become whole KB by dividing by 1000 (12345 → 12, 100 → 0), and M
// multiplies by 1000 (1.2M → 1200). A /Cn switch names the 0-based index of the description, so
// /C31 matches Row31.
INSTANTIATE_TEST_SUITE_P(
    Listings, LayoutCases,
    ::testing::Values(
        LayoutCase{"FILES.BBS, the description right behind the 12-column name",
                   "FOO.ZIP      Foo utility for DOS\r\n"
                   "BARGAME.ARJ  Bar game, shareware\r\n"
                   "             with sound\r\n"
                   "README       Read this first\r\n"
                   "\r\n"
                   "Area 1: Utilities\r\n"
                   "TOOLS.LZH    Archive tools\r\n",
                   "/C13",
                   false,
                   {"FOO.ZIP", "BARGAME.ARJ", "README", "TOOLS.LZH"},
                   {"Foo utility for DOS ", "Bar game, shareware with sound ", "Read this first ", "Archive tools "},
                   {}},
        LayoutCase{"name, size, date, description at index 31, amid headings, banners, rules and totals",
                   kBox + "\r\n=== Utilities ===\r\n" + Row31("FOO.ZIP", "12345", "01-02-93", "Foo utility for DOS") +
                       Indent(31, "second line of foo") + Row31("BAR.ZIP", "123,456", "12-31-92", "Bar game") +
                       Row31("README", "100", "01-01-93", "Read me") + Row31("A1.ZIP", "1000", "01-01-93", "One") +
                       Row31("A2.ZIP", "2000", "01-01-93", "Two") + Row31("A3.ZIP", "3000", "01-01-93", "Three") +
                       "-------------------------------------------\r\n"
                       "Total: 3 files, 135,801 bytes\r\n"
                       "Total 3 files 135801 bytes\r\n",
                   "/C31",
                   false,
                   {"FOO.ZIP", "BAR.ZIP", "README", "A1.ZIP", "A2.ZIP", "A3.ZIP"},
                   {"Foo utility for DOS second line of foo ", "Bar game ", "Read me ", "One ", "Two ", "Three "},
                   {12, 123, 0, 1, 2, 3}},
        LayoutCase{"the automatic column 33 of the switches",
                   "TOOLS204.EXE    202574  02-01-93 Archive tools\r\n" + Indent(33, "for DOS") +
                       "PKZ204G.EXE     202574  02-01-93 PKZIP 2.04g\r\n",
                   "/C33",
                   true,
                   {"TOOLS204.EXE", "PKZ204G.EXE"},
                   {"Archive tools for DOS ", "PKZIP 2.04g "},
                   {}},
        LayoutCase{"the automatic column 36 of the switches",
                   "TOOLS204.EXE    202574  02-01-1993  Archive tools\r\n" + Indent(36, "for DOS") +
                       "PKZ204G.EXE     202574  02-01-1993  PKZIP 2.04g\r\n",
                   "/C36",
                   true,
                   {"TOOLS204.EXE", "PKZ204G.EXE"},
                   {"Archive tools for DOS ", "PKZIP 2.04g "},
                   {}},
        LayoutCase{"descriptions on the lines below, sizes with separators and M",
                   "Utilities\r\n"
                   "FOO.ZIP      12,345  01-02-93\r\n"
                   "   The foo utility\r\n"
                   "   for DOS\r\n"
                   "BAR.ZIP        1.2M  2026-12-13\r\n"
                   "   Bar game\r\n",
                   "/C0",
                   false,
                   {"FOO.ZIP", "BAR.ZIP"},
                   {"The foo utility for DOS ", "Bar game "},
                   {12, 1200}},
        LayoutCase{"download counters and a | mark at a fixed column",
                   "FOO.ZIP    [3] Foo utility\r\n"
                   "               | for DOS\r\n"
                   "BAR.ZIP   [12] Bar game\r\n"
                   "               | with sound\r\n"
                   "               | and music\r\n"
                   "BAZ.ZIP    [0] Baz\r\n",
                   "/C15",
                   false,
                   {"FOO.ZIP", "BAR.ZIP", "BAZ.ZIP"},
                   {"Foo utility for DOS ", "Bar game with sound and music ", "Baz "},
                   {}},
        LayoutCase{"a + mark in the name column, K and decimal-comma M sizes, dd.mm.yy dates",
                   "FOO.ZIP    120K 13.12.26 Foo utility\r\n"
                   "+ for DOS\r\n"
                   "BAR.ZIP    1,5M 01.01.27 Bar game\r\n",
                   "/C25 /D+",
                   false,
                   {"FOO.ZIP", "BAR.ZIP"},
                   {"Foo utility for DOS ", "Bar game "},
                   {120, 1500}},
        LayoutCase{"names the record cannot hold are left out, not cut; yy/mm/dd and yyyy-mm-dd dates",
                   "Files for Linux users\r\n"
                   "linux-6.1.tar.xz   134217728  2026-12-13  Kernel source\r\n"
                   "FOO.ZIP                12345    26/12/13  Foo\r\n"
                   "a-very-long-name.zip   12345  2026-12-13  Long\r\n"
                   "SHORT.TXT               1234  2026-12-13  Short one\r\n",
                   "/C42",
                   false,
                   {"FOO.ZIP", "SHORT.TXT"},
                   {"Foo ", "Short one "},
                   {}},
        LayoutCase{"tabs between the fields",
                   "TAB.ZIP\t202,574\t02-01-93\tTabbed\r\nTAB2.ZIP\t1,000\t02-01-93\tMore\r\n",
                   "/C24",
                   false,
                   {"TAB.ZIP", "TAB2.ZIP"},
                   {"Tabbed ", "More "},
                   {202, 1}},
        LayoutCase{"a description line longer than the reader's pieces goes on without a break",
                   "LONG.ZIP" + std::string(37, ' ') + "aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa bbbbbbbb cc\r\n" +
                       "NEXT.ZIP" + std::string(37, ' ') + "next\r\n",
                   "/C45",
                   false,
                   {"LONG.ZIP", "NEXT.ZIP"},
                   {"aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa bbbbbbbb ", "next "},
                   {}},
        LayoutCase{"a trailing dot for a name without an extension",
                   "FOO.ZIP      Foo utility\r\n"
                   "README.      Read this first\r\n"
                   "BAR.ARJ      Bar game\r\n"
                   "             with sound\r\n"
                   "LIESMICH.    Lies mich\r\n",
                   "/C13",
                   false,
                   {"FOO.ZIP", "README", "BAR.ARJ", "LIESMICH"},
                   {"Foo utility ", "Read this first ", "Bar game with sound ", "Lies mich "},
                   {}},
        LayoutCase{"8.3 names padded with blanks inside, among names of eight letters",
                   "NEWS    .TXT    1234  Latest news\r\n"
                   "FILENAME.ZIP   12345  File name\r\n"
                   "GAME    .ARJ  300000  A game\r\n"
                   "                      for two\r\n"
                   "A       .B       100  Short\r\n",
                   "/C22",
                   false,
                   {"NEWS.TXT", "FILENAME.ZIP", "GAME.ARJ", "A.B"},
                   {"Latest news ", "File name ", "A game for two ", "Short "},
                   {1, 12, 300, 0}},
        LayoutCase{"a single blank before the description in a list aligned at one column",
                   "FOO.ZIP       Foo utility\r\n"
                   "BAR.ZIP       Bar game\r\n"
                   "LONGNAME.ZIP Long name\r\n"
                   "README        Read this first\r\n"
                   "              and then this\r\n"
                   "TOOLS.EXE Tools\r\n"
                   "NEW FILES\r\n",
                   "/C14",
                   false,
                   {"FOO.ZIP", "BAR.ZIP", "LONGNAME.ZIP", "README", "TOOLS.EXE"},
                   {"Foo utility ", "Bar game ", "Long name ", "Read this first and then this ", "Tools "},
                   {}},
        LayoutCase{"bare names without a description",
                   "FOO.ZIP    12345  01-02-93  Foo\r\n"
                   "BARE.ZIP\r\n"
                   "SIZED      2000   01-02-93\r\n"
                   "BAR.ZIP     2000  01-02-93  Bar\r\n"
                   "GAMES\r\n"
                   "BAZ.ZIP     3000  01-02-93  Baz\r\n",
                   "",
                   false,
                   {"FOO.ZIP", "BARE.ZIP", "SIZED", "BAR.ZIP", "BAZ.ZIP"},
                   {"Foo ", "", "", "Bar ", "Baz "},
                   {12, 0, 2, 2, 3}},
        LayoutCase{"bare names in a FILES.BBS",
                   "FOO.ZIP  Foo\r\nREADME\r\nBAR.ZIP\r\n",
                   "",
                   false,
                   {"FOO.ZIP", "README", "BAR.ZIP"},
                   {"Foo ", "", ""},
                   {}},
        LayoutCase{"times, sizes in bytes and a three-digit year are fields, the description below",
                   "NAME.ZIP  12/15/2010  06:34 PM  11258 Bytes\r\n"
                   "     Name utility\r\n"
                   "     for DOS\r\n"
                   "OTHER.ZIP 01/02/2011  18:20:05  2048 bytes\r\n"
                   "     Other\r\n"
                   "THIRD.ARJ 01/02/110   6:34am    12K\r\n"
                   "     Third\r\n",
                   "/C0",
                   false,
                   {"NAME.ZIP", "OTHER.ZIP", "THIRD.ARJ"},
                   {"Name utility for DOS ", "Other ", "Third "},
                   {11, 2, 12},
                   "(name at column 1, date, time, size, description on the lines below)"},
        LayoutCase{"a number that begins a description in a listing without sizes",
                   "FOO.ZIP      Foo utility\r\n"
                   "GAME.ZIP     2 player game\r\n"
                   "BAR.ZIP      Bar\r\n"
                   "BAZ.ZIP      Baz\r\n",
                   "/C13",
                   false,
                   {"FOO.ZIP", "GAME.ZIP", "BAR.ZIP", "BAZ.ZIP"},
                   {"Foo utility ", "2 player game ", "Bar ", "Baz "},
                   {0, 0, 0, 0}},
        LayoutCase{"quoted names with blanks: held when they fit, else left out and counted",
                   "\"Long File Name.txt\" A long one\r\n"
                   "\"My Game.zip\" A game\r\n"
                   "FOO.ZIP Foo utility\r\n",
                   "",
                   false,
                   {"My Game.zip", "FOO.ZIP"},
                   {"A game ", "Foo utility "},
                   {},
                   "Lines: 3 file, 0 continuing, 0 skipped, 0 blank; 1 name(s) left out"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return "case" + std::to_string(info.index); });

// /BADLOG writes names that cannot be held to the log. The listing has one heading, one name too
// long for the record, a continuation line and a blank line.
TEST(ListingLayout, ReportsCountsAndFirstEntriesAndLogsNamesLeftOut) {
  MaintSite site;
  const Converted c = ConvertInProcess(site,
                                       "My files\r\n"
                                       "averyverylongname.zip  1000  01-01-93  Long\r\n"
                                       "FOO.ZIP                2000  01-01-93  Foo\r\n"
                                       "                                       more foo\r\n"
                                       "\r\n"
                                       "BAR.ZIP                3000  01-01-93  Bar\r\n",
                                       {"/BADLOG"});
  ASSERT_EQ(c.exit_code, 0) << c.console;
  // The too-long name still counts as a file line and is reported as left out. "My files" is the
  // one skipped line.
  EXPECT_TRUE(Has(c.console, "Lines: 3 file, 1 continuing, 1 skipped, 1 blank; 1 name(s) left out")) << c.console;
  // The first entry shown is FOO.ZIP, with 2000 bytes shown as 2 KB and its continuation joined
  // into the description.
  EXPECT_TRUE(Has(c.console, "First entries:\n   FOO.ZIP             2 KB  Foo more foo \n   BAR.ZIP")) << c.console;
  EXPECT_TRUE(Has(c.console, "Total 2 file record(s) converted"));
  EXPECT_TRUE(Has(site.Log(), "Name not held: averyverylongname.zip"));
  // The name field (21 + 2), size (4 + 2) and date (8 + 2) add up to 39, so the description starts
  // at index 39, printed as column 40 and switch /C39.
  EXPECT_TRUE(Has(site.Log(), "Layout of [LIST.TXT]: /C39 (name at column 1, size, date, description at column 40"));
}

// ReadSizeField reports whether one word is a size and, if so, writes its value in KB. Plain bytes
// are divided by 1000, and thousands separators may be commas or dots in groups of three. K and kb
// are taken as they are, M and MB are multiplied by 1000 with either decimal mark, and G by
// 1,000,000. Overflow clamps to 2147483647. A lone decimal, a version, a bare unit or a date is
// not a size.
TEST(ListingLayout, SizeAndDateFields) {
  struct SizeCase {
    const char* word;
    bool size;
    std::int32_t kb;
  };
  for (const SizeCase& c : std::vector<SizeCase>{{"202574", true, 202},
                                                 {"1,234,567", true, 1234},
                                                 {"1.234.567", true, 1234},
                                                 {"120K", true, 120},
                                                 {"120kb", true, 120},
                                                 {"1.2M", true, 1200},
                                                 {"3,5MB", true, 3500},
                                                 {"2G", true, 2000000},
                                                 {"99999999999999999999", true, 2147483647},
                                                 {"9999999999G", true, 2147483647},
                                                 {"1.2", false, 0},
                                                 {"12,34", false, 0},
                                                 {"v2.1", false, 0},
                                                 {"K", false, 0},
                                                 {"01-02-93", false, 0}}) {
    // The -1 start shows whether the call wrote anything; kb is checked only when a size is
    // expected.
    std::int32_t kb = -1;
    EXPECT_EQ(maint::ReadSizeField(c.word, kb), c.size) << c.word;
    if (c.size) {
      EXPECT_EQ(kb, c.kb) << c.word;
    }
  }
  // IsDateField accepts three parts joined by one separator: dd-mm-yy, dd.mm.yy, yy/mm/dd,
  // yyyy-mm-dd, and one-digit parts. Mixed separators, two or four parts, a four-digit last part
  // and a bare number are refused.
  for (const char* date : {"01-02-93", "31.12.26", "26/12/31", "2026-12-31", "1-2-93"}) {
    EXPECT_TRUE(maint::IsDateField(date)) << date;
  }
  for (const char* other : {"1.234.567", "01-02/93", "2026-12", "01-02-93-04", "2026-12-2026", "12345"}) {
    EXPECT_FALSE(maint::IsDateField(other)) << other;
  }
}

// As these expectations show, names with up to eight characters, an optional extension of up to
// three, and lowercase letters or underscores are kDos. A longer base, a second dot, a plus sign
// or the single letter X give kLong.
TEST(ListingLayout, NameShapes) {
  using maint::NameShape;
  EXPECT_EQ(maint::ShapeOfName("FOO.ZIP"), NameShape::kDos);
  EXPECT_EQ(maint::ShapeOfName("README"), NameShape::kDos);
  EXPECT_EQ(maint::ShapeOfName("file_id.diz"), NameShape::kDos);
  EXPECT_EQ(maint::ShapeOfName("TOOLS204.EXE"), NameShape::kDos);
  EXPECT_EQ(maint::ShapeOfName("TOOLS2045.EXE"), NameShape::kLong);
  EXPECT_EQ(maint::ShapeOfName("A.TAR.GZ"), NameShape::kLong);
  EXPECT_EQ(maint::ShapeOfName("foo+bar.zip"), NameShape::kLong);
  EXPECT_EQ(maint::ShapeOfName("X"), NameShape::kLong);
  // Rules, words ending in a colon, high bytes, a backslash path, a wildcard and a name beginning
  // with a dot are not names at all.
  for (const char* none : {"-----", "===", "Total:", "\xC9\xCD\xCD", "C:\\FILES", "*", ".profile"}) {
    EXPECT_EQ(maint::ShapeOfName(none), NameShape::kNone) << none;
  }
}

}  // namespace
}  // namespace vs::testing
