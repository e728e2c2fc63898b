// Browsing and searching the current system's list, and the system
// selection screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "door_fixture.h"
#include "tests/text_checks.h"

namespace vs::testing {
namespace {

// Builds one V listing line as the door prints it: "\n\r", the record number left-aligned in 6
// columns, a space, the name left-aligned in 12, a space, the size right-aligned in 5 with "Kb", a
// space, then the first description line. For example, ViewLine(1, "FILE0001.ZIP", 10, "x") gives
// "\n\r1      FILE0001.ZIP    10Kb x".
std::string ViewLine(int number, const std::string& name, int kb, const std::string& desc) {
  // snprintf cuts a longer result to fit the 160 bytes, and the values passed here stay well under
  // that.
  char line[160];
  std::snprintf(line, sizeof line, "\n\r%-6d %-12s %5dKb %s", number, name.c_str(), kb, desc.c_str());
  return line;
}

// Every V page ends with this prompt, so the tests wait for it to know that a page is complete.
const char* kViewPrompt = "Enter File # to tag, [0] to STOP or [ENTER] to continue> ";

// NumberedEntries(40) gives record n the name FILE000n.ZIP, a size of 10·n Kb and "Description of
// file n", as the checks below show, so 40 records make three pages of 18, 18 and 4 lines.
TEST(DoorView, PagesOf18LinesTagByNumberAndOutOfRangeNumbers) {
  DoorFixture fixture;
  fixture.Standard(NumberedEntries(40));
  auto door = fixture.Start();
  ToMenu(*door);
  door->Send("v");
  door->Expect(kViewPrompt);
  // Takes everything read through the first prompt, which is the whole first page.
  std::string page = door->output().substr(0, door->cursor());
  EXPECT_TRUE(Has(page, ViewLine(1, "FILE0001.ZIP", 10, "Description of file 1")));
  EXPECT_TRUE(Has(page, ViewLine(18, "FILE0018.ZIP", 180, "Description of file 18")));
  // Eighteen lines per page, so record 19 must wait for the second page.
  EXPECT_FALSE(Has(page, "FILE0019.ZIP"));
  // Enter moves on to records 19 to 36.
  door->Send("\r");
  door->Expect(kViewPrompt);
  // Tag record 20 while records 19-36 are shown: the same page again, marked.
  door->Send("20\r");
  // The mark is taken before waiting so that the slice holds only the redraw that follows the tag.
  std::size_t mark = door->cursor();
  door->Expect(kViewPrompt);
  page = door->output().substr(mark, door->cursor() - mark);
  EXPECT_TRUE(Has(page, "\b \n\r ... Added"));
  // "TAGGED" fills the 6-column number field in place of the record number, so a single space
  // separates it from the name.
  EXPECT_TRUE(Has(page, "\n\rTAGGED FILE0020.ZIP   200Kb Description of file 20"));
  EXPECT_TRUE(Has(page, ViewLine(19, "FILE0019.ZIP", 190, "Description of file 19")));
  EXPECT_TRUE(Has(page, ViewLine(36, "FILE0036.ZIP", 360, "Description of file 36")));
  // Already tagged; a number past the list; numbers past 16 bits (65556
  // would be record 20 again if it wrapped).
  door->Send("20\r");
  door->Expect("\n\r FILE0020.ZIP already tagged, press [AnyKey]");
  door->Send("x");
  door->Expect(kViewPrompt);
  // Each of these must be refused without a word and the same page, starting at record 19, drawn
  // again. 32768 is the first value a signed 16-bit number cannot hold.
  for (const char* number : {"99\r", "40000\r", "65556\r", "32768\r"}) {
    door->Send(number);
    mark = door->cursor();
    door->Expect(kViewPrompt);
    page = door->output().substr(mark, door->cursor() - mark);
    EXPECT_FALSE(Has(page, "Added")) << number;
    EXPECT_FALSE(Has(page, "already tagged")) << number;
    EXPECT_TRUE(Has(page, ViewLine(19, "FILE0019.ZIP", 190, "Description of file 19"))) << number;
  }
  // The next page is the last one, records 37 to 40.
  door->Send("\r");
  mark = door->cursor();
  door->Expect(kViewPrompt);
  page = door->output().substr(mark, door->cursor() - mark);
  EXPECT_TRUE(Has(page, ViewLine(37, "FILE0037.ZIP", 370, "Description of file 37")));
  EXPECT_TRUE(Has(page, ViewLine(40, "FILE0040.ZIP", 400, "Description of file 40")));
  door->Send("\r");  // the last page: Enter ends the command
  AtMenu(*door);
  // The menu's status line counts the single tagged record.
  EXPECT_TRUE(Has(door->output().substr(mark), "TAGGED: 1 "));
  // M turns the tags into requests; "All Done" waits for a key before the menu comes back.
  door->Send("m");
  door->Expect("All Done");
  door->Send(" ");
  AtMenu(*door);
  door->Send("q");
  // Each test's normal exit through Q ends with exit code 10.
  EXPECT_EQ(door->Wait(), 10);
  // Only record 20 was tagged, so exactly one request is queued, carrying that name.
  const auto queue = fixture.Queue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].FileName, "FILE0020.ZIP");
  EXPECT_TRUE(Has(fixture.Log(), "Performing File Listing Viewing"));
}

