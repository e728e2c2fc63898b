/*
 * Tests of the Hudson base, reached through the MessageArea that MakeMessageArea('h') returns.
 * Notices are posted and then the exact bytes of MSGINFO.BBS, MSGHDR.BBS, MSGIDX.BBS,
 * MSGTOIDX.BBS, MSGTXT.BBS and the export lists are compared, so any change to the record layout
 * shows up here. Opening a directory that holds no base creates the base. Opening refuses
 * inconsistent files and bad board numbers without creating anything. Saves wait for the range
 * lock on MSGINFO.BBS, and a failed save takes back everything it wrote. Reading goes back through
 * the base's own stepping, header, search, delete and last-read calls.
 */
#include "poster/hudson_base.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/clock.h"
#include "platform/file.h"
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
using testing::WriteFile;
using testing::Zeros;

// Area text for the given board in front of the scratch directory, with the board field three
// characters wide, the same form as the "001" + path texts used elsewhere.
std::string AreaText(int board, const ScratchDir& dir) { return NumberedArea(board, 3, dir); }

// The area comes from the factory letter 'h', as the poster makes it. EXPECT rather than ASSERT
// means a failed open is reported, but the base is still returned and the test goes on.
std::unique_ptr<MessageArea> OpenHudson(int board, const ScratchDir& dir) {
  auto base = MakeMessageArea('h');
  base->AttachPath(AreaText(board, dir));
  EXPECT_EQ(base->OpenBase(), 0);
  return base;
}

// Reads MSGINFO.BBS afresh on each call, so the value reflects what any handle has written. It
// builds the word low byte first: bytes 0x01 0x00 give 1. The tests use offset 2 for HighMsg and
// offset 4 for TotalMsgs.
std::uint16_t InfoWord(const ScratchDir& dir, std::size_t offset) {
  const std::string info = ReadFile(dir / "MSGINFO.BBS");
  return static_cast<std::uint16_t>(static_cast<unsigned char>(info[offset]) |
                                    static_cast<unsigned char>(info[offset + 1]) << 8);
}

TEST(HudsonBase, NoticeIntoFreshDirectoryCreatesBaseWithGoldenRecords) {
  ScratchDir dir;
  auto base = OpenHudson(5, dir);
  ASSERT_EQ(PostNotice(*base), 0);
  ASSERT_EQ(base->CloseBase(), 0);

  // MSGINFO.BBS is 406 bytes: LowMsg, HighMsg and TotalMsgs, all 1 after the first message,
  // followed by one 16-bit active count for each of 200 boards.
  std::string info = U16(1) + U16(1) + U16(1) + Zeros(400);
  // Board counters start at byte 6, two bytes per board, so board 5 sits at 6 + 2 * 4 = 14. A
  // count of 1 only sets the low byte.
  info[6 + 2 * 4] = 1;  // TotalActive of board 5
  EXPECT_EQ(ReadFile(dir / "MSGINFO.BBS"), info);

  // Header record of 187 bytes. The word at byte 8 is StartBlock and the word at byte 10 is
  // NumBlocks, which the other tests read back. Byte 24 holds the attribute 0x48 and byte 26 the
  // board. The strings are length-prefixed and padded to 5, 8, 35, 35 and 72 characters.
  const std::string header = U16(1) + U16(0) + U16(0) + U16(0) + U16(0) + U16(1) +  // num .. NumBlocks
                             U16(250) + U16(101) + U16(250) + U16(101) + "\x02\x02" + U16(0) + "\x48" +
                             std::string(1, '\0') + "\x05" + Pascal("14:07", 5) + Pascal("03-05-95", 8) +
                             Pascal("John Smith", 35) + Pascal("Vostrand", 35) +
                             Pascal("Your File Request Has Arrived", 72);
  // Checks the literal's own length first, so that a miscounted field fails here rather than as a
  // byte mismatch.
  ASSERT_EQ(header.size(), kHudsonHeaderSize);
  EXPECT_EQ(ReadFile(dir / "MSGHDR.BBS"), header);
  // Index record: the message number as a word, then the board byte (3 bytes per message).
  EXPECT_EQ(ReadFile(dir / "MSGIDX.BBS"), U16(1) + "\x05");
  // Recipient index record: the recipient as a 35-character padded Pascal string (36 bytes per
  // message).
  EXPECT_EQ(ReadFile(dir / "MSGTOIDX.BBS"), Pascal("John Smith", 35));
  // A text block is a length byte plus 255 characters. "Hello" and its carriage return give length
  // 6, and the rest of the 256 bytes is zero.
  std::string block = "\x06Hello\r";
  block.resize(256, '\0');
  EXPECT_EQ(ReadFile(dir / "MSGTXT.BBS"), block);
  // A local area writes no export list.
  EXPECT_FALSE(std::filesystem::exists(dir / "ECHOMAIL.BBS"));
  EXPECT_FALSE(std::filesystem::exists(dir / "NETMAIL.BBS"));
}

