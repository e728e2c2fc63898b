// Menu S: one search over the lists of every system the caller may use.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "door/keyword_finder.h"
#include "door_fixture.h"
#include "platform/bytes.h"
#include "tests/text_checks.h"

namespace vs::testing {
namespace {

// A hit as V shows a record, ending with its new line.
std::string Hit(int number, const std::string& name, int kb, const std::string& desc) {
  char line[160];
  std::snprintf(line, sizeof line, "%-6d %-12s %5dKb %s\n\r", number, name.c_str(), kb, desc.c_str());
  return line;
}

TEST(DoorSearchAll, HitsFromAllowedSystemsGroupedAndTaggedToTheirOwnSystem) {
  DoorFixture fixture;
  fixture.WriteSetup();
  fixture.WriteSystems({System("ALPHA", "1:100/1", "Alpha BBS"), System("SECRET", "1:100/2", "Secret BBS", 100),
                        System("GAMMA", "1:300/3", "Gamma BBS")});
  fixture.WriteList("ALPHA", {Entry("ONE.ZIP", 10, "Modem driver one"), Entry("OTHER.ZIP", 20, "Nothing here"),
                              Entry("TWO.ZIP", 30, "Second", "fast MODEM tools")});
  fixture.WriteList("SECRET", {Entry("HIDDEN.ZIP", 10, "Modem for the few")});
  fixture.WriteList("GAMMA", {Entry("THREE.ZIP", 40, "modems and more")});
  fixture.WriteDoor32();
  auto door = fixture.Start();
  ToMenu(*door, true);
  door->Send("s");
  door->Expect("ile name, [ENTER] to exit > ");
  door->Send("k");
  door->Expect("Enter key word to search > ");
  door->Send("modem\r");
  door->Expect("... No More Match Found");
  door->Expect("Enter File # to tag, [0] to STOP or [ENTER] to continue> ");
  const std::string page = door->output().substr(0, door->cursor());
  const std::size_t alpha = page.find("== Alpha BBS (1:100/1)\n\r" + Hit(1, "ONE.ZIP", 10, "Modem driver one"));
  const std::size_t two = page.find(Hit(2, "TWO.ZIP", 30, "Second") + std::string(28, ' ') + "fast MODEM tools");
  const std::size_t gamma = page.find("== Gamma BBS (1:300/3)\n\r" + Hit(3, "THREE.ZIP", 40, "modems and more"));
  ASSERT_NE(alpha, std::string::npos) << page;
  ASSERT_NE(two, std::string::npos) << page;
  ASSERT_NE(gamma, std::string::npos) << page;
  EXPECT_LT(alpha, two);
  EXPECT_LT(two, gamma);
  EXPECT_FALSE(Has(page, "HIDDEN.ZIP"));
  EXPECT_FALSE(Has(page, "Secret BBS"));
  EXPECT_FALSE(Has(page, "OTHER.ZIP"));

  // Tag one hit of each system; the page comes again with the marks.
  door->Send("1\r");
  door->Expect("Enter File # to tag");
  door->Send("3\r");
  const std::size_t mark = door->cursor();
  door->Expect("Enter File # to tag");
  EXPECT_TRUE(Has(door->output().substr(mark), "TAGGED THREE.ZIP       40Kb modems and more"));
  door->Send("3\r");
  door->Expect("THREE.ZIP already tagged, press [AnyKey]");
  door->Send(" ");
  door->Expect("Enter File # to tag");
  door->Send("\r");
  AtMenu(*door);
  door->Send("m");
  door->Expect("All Done");
  door->Send(" ");
  AtMenu(*door);
  door->Send("q");
  EXPECT_EQ(door->Wait(), 10);

  const auto queue = fixture.Queue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].FileName, "ONE.ZIP");
  EXPECT_EQ(queue[0].SystemAddress, "1:100/1");
  EXPECT_EQ(queue[1].FileName, "THREE.ZIP");
  EXPECT_EQ(queue[1].SystemAddress, "1:300/3");
  const std::string message = fixture.Read("NETMAIL/2.msg");
  ASSERT_GT(message.size(), 190u);
  EXPECT_EQ(platform::GetU16(reinterpret_cast<const platform::Byte*>(message.data()) + 174), 300);  // destination net
  EXPECT_TRUE(Has(fixture.Log(), "Performing All Systems search"));
}