TEST(DoorView, ContinuationLinesAndStopWithZero) {
  DoorFixture fixture;
  // MULTI.ZIP has four description lines and the third is empty; NEXT.ZIP has no description at
  // all.
  fixture.Standard({Entry("MULTI.ZIP", 5, "first", "second", "", "fourth"), Entry("NEXT.ZIP", 0, "")});
  auto door = fixture.Start();
  ToMenu(*door);
  door->Send("v");
  door->Expect(kViewPrompt);
  const std::string page = door->output();
  // A continuation line is 27 blanks plus a separating space, so its text starts in column 28,
  // under the first line's description. The empty third line is not printed, and NEXT.ZIP's line
  // ends right after "0Kb ".
  EXPECT_TRUE(Has(page, "\n\r1      MULTI.ZIP        5Kb first\n\r" + std::string(27, ' ') + " second\n\r" +
                            std::string(27, ' ') + " fourth\n\r2      NEXT.ZIP         0Kb "));
  // "0" stops the listing and returns to the menu without paging further.
  door->Send("0\r");
  AtMenu(*door);
  door->Send("q");
  EXPECT_EQ(door->Wait(), 10);
}

TEST(DoorAdd, ByNameWithoutRegardToCaseTwiceAndNotFound) {
  DoorFixture fixture;
  fixture.Standard({Entry("README.TXT", 1, "Read me"), Entry("UNZIP.EXE", 150, "Unzipper")});
  auto door = fixture.Start();
  ToMenu(*door);
  // Two rounds name one record in different cases. Both count, so A refuses no repeat of the same
  // name the way V's "already tagged" does.
  for (int round = 0; round < 2; ++round) {
    door->Send("a");
    door->Expect(" Enter Filename to add > ");
    const std::string typed = round == 0 ? "unZIP.exe" : "UNZIP.EXE";
    door->Send(typed + "\r");
    door->Expect(typed + "\r");  // the echo shows what was typed; the case rule is the value's
    // The progress marks are taken back with backspaces before the result is printed.
    door->Expect("\b*\b*\b \n\r ... Added\n\r        press [AnyKey] to continue");
    door->Send(" ");
    AtMenu(*door);
  }
  EXPECT_TRUE(Has(door->output(), "TAGGED: 2 "));
  door->Send("a");
  door->Expect(" Enter Filename to add > ");
  door->Send("nothere\r");
  door->Expect("\b*\b*\b \n\r ... Not Found\n\r        press [AnyKey] to continue");
  door->Send(" ");
  AtMenu(*door);
  door->Send("q");
  door->Expect("Your choice? > ");
  door->Send("b");
  EXPECT_EQ(door->Wait(), 10);
  EXPECT_TRUE(Has(fixture.Log(), "Performing Adding FREQ"));
  EXPECT_EQ(fixture.Queue().size(), 0u);
}