TEST(HudsonBase, TextFillsBlocksOf255Characters) {
  struct Case {
    std::size_t length;  // characters before the line's carriage return
    std::vector<int> block_lengths;
  };
  // The line's carriage return counts as a character. So 254 + 1 = 255 fits one block, 255 + 1 =
  // 256 needs 255 + 1, and 510 + 1 = 511 becomes 255, 255, 1.
  const Case cases[] = {{0, {1}}, {254, {255}}, {255, {255, 1}}, {510, {255, 255, 1}}};
  for (const Case& c : cases) {
    ScratchDir dir;
    auto base = OpenHudson(1, dir);
    Notice notice;
    notice.lines = {std::string(c.length, 'x')};
    ASSERT_EQ(PostNotice(*base, notice), 0);
    // The default notice takes one more block, which the size check below relies on.
    ASSERT_EQ(PostNotice(*base), 0);  // starts after the first one's blocks
    base->CloseBase();
    const std::string text = ReadFile(dir / "MSGTXT.BBS");
    ASSERT_EQ(text.size(), (c.block_lengths.size() + 1) * 256) << c.length;
    for (std::size_t i = 0; i < c.block_lengths.size(); ++i) {
      EXPECT_EQ(static_cast<unsigned char>(text[i * 256]), c.block_lengths[i]) << c.length << " block " << i;
    }
    const std::string headers = ReadFile(dir / "MSGHDR.BBS");
    // Low bytes of NumBlocks of message 1 (byte 10) and StartBlock of message 2 (byte 187 + 8).
    // Their being equal shows that blocks are counted from 0.
    EXPECT_EQ(static_cast<unsigned char>(headers[10]), c.block_lengths.size());
    EXPECT_EQ(static_cast<unsigned char>(headers[187 + 8]), c.block_lengths.size()) << "StartBlock of message 2";
  }
}

// A save with no text still writes one block of length 0. 70 * 255 characters are cut at 64 full
// blocks, so the file holds 1 + 64 blocks, and block 64 has length 255.
TEST(HudsonBase, EmptyTextIsOneEmptyBlockAndOverlongTextStopsAt64Blocks) {
  ScratchDir dir;
  auto base = OpenHudson(1, dir);
  base->StartNew();
  ASSERT_EQ(base->SaveNew(), 0);
  Notice notice;
  notice.lines = {std::string(70 * 255, 'y')};
  ASSERT_EQ(PostNotice(*base, notice), 0);
  base->CloseBase();
  const std::string text = ReadFile(dir / "MSGTXT.BBS");
  ASSERT_EQ(text.size(), 65u * 256);
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(static_cast<unsigned char>(text[64 * 256]), 255);
}

