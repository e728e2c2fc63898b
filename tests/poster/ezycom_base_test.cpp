/*
 * Tests the Ezycom message base by posting notices into scratch directories. It compares the bytes
 * of the per-area header and text files and of the shared fast index, export and count files, then
 * reads messages back through the base's own operations. Each base comes from the factory for 'e',
 * receives an area text through AttachPath and is opened with OpenBase. Its files are checked
 * after CloseBase or after the base is destroyed.
 */
#include "poster/ezycom_base.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "poster/base_factory.h"
#include "tests/poster/notice_fixture.h"
#include "tests/poster/poster_test_util.h"

namespace vs::poster {
namespace {

using testing::Notice;
using testing::NumberedArea;
using testing::Pascal;
using testing::PostNotice;
using testing::ReadFile;
using testing::ScratchDir;
using testing::U16;
using testing::U32;
using testing::Zeros;

// Packs a DOS date and time, with year 15 after 1980, month 3 and day 5 in the high word and hour
// 14, minute 7 in the low word. The read-back test gets 03-05-95 and 14:07 from it, and the
// expected header uses it in both date fields.
constexpr std::uint32_t kPosted950305 = (((15u << 9) | (3u << 5) | 5u) << 16) | (14u << 11) | (7u << 5);

std::string AreaText(int area, const ScratchDir& dir) { return NumberedArea(area, 4, dir); }

// A failed OpenBase is recorded as a test failure, but the base is still returned.
std::unique_ptr<MessageArea> OpenEzycom(int area, const ScratchDir& dir) {
  auto base = MakeMessageArea('e');
  base->AttachPath(AreaText(area, dir));
  EXPECT_EQ(base->OpenBase(), 0);
  return base;
}

TEST(EzycomBase, NoticeIntoMissingAreaCreatesItWithGoldenRecordsAndSharedFiles) {
  ScratchDir dir;
  auto base = OpenEzycom(1, dir);
  ASSERT_EQ(PostNotice(*base), 0);
  EXPECT_EQ(base->TakeMsgNumber(), 1);
  base->CloseBase();

  // The four bytes at offset 8 hold 7, the length of "Hello\r\0", and the byte 0x48 sits at offset
  // 30.
  const std::string header = U16(0) + U16(0) + U32(0) + U32(7) + U16(2) + U16(250) + U16(101) + U16(0) + U16(2) +
                             U16(250) + U16(101) + U16(0) + U16(0) + "\x48" + Zeros(2) + U32(kPosted950305) +
                             U32(kPosted950305) + Pascal("John Smith", 35) + Pascal("Vostrand", 35) +
                             Pascal("Your File Request Has Arrived", 72);
  ASSERT_EQ(header.size(), kEzycomHeaderSize);
  EXPECT_EQ(ReadFile(dir / "AREA1/MsgH001.BBS"), header);
  EXPECT_EQ(ReadFile(dir / "AREA1/MsgT001.BBS"), std::string("Hello\r\0", 7));
  // The fast index takes an eight-byte entry per message, a four-byte value and two words.
  EXPECT_EQ(ReadFile(dir / "MsgFast.Bbs"), U32(0xB270CC3A) + U16(1) + U16(1));
  EXPECT_EQ(ReadFile(dir / "MsgExprt.Bbs"), Zeros(1024)) << "a local area exports nothing";
  // MsgCount.Bbs holds one word per area, 1024 words in all, and area 1's word is now 1.
  // MsgExprt.Bbs holds one byte per area.
  EXPECT_EQ(ReadFile(dir / "MsgCount.Bbs"), U16(1) + Zeros(2046));
}

TEST(EzycomBase, FailedHeaderWriteLeavesTheAreaFilesAsTheyWere) {
  ScratchDir dir;
  { ASSERT_EQ(PostNotice(*OpenEzycom(1, dir)), 0); }
  const std::string header = ReadFile(dir / "AREA1/MsgH001.BBS");
  const std::string text = ReadFile(dir / "AREA1/MsgT001.BBS");
  // The text fits; only part of the header record does.
  EXPECT_FALSE(testing::SucceedsWithFileSizeLimit(header.size() + 50,
                                                  [&] { return static_cast<int>(PostNotice(*OpenEzycom(1, dir))); }));
  EXPECT_EQ(ReadFile(dir / "AREA1/MsgH001.BBS"), header);
  EXPECT_EQ(ReadFile(dir / "AREA1/MsgT001.BBS"), text);

  Notice second;
  second.to = "Mary Major";
  auto base = OpenEzycom(1, dir);
  // The refused post left the area unchanged and used up no number, so this post gets number 2 and
  // reads back with its own recipient.
  ASSERT_EQ(PostNotice(*base, second), 0);
  EXPECT_EQ(base->TakeMsgNumber(), 2);
  base->SetCurrent(2);
  ASSERT_EQ(base->ReadHeader(), 0);
  EXPECT_EQ(base->TakeTo(), "Mary Major");
}

TEST(EzycomBase, AreaDirectoriesAndFileNames) {
  struct Case {
    int area;
    const char* header;
  };
  // Areas 1 and 100 share AREA1, 101 and 150 share AREA2, and 999 lands in AREA10, while the file
  // name keeps the three-digit area number.
  const Case cases[] = {{1, "AREA1/MsgH001.BBS"},
                        {100, "AREA1/MsgH100.BBS"},
                        {101, "AREA2/MsgH101.BBS"},
                        {150, "AREA2/MsgH150.BBS"},
                        {999, "AREA10/MsgH999.BBS"}};
  ScratchDir dir;
  for (const Case& c : cases) {
    auto base = OpenEzycom(c.area, dir);
    ASSERT_EQ(PostNotice(*base), 0) << c.area;
    base->CloseBase();
    EXPECT_EQ(std::filesystem::file_size(dir / c.header), kEzycomHeaderSize) << c.area;
  }
  const std::string counts = ReadFile(dir / "MsgCount.Bbs");
  // The count word of area N sits at byte 2 * (N - 1), so area 150 is at byte 298.
  EXPECT_EQ(counts[2 * 149], 1) << "counter of area 150";
  EXPECT_EQ(counts[2 * 998], 1) << "counter of area 999";
  // Two messages into one area: numbers 1 and 2, fast index entries for both.
  auto base = OpenEzycom(150, dir);
  ASSERT_EQ(PostNotice(*base), 0);
  EXPECT_EQ(base->TakeMsgNumber(), 2);
  EXPECT_EQ(ReadFile(dir / "MsgCount.Bbs")[2 * 149], 2);
  // Six messages have been posted across the loop and this call, each with eight bytes of fast
  // index.
  EXPECT_EQ(ReadFile(dir / "MsgFast.Bbs").size(), 6u * 8);
}

TEST(EzycomBase, AreaOutside1To999IsRefusedAndNothingWritten) {
  ScratchDir dir;
  for (const char* area : {"1000", "0000", "abcd"}) {
    EzycomBase base;
    // Each attached text begins with an area that is out of range or not a number. OpenBase and
    // CreateBase both refuse it, and the scratch directory must stay empty.
    base.AttachPath(area + dir.path());
    EXPECT_EQ(base.OpenBase(), ezycom::kBadArea) << area;
    EXPECT_EQ(base.CreateBase(0, 0), ezycom::kBadArea) << area;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(EzycomBase, TextEndsWithCarriageReturnAndNulWithin16001Characters) {
  struct Case {
    std::string text;
    std::string stored;
  };
  // Text is capped at 16001 bytes including the closing return and NUL. A return is added when
  // missing and the NUL only when room remains, and longer text is cut with neither.
  const Case cases[] = {
      {"no line end", std::string("no line end\r\0", 13)},
      {"line end\r", std::string("line end\r\0", 10)},
      {std::string(16000, 'a'), std::string(16000, 'a') + "\r"},  // room for the return only
      {std::string(16010, 'b'), std::string(16001, 'b')},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    auto base = OpenEzycom(1, dir);
    base->StartNew();
    base->AddText(c.text);
    ASSERT_EQ(base->SaveNew(), 0);
    base->CloseBase();
    EXPECT_EQ(ReadFile(dir / "AREA1/MsgT001.BBS"), c.stored) << c.text.size();
    // The four bytes at header offset 8 must equal the stored length, for example 13 for "no line
    // end" with its return and NUL.
    EXPECT_EQ(testing::GetU32At(ReadFile(dir / "AREA1/MsgH001.BBS"), 8), c.stored.size());
  }
}

TEST(EzycomBase, EchomailExportMarksTheSharedExportFile) {
  ScratchDir dir;
  auto base = OpenEzycom(42, dir);
  base->SetAreaKind(kEchomailArea);
  ASSERT_EQ(PostNotice(*base), 0);
  base->CloseBase();
  // An echomail post sets the export byte of its area (index 41 for area 42). It also adds bit
  // 0x20 to the header byte at offset 30, which a local post leaves at 0x48.
  EXPECT_EQ(ReadFile(dir / "MsgExprt.Bbs")[41], 1);
  EXPECT_EQ(static_cast<unsigned char>(ReadFile(dir / "AREA1/MsgH042.BBS")[30]), 0x48 | 0x20);
}

TEST(EzycomBase, ReadsBackThroughItsOwnOperations) {
  ScratchDir dir;
  auto base = OpenEzycom(3, dir);
  Notice first;
  first.lines = {"First line", "Second line"};
  ASSERT_EQ(PostNotice(*base, first), 0);
  Notice second;
  second.to = "Jane Doe";
  ASSERT_EQ(PostNotice(*base, second), 0);
  EXPECT_EQ(base->HighNumber(), 2);
  EXPECT_EQ(base->ActiveCount(), 2);

  std::vector<MsgNumber> numbers;
  // Stepping from 1 visits the messages in number order until StepValid turns false.
  for (base->StepFrom(1); base->StepValid(); base->StepNext()) numbers.push_back(base->CurrentNumber());
  EXPECT_EQ(numbers, (std::vector<MsgNumber>{1, 2}));

  base->StepFrom(1);
  ASSERT_EQ(base->ReadHeader(), 0);
  EXPECT_EQ(base->TakeTo(), "John Smith");
  EXPECT_EQ(base->TakeDate(), "03-05-95");
  EXPECT_EQ(base->TakeTime(), "14:07");
  EXPECT_TRUE(base->TestPrivate());
  EXPECT_EQ(testing::ReadLines(*base), (std::vector<std::string>{"First line", "Second line"}));

  // The name search ignores case, so "jane doe" finds Jane Doe.
  base->FindAddressedFirst("jane doe", "x");
  ASSERT_TRUE(base->AddressedFound());
  EXPECT_EQ(base->CurrentNumber(), 2);
  // The deleted message can still be read, and its header carries the deleted mark.
  base->DeleteCurrent();
  ASSERT_EQ(base->ReadHeader(), 0);
  EXPECT_TRUE(base->TestDeleted());

  EzycomBase last_read;
  last_read.AttachPath(AreaText(17, dir));
  // Last-read words start at byte 200 of LastComb.Bbs. Area 17 writes 10 for PutLastRead(1, 9) at
  // 200 + 2 * 18 = 236, and LastReadOf gives 9 back.
  last_read.SetLastReadFile(dir / "LastComb.Bbs", 200);
  last_read.PutLastRead(1, 9);
  EXPECT_EQ(last_read.LastReadOf(1), 9);
  const std::string comb = ReadFile(dir / "LastComb.Bbs");
  EXPECT_EQ(comb.substr(200 + 2 * (17 + 1), 2), U16(10)) << "stored plus one, area word after the gaps";
}

}  // namespace
}  // namespace vs::poster