TEST(DoorSearch, FileNamePatterns) {
  struct PatternCase {
    const char* pattern;
    std::vector<std::string> shown;
    std::vector<std::string> not_shown;
  };
  // "*.zip" does not match A.B.ZIP, so "*" stops at the dot; the whole name with both dots has to
  // be typed to find it. Matching ignores case.
  const PatternCase cases[] = {
      {"*.zip\r", {"TOOLS204.ZIP"}, {"A.B.ZIP", "README.TXT"}},
      {"to?l*\r", {"TOOLS204.ZIP"}, {"A.B.ZIP"}},
      {"a.b.zip\r", {"A.B.ZIP"}, {"TOOLS204.ZIP"}},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    DoorFixture fixture;
    // tools204.zip is stored in lower case, but the search shows it as TOOLS204.ZIP.
    fixture.Standard({Entry("tools204.zip", 250, "Tools", "line two"), Entry("A.B.ZIP", 3, "dots"),
                      Entry("README.TXT", 1, "Read me")});
    auto door = fixture.Start();
    ToMenu(*door);
    door->Send("f");
    door->Expect(" Enter File Name to search (wildcard * & ? valid)> ");
    door->Send(c.pattern);
    // Each shown match brings one yes/no/stop offer, so the number of "n" answers equals the
    // number of names expected.
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      door->Expect("Add this file to FREQ list? ([y]es/[N]o/[s]top) > ");
      door->Send("n");
    }
    // "More" follows because at least one match was offered in every case.
    door->Expect("... No More Match Found\n\r");
    const std::string screen = door->output();
    for (const std::string& name : c.shown) EXPECT_TRUE(Has(screen, "\b \n\r " + name)) << name;
    for (const std::string& name : c.not_shown) EXPECT_FALSE(Has(screen, name)) << name;
    // An empty entry at the next search prompt ends the command.
    door->Send("\r");
    AtMenu(*door);
    door->Send("q");
    EXPECT_EQ(door->Wait(), 10);
  }
}

TEST(DoorSearch, FileNameSearchTagsShowsTaggedAndCountsAcrossSearches) {
  DoorFixture fixture;
  fixture.Standard({Entry("tools204.zip", 250, "Tools", "line two"), Entry("OTHER.ARJ", 3, "x")});
  auto door = fixture.Start();
  ToMenu(*door);
  door->Send("f");
  door->Expect("(wildcard * & ? valid)> ");
  door->Send("*.zip\r");
  // The matching line pads the first description line with three blanks, and each further line is
  // indented by 21 blanks plus a space.
  door->Expect("\b \n\r TOOLS204.ZIP   250Kb Tools   \n\r" + std::string(21, ' ') +
               " line two\n\r Add this file to FREQ list? ([y]es/[N]o/[s]top) > ");
  door->Send("y");
  door->Expect(" ... Added   ");
  door->Expect("\b \n\r ... No More Match Found\n\r");
  // Nothing found in a second search of the same command still says "More".
  door->Send("nomatch\r");
  door->Expect("\b \n\r ... No More Match Found\n\r");
  door->Send("\r");
  AtMenu(*door);
  // Deleted in this call: F still shows it as tagged, V by its number.
  door->Send("d");
  door->Expect("Delete TOOLS204.ZIP? [y/N] ");
  door->Send("y");
  door->Expect(" ... Deleted");
  AtMenu(*door);
  door->Send("f");
  door->Expect("(wildcard * & ? valid)> ");
  door->Send("*.zip\r");
  // A tagged match is shown with "[TAGGED]" in place of its size and description, and no offer
  // follows.
  door->Expect("\b \n\r TOOLS204.ZIP        [TAGGED]   ");
  door->Expect("... No More Match Found");
  door->Send("\r");
  AtMenu(*door);
  // V shows the record under its name as stored, in lower case, unlike F's upper case.
  door->Send("v");
  door->Expect(kViewPrompt);
  EXPECT_TRUE(Has(door->output().substr(door->output().rfind("Performing") == std::string::npos ? 0 : 0),
                  "\n\r1      tools204.zip   250Kb Tools"));
  door->Send("0\r");
  AtMenu(*door);
  // A first search without a match says "No Match Found"; S ends at once.
  door->Send("f");
  door->Expect("(wildcard * & ? valid)> ");
  // "q*" matches nothing, so this first search of the command prints "No Match Found" without
  // "More".
  door->Send("q*\r");
  door->Expect("\b*\b*\b \n\r ... No Match Found");
  // "*" matches the first record at once, and "s" at its offer returns straight to the menu.
  door->Send("*\r");
  door->Expect("([y]es/[N]o/[s]top) > ");
  door->Send("s");
  AtMenu(*door);
  // Only the output after the last offer is checked, so the earlier searches' messages cannot
  // satisfy the check.
  const std::string after_stop = door->output().substr(door->output().rfind("([y]es/[N]o/[s]top) > "));
  EXPECT_FALSE(Has(after_stop, "Match Found"));
  door->Send("q");
  EXPECT_EQ(door->Wait(), 10);
  EXPECT_TRUE(Has(fixture.Log(), "Performing File Name search"));
}

