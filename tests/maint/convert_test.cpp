// CONVERT as a process: listings in, database bytes, console lines and log
// entries out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/list_entry.h"
#include "tests/maint/maint_site.h"
#include "tests/text_checks.h"

namespace vs::records {
// Lets gtest print a failed entry as its name, size and four description lines.
void PrintTo(const ListEntry& e, std::ostream* os) {
  *os << "{" << e.FileName << " " << e.SizeKb << "kb [" << e.DescLine1 << "|" << e.DescLine2 << "|" << e.DescLine3
      << "|" << e.DescLine4 << "]}";
}
}  // namespace vs::records

namespace vs::testing {
namespace {

using records::ListEntry;

// Description lines fill DescLine(1) onward in order; lines that are not given keep their default.
ListEntry E(std::string name, std::int32_t kb, std::vector<std::string> lines = {}) {
  ListEntry e;
  e.FileName = std::move(name);
  e.SizeKb = kb;
  for (std::size_t i = 0; i < lines.size(); ++i) e.DescLine(static_cast<int>(i) + 1) = lines[i];
  return e;
}

struct Converted {
  ProcessResult run;
  std::vector<ListEntry> entries;
  std::string database;
  std::string log;
};

// The listing goes to WORK/LIST.TXT and the output name OUT becomes DOOR/OUT.DAT. A database that
// is missing or unreadable decodes as whatever Decoded makes of the bytes read.
Converted Convert(MaintSite& site, const std::string& listing, std::vector<std::string> switches) {
  site.Write("WORK/LIST.TXT", listing);
  std::vector<std::string> args = {"CONVERT", "LIST.TXT", "OUT"};
  args.insert(args.end(), switches.begin(), switches.end());
  Converted c;
  c.run = site.Run(args);
  c.database = site.Read("DOOR/OUT.DAT");
  c.entries = Decoded<ListEntry>(c.database);
  c.log = site.Log();
  return c;
}

struct ParseCase {
  const char* what;
  std::string listing;
  std::vector<std::string> switches;
  std::vector<ListEntry> expected;
};
// Declared before the suite is instantiated so that failures are named by the case's what text.
void PrintTo(const ParseCase& c, std::ostream* os);

class ConvertCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ConvertCases, WritesTheEntries) {
  MaintSite site;
  const ParseCase& c = GetParam();
  Converted out = Convert(site, c.listing, c.switches);
  ASSERT_EQ(out.run.exit_code, 0) << out.run.output;
  // The size check catches a partial record left behind the last whole one.
  EXPECT_EQ(out.database.size(), c.expected.size() * ListEntry::kSize);
  EXPECT_EQ(out.entries, c.expected);
}

// The size is in bytes and the expected 202 shows it divided by 1000 and truncated: 202574 / 1000
// = 202.
const std::string kTools = "TOOLS204.EXE    202574  02-01-93 Archive tools\r\n";

// A file line in the layout of kTools: name in 16 columns, size in 8, the
// date, a blank at index 32 and the description from index 33.
std::string Line(std::string name, std::string size, std::string description) {
  // 16 + 8 columns plus the 9 characters of the date and its blank put the description at index
  // 33.
  name.resize(16, ' ');
  size.resize(8, ' ');
  return name + size + "01-01-90 " + description + "\n";
}

// A continuation line: the description at index 33.
std::string More(const std::string& description) { return std::string(33, ' ') + description + "\n"; }

// Words of six characters and a blank: "word01 word02 ...".
std::string Words(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    char word[16];
    // "word01 " is 7 characters, so Words(17) is 119 characters.
    std::snprintf(word, sizeof word, "word%02d ", i);
    text += word;
  }
  return text;
}