// Three broken layouts: only two of the five files; one 187-byte header without its 3-byte index
// record; MSGINFO.BBS one byte short of 406. Each is refused with kInconsistent, and the unchanged
// entry count shows that no missing file was created.
TEST(HudsonBase, InconsistentFilesGive5000AndCreateNothing) {
  ScratchDir only_two;
  WriteFile(only_two / "MSGINFO.BBS", Zeros(406));
  WriteFile(only_two / "MSGHDR.BBS", "");
  ScratchDir short_index;
  for (const char* name : {"MSGIDX.BBS", "MSGTOIDX.BBS", "MSGTXT.BBS"}) WriteFile(short_index / name, "");
  WriteFile(short_index / "MSGINFO.BBS", Zeros(406));
  WriteFile(short_index / "MSGHDR.BBS", Zeros(187));  // one header, no index record
  ScratchDir short_info;
  for (const char* name : {"MSGIDX.BBS", "MSGTOIDX.BBS", "MSGTXT.BBS", "MSGHDR.BBS"}) WriteFile(short_info / name, "");
  WriteFile(short_info / "MSGINFO.BBS", Zeros(405));

  for (const ScratchDir* dir : {&only_two, &short_index, &short_info}) {
    const auto before = std::distance(std::filesystem::directory_iterator(dir->path()), {});
    HudsonBase base;
    base.AttachPath(AreaText(1, *dir));
    EXPECT_EQ(base.OpenBase(), hudson::kInconsistent) << dir->path();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir->path()), {}), before);
  }
}