TEST(DoorSearch, KeywordInAnyFieldShowsTheNameUpperCaseAndTheLinesAsStored) {
  DoorFixture fixture;
  // The keyword sits in the third description line of drv.zip, with different case; the records
  // before and after it do not match.
  fixture.Standard({Entry("plain.zip", 10, "nothing here"),
                    Entry("drv.zip", 120, "Serial stuff", "for dos", "Fast Modem driver", "last line"),
                    Entry("zz.zip", 1, "after")});
  auto door = fixture.Start();
  ToMenu(*door);
  door->Send("k");
  door->Expect(" Enter key word to search > ");
  door->Send("modem\r");
  const std::string pad(21, ' ');
  // "\b*\b " is the progress mark for the non-matching first record, taken back before the match
  // is printed.
  door->Expect("\b*\b \n\r DRV.ZIP        120Kb Serial stuff\n\r" + pad + " for dos\n\r" + pad +
               " Fast Modem driver\n\r" + pad + " last line\n\r Add this file to FREQ list? ([y]es/[N]o/[s]top) > ");
  door->Send("y");
  door->Expect(" ... Added");
  door->Expect("... No More Match Found\n\r");
  // The next record's progress mark takes back the blank, not the bracket.
  door->Send("driv\r");
  door->Expect("\b \n\r DRV.ZIP             [TAGGED] \b*");
  door->Expect("... No More Match Found\n\r");
  EXPECT_FALSE(Has(door->output(), "[TAGGED]\b"));
  door->Send("\r");
  AtMenu(*door);
  door->Send("q");
  door->Expect("Your choice? > ");
  // "a" at the quit choice queues the tagged file, shows "All Done", and the door exits after a
  // key.
  door->Send("a");
  door->Expect("All Done");
  door->Send(" ");
  EXPECT_EQ(door->Wait(), 10);
  // The request carries the name as the search showed it.
  ASSERT_EQ(fixture.Queue().size(), 1u);
  EXPECT_EQ(fixture.Queue()[0].FileName, "DRV.ZIP");
  EXPECT_TRUE(Has(fixture.Log(), "Performing Key Word search"));
}