TEST(DoorSearchAll, PagesAsViewRepeatingTheHeadingAndAKeyStopsWithTheHitsSoFar) {
  DoorFixture fixture;
  fixture.WriteSetup();
  fixture.WriteSystems({System("ALPHA", "1:100/1", "Alpha BBS"), System("BETA", "1:200/2", "Beta BBS")});
  fixture.WriteList("ALPHA", NumberedEntries(20));
  fixture.WriteList("BETA", {Entry("FILE0001.ARJ", 5, "Other archive")});
  fixture.WriteDoor32();
  auto door = fixture.Start();
  ToMenu(*door, true);
  const char* prompt = "Enter File # to tag, [0] to STOP or [ENTER] to continue> ";
  door->Send("sk");
  door->Expect("Enter key word to search > ");
  door->Send("file\r");
  // A heading and 17 hits fill the first page.
  door->Expect(prompt);
  std::string page = door->output().substr(0, door->cursor());
  EXPECT_TRUE(Has(page, "== Alpha BBS (1:100/1)\n\r" + Hit(1, "FILE0001.ZIP", 10, "Description of file 1")));
  EXPECT_TRUE(Has(page, Hit(17, "FILE0017.ZIP", 170, "Description of file 17")));
  EXPECT_FALSE(Has(page, "FILE0018.ZIP"));
  door->Send("\r");
  std::size_t mark = door->cursor();
  door->Expect(prompt);
  page = door->output().substr(mark, door->cursor() - mark);
  EXPECT_TRUE(Has(page, "== Alpha BBS (1:100/1)\n\r" + Hit(18, "FILE0018.ZIP", 180, "Description of file 18")));
  EXPECT_TRUE(Has(page, "== Beta BBS (1:200/2)\n\r" + Hit(21, "FILE0001.ARJ", 5, "Other archive")));
  EXPECT_TRUE(Has(page, "... No More Match Found"));
  door->Send("0\r");
  AtMenu(*door);

  // A key typed behind the word stops the search after the first list.
  door->Send("sk");
  door->Expect("Enter key word to search > ");
  door->Send("file0001\rx");
  mark = door->cursor();
  door->Expect("... Search stopped");
  door->Expect(prompt);
  page = door->output().substr(mark, door->cursor() - mark);
  EXPECT_TRUE(Has(page, Hit(1, "FILE0001.ZIP", 10, "Description of file 1")));
  EXPECT_FALSE(Has(page, "FILE0001.ARJ"));
  door->Send("\r");
  AtMenu(*door);
  door->Send("q");
  EXPECT_EQ(door->Wait(), 10);
}

// The finder must see every place the keyword stands, at any offset against
// its thirty-two-byte steps and the end of the range, by the CP437 case rule
// of letters only.
TEST(KeywordFinder, FindsTheFirstPlaceAtAnyOffsetWithoutRegardToLetterCase) {
  for (std::size_t offset = 0; offset + 5 <= 96; ++offset) {
    std::string text(96, '.');
    std::memcpy(text.data() + offset, "MoDeM", 5);
    const auto* begin = reinterpret_cast<const platform::Byte*>(text.data());
    EXPECT_EQ(door::KeywordFinder("MODEM").Find(begin, begin + text.size()) - begin,
              static_cast<std::ptrdiff_t>(offset));
    // Cut one byte short of the keyword's end: not there.
    EXPECT_EQ(door::KeywordFinder("MODEM").Find(begin, begin + offset + 4), begin + offset + 4);
  }
  struct Case {
    const char* text;
    const char* keyword;
    std::ptrdiff_t at;  // -1: not found
  };
  const Case cases[] = {
      {"xxxxxxxxxxxxxxxxxxxxMXDEMxxmodem", "MODEM", 27},  // first and last letters alone are not enough
      {"`x `X @x", "@X", 6},                              // @ and ` differ by the letter-case bit only
      {"[z{Z", "{Z", 2},
      {"xxxxxxxxxxxxxxxxxxxxxxxxq", "Q", 24},
      {"\xae \x8e", "\x8e", 2},  // \xae is no letter
      {"x\x84", "\x8e", 1},      // \x84 and \x8e are a pair of the code page
      {"CREPES cr\x88pes CAF caf\x82", "CAF\x90", 18},
      {"\x82\x88", "\x88", 1},  // \x88 has no capital
      {"short", "LONGER THAN TEXT", -1},
  };
  for (const Case& c : cases) {
    const auto* begin = reinterpret_cast<const platform::Byte*>(c.text);
    const auto* end = begin + std::strlen(c.text);
    const platform::Byte* found = door::KeywordFinder(c.keyword).Find(begin, end);
    EXPECT_EQ(found == end ? -1 : found - begin, c.at) << c.text;
  }
}

}  // namespace
}  // namespace vs::testing