// Board numbers 0 and 201, letters and a sign all fail with kBadArea and leave the directory
// empty. Blanks around a valid number are stripped, as " 7 " shows.
TEST(HudsonBase, BoardOutside1To200IsRefusedAtOpen) {
  ScratchDir dir;
  for (const char* board : {"000", "201", "abc", "-01"}) {
    HudsonBase base;
    base.AttachPath(board + dir.path());
    EXPECT_EQ(base.OpenBase(), hudson::kBadArea) << board;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  HudsonBase base;
  base.AttachPath(" 7 " + dir.path());  // blanks around the number are allowed
  EXPECT_EQ(base.OpenBase(), 0);
  EXPECT_EQ(base.SubAreaNumber(), 7);
}

// "/tmp/" plus 60 characters is longer than the directory the base keeps, so the open fails
// instead of using a shortened path.
TEST(HudsonBase, DirectoryLongerThanFieldIsRefusedNotCut) {
  HudsonBase base;
  base.AttachPath("001/tmp/" + std::string(60, 'd'));
  EXPECT_EQ(base.OpenBase(), hudson::kBadArea);
}

// A directory named ECHOMAIL.BBS cannot be opened as a file, so an echomail save fails at its last
// step, after the other files were written. The checks show that HighMsg and TotalMsgs stay at 1
// and each file is cut back to one message (187, 36, 3 and 256 bytes).
TEST(HudsonBase, FailedSaveReleasesLockAtOnceWithoutRaisingCounters) {
  ScratchDir dir;
  auto base = OpenHudson(3, dir);
  ASSERT_EQ(PostNotice(*base), 0);
  // The echomail list cannot be created: the last step of the save fails.
  std::filesystem::create_directory(dir / "ECHOMAIL.BBS");
  // In an echomail area the save also appends to ECHOMAIL.BBS, as ExportListsAndKindBits shows.
  base->SetAreaKind(kEchomailArea);
  EXPECT_NE(PostNotice(*base), 0);
  EXPECT_EQ(InfoWord(dir, 2), 1) << "HighMsg";
  EXPECT_EQ(InfoWord(dir, 4), 1) << "TotalMsgs";
  // Nothing of the failed message stays: the files still hold one message.
  EXPECT_EQ(std::filesystem::file_size(dir / "MSGHDR.BBS"), 187u);
  EXPECT_EQ(std::filesystem::file_size(dir / "MSGTOIDX.BBS"), 36u);
  EXPECT_EQ(std::filesystem::file_size(dir / "MSGIDX.BBS"), 3u);
  EXPECT_EQ(std::filesystem::file_size(dir / "MSGTXT.BBS"), 256u);
  // A second handle that can take the whole 406-byte range at once proves that the failed save
  // released its lock.
  platform::File other;
  ASSERT_EQ(other.Open(dir / "MSGINFO.BBS", platform::OpenFlags{platform::Access::kReadWrite}), 0);
  EXPECT_EQ(other.TryLockRange(0, 406), 0) << "the lock was not released";
  other.UnlockRange(0, 406);
  // The base is still usable: the next save counts on from the true counters.
  base->SetAreaKind(kLocalArea);
  // The next local save gets number 2, not 3, because the failed save raised no counter. Its index
  // record again carries board 3.
  ASSERT_EQ(PostNotice(*base), 0);
  EXPECT_EQ(InfoWord(dir, 2), 2);
  EXPECT_EQ(ReadFile(dir / "MSGIDX.BBS"), U16(1) + "\x03" + U16(2) + "\x03");
}

// Another handle holds the whole MSGINFO.BBS range. The thread frees it after 300 ms, and
// PostNotice must wait for that and then succeed. The thread is joined before HighMsg is read.
TEST(HudsonBase, SaveWaitsForTheLockOnMsgInfo) {
  ScratchDir dir;
  auto base = OpenHudson(1, dir);
  platform::File other;
  ASSERT_EQ(other.Open(dir / "MSGINFO.BBS", platform::OpenFlags{platform::Access::kReadWrite}), 0);
  ASSERT_EQ(other.TryLockRange(0, 406), 0);
  std::thread release([&] {
    platform::SleepMs(300);
    other.UnlockRange(0, 406);
  });
  EXPECT_EQ(PostNotice(*base), 0);
  release.join();
  EXPECT_EQ(InfoWord(dir, 2), 1);
}

TEST(HudsonBase, MessageNumbersUsedUpGive99AndWriteNothing) {
  ScratchDir dir;
  { OpenHudson(1, dir); }
  std::string info = ReadFile(dir / "MSGINFO.BBS");
  // HighMsg 0xFFFF leaves no number for the next message.
  info.replace(2, 2, U16(0xFFFF));
  WriteFile(dir / "MSGINFO.BBS", info);
  auto base = OpenHudson(1, dir);
  // The full base is refused before anything is written: MSGINFO.BBS is byte-for-byte unchanged,
  // and there is still no header.
  EXPECT_EQ(PostNotice(*base), hudson::kBaseFull);
  EXPECT_EQ(ReadFile(dir / "MSGINFO.BBS"), info);
  EXPECT_EQ(std::filesystem::file_size(dir / "MSGHDR.BBS"), 0u);
}

TEST(HudsonBase, ExportListsAndKindBits) {
  struct Case {
    int kind;
    const char* list;
    unsigned char attr;
  };
  // Attribute byte 24 of the second header: the 0x48 of a local notice, plus 0x20 for echomail or
  // 0x04 | 0x02 for netmail.
  const Case cases[] = {{kEchomailArea, "ECHOMAIL.BBS", 0x48 | 0x20},
                        {kNetmailArea, "NETMAIL.BBS", 0x48 | 0x04 | 0x02}};
  for (const Case& c : cases) {
    ScratchDir dir;
    auto base = OpenHudson(2, dir);
    ASSERT_EQ(PostNotice(*base), 0);  // local: no list entry
    base->SetAreaKind(c.kind);
    ASSERT_EQ(PostNotice(*base), 0);
    base->CloseBase();
    // The list holds one word, the zero-based record index of message 2, because the first, local
    // post added no entry.
    EXPECT_EQ(ReadFile(dir / c.list), U16(1)) << "record index of message 2";
    EXPECT_EQ(static_cast<unsigned char>(ReadFile(dir / "MSGHDR.BBS")[187 + 24]), c.attr);
  }
}

// Boards 1 and 2 share one directory. Board 1 holds messages 1 and 3, board 2 holds message 2. The
// scope closes both handles before the base is reopened.
TEST(HudsonBase, ReadsBackThroughItsOwnOperations) {
  ScratchDir dir;
  {
    auto board1 = OpenHudson(1, dir);
    auto board2 = OpenHudson(2, dir);
    Notice first;
    first.lines = {"First line", "Second line"};
    first.orig.point = 5;
    ASSERT_EQ(PostNotice(*board1, first), 0);
    ASSERT_EQ(PostNotice(*board2), 0);
    Notice third;
    third.to = "Jane Doe";
    ASSERT_EQ(PostNotice(*board1, third), 0);
  }
  auto base = OpenHudson(1, dir);
  // HighNumber and ActiveCount give the totals of the whole base: 3, although board 1 has only two
  // messages.
  EXPECT_EQ(base->HighNumber(), 3);
  EXPECT_EQ(base->ActiveCount(), 3);

  std::vector<MsgNumber> numbers;
  for (base->StepFrom(1); base->StepValid(); base->StepNext()) numbers.push_back(base->CurrentNumber());
  // CurrentNumber while stepping gives the record index (0 and 2), while TakeMsgNumber gives the
  // message number.
  EXPECT_EQ(numbers, (std::vector<MsgNumber>{0, 2})) << "record indexes of board 1";

  base->StepFrom(1);
  ASSERT_EQ(base->ReadHeader(), 0);
  EXPECT_EQ(base->TakeMsgNumber(), 1);
  EXPECT_EQ(base->TakeFrom(), "Vostrand");
  EXPECT_EQ(base->TakeTo(), "John Smith");
  EXPECT_EQ(base->TakeDate(), "03-05-95");
  EXPECT_EQ(base->TakeTime(), "14:07");
  EXPECT_TRUE(base->TestPrivate());
  EXPECT_TRUE(base->TestLocal());
  // The origin point of 5 comes back as a FMPT kludge line after the text.
  EXPECT_EQ(testing::ReadLines(*base), (std::vector<std::string>{"First line", "Second line",
                                                                 "\x01"
                                                                 "FMPT 5"}));

  // The search ignores case: "jane doe" finds "Jane Doe".
  base->FindAddressedFirst("jane doe", "nobody");
  ASSERT_TRUE(base->AddressedFound());
  EXPECT_EQ(base->TakeMsgNumber(), 3);
  base->DeleteCurrent();
  base->StepFrom(1);
  base->StepNext();
  EXPECT_FALSE(base->StepValid()) << "message 3 is deleted";
  // Deleting overwrites the recipient of record 2 (at 2 * 36) with "* Deleted *", and stepping
  // then skips the message.
  EXPECT_EQ(ReadFile(dir / "MSGTOIDX.BBS").substr(2 * 36), Pascal("* Deleted *", 35));

  base->PutLastRead(2, 3);
  EXPECT_EQ(base->LastReadOf(2), 3);
  EXPECT_EQ(base->LastReadOf(9), 0);
  // LastRead.Bbs records are 400 bytes. Writing slot 2 makes the file three records long (slots 0
  // to 2), and a slot past the end reads as 0.
  EXPECT_EQ(std::filesystem::file_size(dir / "LastRead.Bbs"), 3u * 400);
}

TEST(HudsonBase, LongLinesWrapAcrossBlockBoundaries) {
  ScratchDir dir;
  auto base = OpenHudson(1, dir);
  Notice notice;
  std::string words;
  while (words.size() < 600) words += "abcdefghi ";
  notice.lines = {words};
  ASSERT_EQ(PostNotice(*base, notice), 0);
  base->StepFrom(1);
  ASSERT_EQ(base->ReadHeader(), 0);
  // The blank a line wraps at is used up by the wrap.
  std::string joined;
  // Each line is at most 79 characters and begins with a whole word, so no word is split, even
  // where it crosses a block boundary.
  for (const std::string& line : testing::ReadLines(*base, 79)) {
    EXPECT_LE(line.size(), 79u);
    EXPECT_EQ(line.substr(0, 9), "abcdefghi");
    // Puts back the blank that a wrap used up, unless the line kept it.
    joined += line + (line.back() == ' ' ? "" : " ");
  }
  EXPECT_EQ(joined, words);
}

}  // namespace
}  // namespace vs::poster