// What K, F and the search over every system put on a CP437 caller's line
// for accented words: CAFÉ and café are one word (é and É are a pair of the
// code page), ê has no capital and stays as stored, and every description
// line is shown as stored.
TEST(DoorSearch, ScreenCasesOfTheCp437CaseRule) {
  const std::string crepes = "Cr\x88pes and caf\x82 au lait", recipes = "caf\x82 recipes";
  // The shown text must appear in the output after the word was sent, and the not_shown text must
  // not. Most not_shown values check that matched description text is never upper-cased on screen.
  struct ScreenCase {
    const char* name;
    const char* command;  // menu keys up to the word's prompt
    std::string word;
    const char* until;  // what ends the visit's search, then the keys that leave it
    const char* leave;
    std::string shown, not_shown;
  } cases[] = {
      {"K CAF\x90 finds caf\x82", "k", "CAF\x90", "([y]es/[N]o/[s]top) > ", "s",
       "\b \n\r CREPES.TXT       2Kb " + crepes + "\n\r" + std::string(21, ' ') + " " + recipes + "\n\r", "CAF\x90 AU"},
      {"K caf\x82 the same", "k", "caf\x82", "([y]es/[N]o/[s]top) > ", "s", "CREPES.TXT       2Kb " + crepes,
       "CR\x88PES AND"},
      {"K CR\x88PES: \x88 has no capital", "k", "CR\x88PES", "([y]es/[N]o/[s]top) > ", "s", "CREPES.TXT", "No Match"},
      {"K CAFE: no accent, no match", "k", "CAFE", "... No Match Found", "\r", "... No Match Found", "CREPES.TXT"},
      {"F by the same rule", "f", "cr\x82*", "([y]es/[N]o/[s]top) > ", "s", "\b \n\r CR\x90PE.ZIP        3Kb Galette",
       "cr\x82pe.zip"},
      {"S over every system", "sk", "CAF\x90", kViewPrompt, "0\r",
       "1      CREPES.TXT       2Kb " + crepes + "\n\r" + std::string(27, ' ') + " " + recipes, "CAF\x90 AU"},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.Standard({Entry("TELIX351.ZIP", 300, "Telix terminal"), Entry("CREPES.TXT", 2, crepes, recipes),
                      Entry("cr\x82pe.zip", 3, "Galette")});
    // "-CP437" makes the door compare words by that code page's case pairs.
    auto door = fixture.Start({"-CP437"});
    ToMenu(*door);
    door->Send(c.command);
    // The word prompt of each command used here contains "to search".
    ASSERT_TRUE(door->Expect("to search"));
    // The output size is recorded before the word goes out, so the screen checked below holds only
    // the results.
    const std::size_t from = door->output().size();
    door->Send(c.word + "\r");
    ASSERT_TRUE(door->Expect(c.until));
    const std::string screen = door->output().substr(from);
    EXPECT_TRUE(Has(screen, c.shown)) << screen;
    EXPECT_FALSE(Has(screen, c.not_shown)) << screen;
    // "s" stops at an offer, Enter ends a search that found nothing, and "0\r" stops the V-style
    // listing of the search over every system.
    door->Send(c.leave);
    AtMenu(*door);
    door->Send("q");
    EXPECT_EQ(door->Wait(), 10);
  }
}

TEST(DoorBrowse, MissingListDatabaseIsReportedByEveryCommand) {
  DoorFixture fixture;
  fixture.Standard({});
  // With TEST.DAT removed, the current system has no list database.
  std::filesystem::remove(fixture.Host("TEST.DAT"));
  auto door = fixture.Start();
  ToMenu(*door);
  for (const char* key : {"v", "f", "k", "a"}) {
    door->Send(key);
    door->Expect("\n\r ERROR: Error open file list for Test System\n\r Press [AnyKey] to exit to Main Menu");
    door->Send(" ");
    // A shows its own "press [AnyKey] to continue" after the error, so it takes one more key than
    // the others.
    if (std::string(key) == "a") {
      door->Expect("\n\r        press [AnyKey] to continue");
      door->Send(" ");
    }
    AtMenu(*door);
  }
  door->Send("q");
  EXPECT_EQ(door->Wait(), 10);
}