// In the long case, 119 characters arrive as 49 + 49 + 21 over three input lines and come out as
// seven words per description line. /L2 /B3 skip two lines and end after the third one read,
// giving L3 to L5. /12 /c17 read "MY FILE.ZIP " as MYFILE.ZIP, with the description from index 16.
// The 89-character case puts SECOND.ZIP after 14 + 75 characters. substr(0, 44) cuts the last line
// just after "Final words" (33 + 11), dropping its "\n".
INSTANTIATE_TEST_SUITE_P(
    Listings, ConvertCases,
    ::testing::Values(
        ParseCase{"description after a blank at index 32 starts at 33",
                  kTools,
                  {},
                  {E("TOOLS204.EXE", 202, {"Archive tools "})}},
        ParseCase{"no blank at index 32: the description is read from index 36",
                  "TOOLS204.EXE    202574  02-01-1993  Archive tools\n",
                  {},
                  {E("TOOLS204.EXE", 202, {"Archive tools "})}},
        ParseCase{"size forms by the switches' columns",
                  "A1.ZIP  1,234,567\nA2.ZIP  120K\nA3.ZIP  1.2M\n",
                  {"/F1"},
                  {E("A1.ZIP", 1234), E("A2.ZIP", 120), E("A3.ZIP", 0)}},
        ParseCase{"a size beyond 13 digits is cut, a huge one held at the 32-bit maximum",
                  "A4.ZIP  123456789012345678\nA5.ZIP  99999999999999999999\n",
                  {"/K2147483647"},
                  {E("A4.ZIP", 1234567890), E("A5.ZIP", 2147483647)}},
        ParseCase{"120 characters wrap into three lines, each cut after a blank",
                  Line("LONG.ZIP", "1000", Words(17).substr(0, 49)) + More(Words(17).substr(49, 49)) +
                      More(Words(17).substr(98)),
                  {},
                  {E("LONG.ZIP", 1,
                     {"word01 word02 word03 word04 word05 word06 word07 ",
                      "word08 word09 word10 word11 word12 word13 word14 ", "word15 word16 word17 "})}},
        ParseCase{"continuation lines join, blank runs and controls collapse",
                  Line("FOO.ZIP", "5000", "First   part\tof it") + More("and the   rest") + "\n" + "BAR.ZIP    1000\n",
                  {},
                  {E("FOO.ZIP", 5, {"First partof it and the rest "}), E("BAR.ZIP", 1)}},
        ParseCase{"a tab or other control character ends the name and the size like a blank",
                  "TAB.ZIP\t202,574\t02-01-93\tdesc\nESC\x1b[1m.ZIP 1000\n",
                  {"/F1"},
                  {E("TAB.ZIP", 202), E("ESC", 0)}},
        ParseCase{"/C0 takes the lines below and not the file line's own text",
                  "FILE1.ZIP 100 own text that is not used\n"
                  "   first line below\n"
                  "   second line below\n"
                  "FILE2.ZIP 200\n"
                  "   its own\n",
                  {"/C0"},
                  {E("FILE1.ZIP", 0, {"first line below second line below "}), E("FILE2.ZIP", 0, {"its own "})}},
        ParseCase{"/D| continues with | and a blank ends the description",
                  Line("FILE1.ZIP", "1000", "Main text") + "| more text\n" + "  not part of it\n" +
                      Line("FILE2.ZIP", "2000", "Other"),
                  {"/D|"},
                  {E("FILE1.ZIP", 1, {"Main text more text "}), E("FILE2.ZIP", 2, {"Other "})}},
        ParseCase{"a bullet is dropped with its lines, a dash rule becomes 12 dashes",
                  "- a bullet point\n"
                  "------------------------------------------\n"
                  "GOOD.ZIP 3000\n",
                  {"/F1"},
                  {E("------------", 0, {"------ "}), E("GOOD.ZIP", 3)}},
        ParseCase{"/L2 /B3 examine the third to fifth lines",
                  "L1.ZIP\nL2.ZIP\nL3.ZIP\nL4.ZIP\nL5.ZIP\nL6.ZIP\n",
                  {"/L2", "/B3"},
                  {E("L3.ZIP", 0), E("L4.ZIP", 0), E("L5.ZIP", 0)}},
        ParseCase{"/12 reads twelve columns and drops the blanks inside",
                  "MY FILE.ZIP 4000 ok\n",
                  {"/12", "/c17"},
                  {E("MYFILE.ZIP", 4, {"ok "})}},
        ParseCase{"/F names the file-name column", "0001 FOO.ZIP 7000\n", {"/F6"}, {E("FOO.ZIP", 7)}},
        ParseCase{"column F reads as a blank also behind text that stands before it",
                  "0001 FOO.ZIP 7000\n0002 |more text\n",
                  {"/F6", "/D|", "/C0"},
                  {E("FOO.ZIP", 7, {"0002 more text "})}},
        ParseCase{"blank runs, DEL and controls collapse also within long stretches of text",
                  Line("RUN.ZIP", "1000", "abcdefgh  ijklmnop\x7Fqrstuvw\t\tx" + std::string(9, ' ') + "yz0123456789"),
                  {},
                  {E("RUN.ZIP", 1, {"abcdefgh ijklmnopqrstuvwx yz0123456789 "})}},
        ParseCase{"/NOHIGH drops a long stretch of CP437 bytes",
                  Line("HI.ZIP", "1000", "Caf\x82\x82\x82\x82\x82\x82\x82\x82\x82 long stretch"),
                  {"/NOHIGH"},
                  {E("HI.ZIP", 1, {"Caf long stretch "})}},
        ParseCase{"/NOHIGH drops CP437 bytes 128-255 from descriptions",
                  Line("HI.ZIP", "1000", "Caf\x82 \xB0\xB1 ok"),
                  {"/NOHIGH"},
                  {E("HI.ZIP", 1, {"Caf ok "})}},
        ParseCase{"high characters stay without /NOHIGH",
                  Line("HI.ZIP", "1000", "Caf\x82 ok"),
                  {},
                  {E("HI.ZIP", 1, {"Caf\x82 ok "})}},
        ParseCase{"a name of high characters only is dropped", "\xB0\xB1\xB2 1000\nOK.ZIP\n", {}, {E("OK.ZIP", 0)}},
        ParseCase{"a line of 89 characters and more is read as several lines",
                  std::string("FIRST.ZIP 1000") + std::string(75, ' ') + "SECOND.ZIP 2000\n",
                  {"/C0"},
                  {E("FIRST.ZIP", 1), E("SECOND.ZIP", 2)}},
        ParseCase{"the last line without a line end keeps its last character",
                  Line("LAST.ZIP", "1000", "Final words").substr(0, 44),
                  {},
                  {E("LAST.ZIP", 1, {"Final words "})}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return "case" + std::to_string(info.index); });

// Only the case's description is printed, which keeps failure output short.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.what; }

TEST(Convert, ReportsOnTheConsoleAndInTheLog) {
  MaintSite site;
  // The listing has three lines: the tools line, a blank one and README.TXT, which gives two
  // records.
  Converted out = Convert(site, kTools + "\nREADME.TXT 10\n", {});
  ASSERT_EQ(out.run.exit_code, 0);
  const std::string& console = out.run.output;
  EXPECT_TRUE(Has(console, "\n * Reading file [LIST.TXT]")) << console;
  EXPECT_TRUE(Has(console, "\n * Output to Database file [C:\\DOOR\\OUT.DAT]")) << console;
  EXPECT_TRUE(Has(console, "\n * Total 3 lines detected"));
  // Entries are only shown with /SHOW.
  EXPECT_FALSE(Has(console, "Adopting")) << "an empty panel says nothing";
  EXPECT_TRUE(Has(console,
                  "\n * Total 2 file record(s) were read\n * Total 0 file record(s) detected as "
                  "BADFILE\n * Total 2 file record(s) converted"));
  EXPECT_FALSE(Has(console, "over"));
  // No BADFILE.VSD exists, so its line is absent.
  EXPECT_FALSE(Has(console, "BADFILE [")) << "no BADFILE.VSD";
  EXPECT_TRUE(Has(out.log, " - VSDMaint 1.01\r\n"));
  EXPECT_TRUE(Has(out.log, "  \xFE Performing All Listing converting\r\n > "));
  EXPECT_TRUE(Has(out.log, "  \xFE Total 2 file Record(s) were converted"));
  EXPECT_FALSE(Has(out.log, "in base"));
}

// Names are upper-cased before matching, so abc.zip hits A?C.ZIP, while ac.zip is one character
// short for it. TOOLS204.EXE hits *.EXE, which makes 2 bad out of 4.
TEST(Convert, BadFilePatternsExcludeAndUpperCase) {
  MaintSite site;
  site.Write("DOOR/BADFILE.VSD", "*.EXE\r\nA?C.ZIP");
  Converted out = Convert(site, kTools + "abc.zip 1000 x\nac.zip 2000\nsetup.txt 3000\n", {"/SHOW", "/BADLOG"});
  ASSERT_EQ(out.run.exit_code, 0) << out.run.output;
  EXPECT_EQ(out.entries, (std::vector<ListEntry>{E("AC.ZIP", 2), E("SETUP.TXT", 3)}));
  EXPECT_TRUE(Has(out.run.output, "\n * BADFILE [C:\\DOOR\\BADFILE.VSD] used"));
  EXPECT_TRUE(Has(out.run.output, "Total 4 file record(s) were read\n * Total 2 file record(s) detected as BADFILE"));
  EXPECT_TRUE(Has(out.run.output, "Total 2 file record(s) converted"));
  // The shown entry of a bad file, and its log entry with /BADLOG.
  EXPECT_TRUE(Has(out.run.output,
                  "\n * Adopting: [TOOLS204.EXE]\n * FileSize: 202        KiloBytes\n"
                  " *  Desc #1: Bad File: Ignored\n *  Desc #2: \n"));
  EXPECT_TRUE(Has(out.log, "  Bad File: TOOLS204.EXE"));
  EXPECT_TRUE(Has(out.log, "  Bad File: ABC.ZIP"));
}

// The pattern "*" takes every name, yet without /SHOW, /BADLOG writes no Bad File lines.
TEST(Convert, BadLogNeedsShow) {
  MaintSite site;
  site.Write("DOOR/BADFILE.VSD", "*\n");
  Converted out = Convert(site, kTools, {"/BADLOG"});
  EXPECT_TRUE(out.entries.empty());
  EXPECT_FALSE(Has(out.log, "Bad File"));
}

TEST(Convert, OversizeFilesAreCountedOnceAlsoWithShow) {
  for (bool show : {false, true}) {
    MaintSite site;
    std::vector<std::string> switches = {"/K100"};
    if (show) switches.push_back("-show");
    // With the bytes-over-1000 sizing, 150000 is 150 kb, over /K100, and 99000 is 99 kb, under it.
    Converted out = Convert(site, "BIG.ZIP 150000\nSMALL.ZIP 99000\n", switches);
    ASSERT_EQ(out.run.exit_code, 0);
    EXPECT_EQ(out.entries, (std::vector<ListEntry>{E("SMALL.ZIP", 99)}));
    EXPECT_TRUE(Has(out.run.output, "\n * Ignore file with size over 100kb"));
    EXPECT_TRUE(Has(out.run.output, "\n * Total 1 file record(s) over 100kb\n * Total 1 file record(s) converted"))
        << out.run.output;
    EXPECT_TRUE(Has(out.log, "\xFE Total 1 file record(s) over 100kb"));
    // The per-file "Over Size" line appears only with /SHOW; the total appears either way.
    EXPECT_EQ(Has(out.run.output, "Over Size: Ignored"), show);
  }
}

TEST(Convert, AppendAddsBehindTheExistingRecords) {
  MaintSite site;
  std::vector<ListEntry> old;
  for (int i = 0; i < 10; ++i) old.push_back(E("OLD" + std::to_string(i) + ".ZIP", i));
  // A torn last record from an interrupted writer is overwritten.
  site.Write("DOOR/OUT.DAT", Encoded(old) + "TORN");
  Converted out = Convert(site, "N1.ZIP\nN2.ZIP\nN3.ZIP\nN4.ZIP\nN5.ZIP\n", {"/APPEND"});
  ASSERT_EQ(out.run.exit_code, 0);
  ASSERT_EQ(out.entries.size(), 15u);
  EXPECT_EQ(out.database.size(), 15 * ListEntry::kSize);
  EXPECT_EQ(out.entries[9], old[9]);
  EXPECT_EQ(out.entries[14], E("N5.ZIP", 0));
  EXPECT_TRUE(Has(out.log, "\xFE Total 5 file Record(s) were converted\r\n > "));
  EXPECT_TRUE(Has(out.log, "\xFE Total 15 file Record(s) in base"));
}

TEST(Convert, WithoutAppendTheDatabaseIsReplaced) {
  MaintSite site;
  // Three records' worth of bytes are replaced, not kept, without /APPEND.
  site.Write("DOOR/OUT.DAT", std::string(ListEntry::kSize * 3, 'x'));
  Converted out = Convert(site, "ONLY.ZIP\n", {});
  EXPECT_EQ(out.entries, (std::vector<ListEntry>{E("ONLY.ZIP", 0)}));
}

TEST(Convert, SettingMessagesForTheSwitches) {
  MaintSite site;
  Converted out = Convert(site, "A.ZIP\nB1.ZIP\nC1.ZIP\n", {"/L1", "/B2", "/C40"});
  ASSERT_EQ(out.run.exit_code, 0);
  // /C40 is reported as column #39, the stored value.
  EXPECT_TRUE(Has(out.run.output,
                  "\n * Starting Reading List on Line #1\n * End Reading at Line #2\n"
                  " * Starting Reading Description on Column #39"));
  // /B beyond the line total reads to the end, without its line.
  Converted all = Convert(site, "A1.ZIP\nB1.ZIP\n", {"/B9", "/Bx"});
  EXPECT_FALSE(Has(all.run.output, "End Reading"));
  EXPECT_EQ(all.entries.size(), 2u);
}

TEST(Convert, ShowPrintsEachAcceptedEntry) {
  MaintSite site;
  Converted out = Convert(site, kTools, {"/SHOW"});
  // No entry is shown with a blank name.
  EXPECT_FALSE(Has(out.run.output, "Adopting: [            ]"));
  EXPECT_TRUE(Has(out.run.output,
                  "\n * Adopting: [TOOLS204.EXE]\n * FileSize: 202        KiloBytes\n"
                  " *  Desc #1: Archive tools \n"));
}

TEST(Convert, FailuresEndWithTheirExitCodes) {
  MaintSite site;
  // A missing input ends with 2 and creates no database.
  ProcessResult missing = site.Run({"CONVERT", "NOSUCH.TXT", "OUT"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_TRUE(Has(missing.output, "\n * ERROR: Unable to locate/open input file [NOSUCH.TXT]"));
  EXPECT_TRUE(Has(site.Log(), "\xFE Unable to open [NOSUCH.TXT]"));
  EXPECT_FALSE(site.Exists("DOOR/OUT.DAT"));

  site.Write("WORK/LIST.TXT", "FOO.ZIP\n");
  // The output name may hold a directory under DOOR; when it does not exist, creating the file
  // fails with exit code 2.
  ProcessResult no_dir = site.Run({"CONVERT", "LIST.TXT", "NODIR\\OUT"});
  EXPECT_EQ(no_dir.exit_code, 2);
  EXPECT_TRUE(Has(no_dir.output, "\n * ERROR Creating [C:\\DOOR\\NODIR\\OUT.DAT ("));
  EXPECT_TRUE(Has(site.Log(), "\xFE Unable to Create [C:\\DOOR\\NODIR\\OUT.DAT ("));

  // An empty listing ends with 9 and leaves the old database as it was.
  site.Write("DOOR/OUT.DAT", Encoded(std::vector<ListEntry>{E("KEEP.ZIP", 1)}));
  site.Write("WORK/LIST.TXT", "");
  ProcessResult empty = site.Run({"CONVERT", "LIST.TXT", "OUT"});
  EXPECT_EQ(empty.exit_code, 9);
  EXPECT_EQ(Decoded<ListEntry>(site.Read("DOOR/OUT.DAT")).size(), 1u);
}

// The listing has 7 lines, and 6 of them are not blank and are not file lines, so it is refused
// with exit code 20 and the old database is left byte for byte, also with /APPEND.
TEST(Convert, AListingOfProseIsRefusedAndTheDatabaseKept) {
  // A FILES.BBS that holds only a blurb: CP437 art and prose, one line of it
  // longer than the reader's pieces.
  const std::string blurb =
      "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF\r\n"
      "\xB3 Example BBS \xB3\r\n"
      "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9\r\n"
      "\r\n"
      "Welcome to the Example BBS, the home of the newest shareware for DOS and Windows, of the oldest games\r\n"
      "and of demos. If you like em' old, you will like\r\n"
      "em' all. Call us at 555-1234.\r\n";
  for (const std::vector<std::string>& switches : {std::vector<std::string>{}, {"/APPEND"}}) {
    MaintSite site;
    const std::string old = Encoded(std::vector<ListEntry>{E("KEEP.ZIP", 1)});
    site.Write("DOOR/OUT.DAT", old);
    Converted out = Convert(site, blurb, switches);
    EXPECT_EQ(out.run.exit_code, 20) << out.run.output;
    EXPECT_EQ(out.database, old);
    EXPECT_TRUE(Has(out.run.output, "Total 7 lines detected")) << out.run.output;
    EXPECT_TRUE(Has(out.run.output,
                    "ERROR: [LIST.TXT] does not read as a file listing (6 of 6 lines that are not "
                    "blank are no file lines), [C:\\DOOR\\OUT.DAT] kept as it was"))
        << out.run.output;
    EXPECT_TRUE(Has(out.log, "Not a file listing: [LIST.TXT]"));
    EXPECT_FALSE(Has(out.run.output, "converted"));
  }
  // One file line among the prose is a file listing of one file.
  MaintSite site;
  // A single file line among the prose is enough for the listing to be accepted.
  Converted one = Convert(site, blurb + "FOO.ZIP 1234 A file\r\n", {});
  EXPECT_EQ(one.run.exit_code, 0) << one.run.output;
  EXPECT_EQ(one.entries, (std::vector<ListEntry>{E("FOO.ZIP", 1, {"A file "})}));
  // With the layout given by switches the text is converted as told.
  Converted forced = Convert(site, blurb, {"/C14"});
  EXPECT_EQ(forced.run.exit_code, 0);
  EXPECT_EQ(forced.entries.size(), 4u);
}

TEST(Convert, AHostPathIsShownAsItStandsOnDisk) {
  MaintSite site;
  site.Write("WORK/Lists/AllFiles.txt", kTools);
  // The path is given in a different case from the one on disk; it is found and reported with the
  // case of the file on disk.
  ProcessResult run = site.Run({"CONVERT", site / "WORK/lists/allfiles.txt", "OUT"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "\n * Reading file [" + (site / "WORK/Lists/AllFiles.txt") + "]")) << run.output;
}

TEST(Convert, TestRunShowsTheLayoutAndWritesNothing) {
  MaintSite site;
  const std::string old = Encoded(std::vector<ListEntry>{E("KEEP.ZIP", 1)});
  site.Write("DOOR/OUT.DAT", old);
  Converted out =
      Convert(site, "Files\r\n" + kTools + "README.TXT      1000    02-01-93 Read me\r\n", {"/TEST", "/SAVE"});
  EXPECT_EQ(out.run.exit_code, 0) << out.run.output;
  EXPECT_EQ(out.database, old);
  // /TEST keeps /SAVE from writing OUT.CVT as well.
  EXPECT_FALSE(site.Exists("DOOR/OUT.CVT"));
  EXPECT_TRUE(Has(out.run.output, "Test run: [C:\\DOOR\\OUT.DAT] is not written"));
  EXPECT_TRUE(Has(out.run.output, "Layout found: /C33 (name at column 1, size, date, description at column 34"));
  EXPECT_TRUE(Has(out.run.output, "Total 2 file record(s) converted"));
  EXPECT_TRUE(Has(out.run.output, "Lines: 2 file, 0 continuing, 1 skipped, 0 blank; 0 name(s) left out"));
  EXPECT_TRUE(Has(out.run.output, "First entries:\n   TOOLS204.EXE      202 KB  Archive tools \n   README.TXT"));
}

TEST(Maint, UsageScreen) {
  MaintSite site;
  // With no arguments the usage screen comes before any configuration is read, and no log file is
  // made.
  ProcessResult none = site.Run({});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_TRUE(Has(none.output, "\n * Running Under "));
  EXPECT_TRUE(Has(none.output, "\n * ERROR: Incorrect Command Line: \n   VSDMAINT PACK "));
  EXPECT_TRUE(Has(none.output, "\n                    /D[c]        - Treat line start with letter c as desc."));
  EXPECT_FALSE(Has(none.output, "Reading Configuration"));
  EXPECT_FALSE(site.Exists("LOG/VSD001.LOG"));

  ProcessResult help = site.Run({"HELP", "me"});
  EXPECT_EQ(help.exit_code, 1);
  // The arguments are shown joined without a blank.
  EXPECT_TRUE(Has(help.output, "Incorrect Command Line: HELPme\n"));

  // CONVERT with one argument: the usage screen after the log header.
  ProcessResult short_convert = site.Run({"convert", "LIST.TXT"});
  EXPECT_EQ(short_convert.exit_code, 1);
  EXPECT_TRUE(Has(short_convert.output, "Reading Configuration File"));
  EXPECT_TRUE(Has(short_convert.output, "Incorrect Command Line: convertLIST.TXT"));
  EXPECT_TRUE(Has(site.Log(), " - VSDMaint 1.01"));
}

TEST(Maint, MissingSetupEndsWithFour) {
  MaintSite site;
  std::vector<std::string> env = site.Environment();
  // Points the setup directory at a path that does not exist, so opening the configuration fails
  // with exit code 4.
  env[1] = "Vostr=C:\\NOWHERE";
  ProcessResult r =
      RunProcess(std::string(VS_BIN_DIR) + "/vsdmaint", {"FREQ"}, env, site / "WORK", site / "console.txt");
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_TRUE(Has(r.output, "Error Opening Configuration file C:\\NOWHERE\\VSDSETUP.CFG ("));
}

}  // namespace
}  // namespace vs::testing