TEST(DoorSystems, SelectionPagesSkipsMissingListsAndHonoursSecurity) {
  DoorFixture fixture;
  fixture.setup.CoSysopSecurity = 100;
  std::vector<records::FreqSystem> systems;
  for (int i = 1; i <= 23; ++i) {
    char list[16];
    std::snprintf(list, sizeof list, "L%02d", i);
    systems.push_back(System(list, "2:250/" + std::to_string(i), "System " + std::to_string(i)));
    // L03 gets no list file, so System 3 has nothing to browse.
    if (i != 3) fixture.WriteList(list, NumberedEntries(1));
  }
  systems[21].MinSecurity = 21;              // System 22: above the caller's 20
  systems.push_back(records::FreqSystem{});  // empty name: never loaded
  fixture.Standard({});
  fixture.WriteSystems(systems);
  auto door = fixture.Start();
  // At start the door shows a screen that ends in "] to continue.", then opens the system
  // selection.
  door->Expect("] to continue.");
  door->Send("\r");
  door->Expect("Enter selection or press [ENTER] to continue> ");
  std::string first = door->output();
  // Each selection line opens with its letter and a bracketed date, unless the dates are switched
  // off.
  EXPECT_TRUE(Has(first, "\n\r [A] ("));
  EXPECT_TRUE(Has(first, ")  System 1 <CURRENT>"));
  EXPECT_TRUE(Has(first, "\n\r [B] ("));
  // System 3's letter is left out rather than given to System 4, so the first page runs A, B, D
  // through T and ends at System 20.
  EXPECT_FALSE(Has(first, "[C]"));  // System 3 has no list database
  EXPECT_FALSE(Has(first, "System 3"));
  EXPECT_TRUE(Has(first, "\n\r [D] ("));
  EXPECT_TRUE(Has(first, "\n\r [T] ("));
  EXPECT_TRUE(Has(first, "  System 20"));
  EXPECT_FALSE(Has(first, "System 21"));
  door->Send("c");  // not offered: ignored
  // Enter moves on to the second page.
  door->Send("\r");
  const std::size_t mark = door->cursor();
  door->Expect("Enter selection or press [ENTER] to continue> ");
  const std::string second = door->output().substr(mark);
  EXPECT_TRUE(Has(second, "\n\r [A] ("));
  EXPECT_TRUE(Has(second, "  System 21"));
  EXPECT_TRUE(Has(second, "\n\r [B] ("));
  // Here the letters do not skip: System 23 takes B, because System 22 is never offered to this
  // caller.
  EXPECT_TRUE(Has(second, "  System 23"));  // System 22 is not this caller's
  EXPECT_FALSE(Has(second, "System 22"));
  // Choosing B makes System 23 current and returns to the menu, whose status line names it.
  door->Send("b");
  AtMenu(*door);
  EXPECT_TRUE(Has(door->output().substr(mark), "SYSTEM: System 23 "));
  // Enter on the last page keeps the current system.
  door->Send("c");
  door->Expect("continue> ");
  door->Send("\r");
  door->Expect("continue> ");
  EXPECT_TRUE(Has(door->output().substr(door->output().rfind("[A]")), "System 21"));
  door->Send("\r");
  AtMenu(*door);
  EXPECT_TRUE(Has(door->output().substr(door->output().rfind("SYSTEM:")), "SYSTEM: System 23 "));
  door->Send("q");
  EXPECT_EQ(door->Wait(), 10);
  EXPECT_TRUE(Has(fixture.Log(), "Performing System Change"));

  // A co-sysop sees System 22; -ND leaves the dates out.
  DropFile sysop;
  sysop.security = 100;
  fixture.WriteDoor32(sysop);
  auto door2 = fixture.Start({"-DC:\\", "/ND"});
  door2->Expect("] to continue.");
  door2->Send("\r");
  door2->Expect("continue> ");
  // "/ND" removes the bracketed date, so only blanks lie between the letter and the name.
  EXPECT_TRUE(Has(door2->output(), "\n\r [A]     System 1 <CURRENT>"));
  door2->Send("\r");
  door2->Expect("continue> ");
  EXPECT_TRUE(Has(door2->output(), "System 22"));
  door2->Send("\r");
  AtMenu(*door2);
  door2->Send("q");
  EXPECT_EQ(door2->Wait(), 10);
}

TEST(DoorSystems, FiftyFirstAvailableSystemIsNeverLoaded) {
  DoorFixture fixture;
  std::vector<records::FreqSystem> systems;
  // All 51 systems use the TEST list, so every one of them has a list database.
  for (int i = 1; i <= 51; ++i)
    systems.push_back(System("TEST", "2:250/" + std::to_string(i), "S" + std::to_string(i)));
  fixture.Standard(NumberedEntries(1));
  fixture.WriteSystems(systems);
  auto door = fixture.Start();
  door->Expect("] to continue.");
  door->Send("\r");
  // With 20 systems to a page, 50 systems fill three pages (20, 20, 10); Enter on the third page
  // keeps the current system and returns to the menu.
  for (int page = 0; page < 3; ++page) {
    door->Expect("continue> ");
    door->Send("\r");
  }
  AtMenu(*door);
  EXPECT_TRUE(Has(door->output(), "  S50"));
  // Only the first 50 systems are loaded, so S51 never appears.
  EXPECT_FALSE(Has(door->output(), "  S51"));
  door->Send("q");
  EXPECT_EQ(door->Wait(), 10);
}

}  // namespace
}  // namespace vs::testing
