/*
 * Checks the Squish base writer and reader against byte images of the .sqd data file and the .sqi
 * index they produce, driving them through the MessageArea interface from the factory or through a
 * SquishBase directly. Tests build a fresh base in a scratch directory with MakeSquish, post
 * notices from the shared fixture, then read the files back and check base-header fields by
 * offset: 4 message count, 8 high message, 20 next number, 104 and 108 first and last frame, 112
 * and 116 first and last free frame, 120 end of file. Each frame starts with a 28-byte frame
 * header (next link at +4, previous at +8, frame length at +12, message length at +16, type at
 * +24), followed by a 238-byte message header and the text. Each index entry is 12 bytes: frame
 * offset, message number and name hash. FixedClock pins every date to one instant in UTC.
 */
#include "poster/squish_base.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include "platform/clock.h"
#include "platform/file.h"

#include "poster/base_factory.h"
#include "tests/poster/notice_fixture.h"
#include "tests/poster/poster_test_util.h"

namespace vs::poster {
namespace {

using testing::Field;
using testing::FixedClock;
using testing::GetU32At;
using testing::Notice;
using testing::PostNotice;
using testing::ReadFile;
using testing::ScratchDir;
using testing::U16;
using testing::U32;
using testing::WriteFile;
using testing::Zeros;

// DOS-packed date: years since 1980 in bits 9 and up (15 for 1995), month 3 in bits 5 to 8 and day
// 5 in the low bits, giving 0x1E65.
constexpr std::uint32_t kDate950305 = (15 << 9) | (3 << 5) | 5;
// DOS-packed time: hour 14 in bits 11 and up and minute 7 in bits 5 to 10, giving 0x70E0. The low
// five bits hold seconds in two-second steps, so 14:07:09 adds 4.
constexpr std::uint32_t kTime1407 = (14 << 11) | (7 << 5);

// Base header fields by offset.
std::uint32_t Head(const std::string& sqd, std::size_t offset) { return GetU32At(sqd, offset); }

// Creates the base files with a message limit (0 for none) and opens them, so each test starts
// from an empty base that it holds open.
std::unique_ptr<MessageArea> MakeSquish(const ScratchDir& dir, std::uint16_t limit = 0) {
  auto base = MakeMessageArea('s');
  base->AttachPath(dir / "NOTICE");
  EXPECT_EQ(base->CreateBase(limit, 0), 0);
  EXPECT_EQ(base->OpenBase(), 0);
  return base;
}

// The text is one line of length characters, stored as length + 2 bytes (its CR and a closing
// NUL), as the frame sizes below assume.
Notice WithText(std::size_t length) {
  Notice notice;
  notice.lines = {std::string(length, 'n')};
  return notice;
}

TEST(SquishBase, NoticeIntoFreshBaseGivesGoldenFrameAndIndex) {
  FixedClock clock;
  ScratchDir dir;
  auto base = MakeSquish(dir);
  ASSERT_EQ(PostNotice(*base), 0);
  ASSERT_EQ(base->CloseBase(), 0);

  // The 238-byte message header and the 7 text bytes make up the message length. The 28-byte frame
  // header comes before it, so the file ends at 256 + 28 + 245 = 529.
  const std::uint32_t needed = 238 + 7;  // header + "Hello\r" + NUL
  // Base header: length 256, one message, high number 1, next number 2, the base path in an
  // 80-byte field, first and last frame both at 256, no free frames, the end of file, then frame
  // header size 28.
  std::string expected = U16(256) + U16(0) + U32(1) + U32(1) + U32(0) + U32(0) + U32(2) + Field(dir / "NOTICE", 80) +
                         U32(256) + U32(256) + U32(0) + U32(0) + U32(256 + 28 + needed) + U32(0) + U16(0) + U16(28) +
                         Zeros(124);
  // Frame header with no next or previous frame. Frame length equals message length, so a fresh
  // frame carries no slack.
  expected += U32(0xAFAE4453) + U32(0) + U32(0) + U32(needed) + U32(needed) + U32(0) + U16(0) + U16(0);
  // Message header: attribute word, from, to, subject, both addresses, written and arrived stamps
  // in DOS form, and the 20-byte text date. Only the arrived stamp carries the clock's seconds.
  expected += U32(0x101) + Field("Vostrand", 36) + Field("John Smith", 36) +
              Field("Your File Request Has Arrived", 72) + U16(2) + U16(250) + U16(101) + U16(0) + U16(2) + U16(250) +
              U16(101) + U16(0) + U16(kDate950305) + U16(kTime1407) + U16(kDate950305) +
              U16(kTime1407 | 4) +  // arrived 14:07:09
              U16(0) + U32(0) + Zeros(36) + U32(0) + Field("05 Mar 95  14:07:00", 20);
  expected += std::string("Hello\r\0", 7);
  EXPECT_EQ(ReadFile(dir / "NOTICE.sqd"), expected);
  // One index entry: the frame at offset 256, message number 1, and the hash of the addressee.
  EXPECT_EQ(ReadFile(dir / "NOTICE.sqi"), U32(256) + U32(1) + U32(SquishNameHash("John Smith")));
  // In lower case, as smapi looks for them.
  std::set<std::string> names;
  // The set holds exactly three names, so the .sql file exists straight after a post, before any
  // lastread is stored.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"NOTICE.sqd", "NOTICE.sqi", "NOTICE.sql"}));
}

TEST(SquishBase, NameHashFoldsCaseAndHighBits) {
  // The fixed values pin the exact hash. The case pair shows that upper and lower case hash alike,
  // and the empty name hashes to 0.
  EXPECT_EQ(SquishNameHash("All"), 26668u);
  EXPECT_EQ(SquishNameHash("all"), SquishNameHash("ALL"));
  EXPECT_EQ(SquishNameHash("John Smith"), 0x708045F8u);
  EXPECT_EQ(SquishNameHash("Vostrand Sysop"), 0x56FC8AF0u);
  EXPECT_EQ(SquishNameHash(""), 0u);
}

TEST(SquishBase, OpenDoesNotCreateAndNeedsTheIndex) {
  ScratchDir dir;
  SquishBase base;
  base.AttachPath(dir / "NONE.SQD");  // the extension is cut off
  // A base counts as existing only by its files. OpenBase on a missing base fails on the index and
  // leaves the directory empty, so opening never creates a base.
  EXPECT_FALSE(base.BaseExists());
  EXPECT_EQ(base.OpenBase(), squish::kNoIndexFile);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // The header's length word reads 357 instead of 256. An index is present, though empty, so the
  // open gets past the index check and is refused for the header.
  std::string header = U16(357) + Zeros(400);
  WriteFile(dir / "BAD.SQD", header);
  WriteFile(dir / "BAD.SQI", "");
  SquishBase bad;
  bad.AttachPath(dir / "BAD");
  EXPECT_EQ(bad.OpenBase(), squish::kBadHeader);

  SquishBase long_path;
  // A path of 85 characters gives kPathTooLong even though no index exists there, so the length
  // check comes before the index check.
  long_path.AttachPath("/tmp/" + std::string(80, 'p'));
  EXPECT_EQ(long_path.OpenBase(), squish::kPathTooLong);
}

TEST(SquishBase, MessageLimitDeletesOldestAndReusesOnlyLargerFreeFrames) {
  ScratchDir dir;
  auto base = MakeSquish(dir, 3);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(PostNotice(*base, WithText(100)), 0);
  std::string sqd = ReadFile(dir / "NOTICE.sqd");
  // Offset 104 holds the oldest frame. Its length is the 238-byte header plus 100 characters, a CR
  // and a NUL.
  const std::uint32_t oldest = Head(sqd, 104);
  const std::uint32_t frame_length = Head(sqd, oldest + 12);
  EXPECT_EQ(frame_length, 238u + 102);

  // A fourth message deletes the oldest: its frame goes to the free chain.
  ASSERT_EQ(PostNotice(*base, WithText(100)), 0);
  sqd = ReadFile(dir / "NOTICE.sqd");
  // Offset 8 counts positions, not message ids, so it stays at 3 while the ids move on.
  EXPECT_EQ(Head(sqd, 4), 3u) << "message count";
  EXPECT_EQ(Head(sqd, 8), 3u) << "high message";
  EXPECT_EQ(Head(sqd, 112), oldest) << "first free frame";
  EXPECT_EQ(Head(sqd, 116), oldest) << "last free frame";
  // The type byte at +24 is 1 for a free frame and 0 for a used one.
  EXPECT_EQ(static_cast<unsigned char>(sqd[oldest + 24]), 1) << "frame marked free";
  EXPECT_NE(Head(sqd, 104), oldest);
  // The previous link (+8) of the new oldest frame is cleared, so a backward walk stops there.
  EXPECT_EQ(Head(sqd, Head(sqd, 104) + 8), 0u) << "new oldest frame has no previous";

  // Exactly the free frame's length: not reused, the frame goes to the end.
  const std::uint32_t end = Head(sqd, 120);
  // Offset 120, read just above, is the end of file. A message needing exactly the free frame's
  // length goes there instead, so a free frame of equal length is not reused.
  ASSERT_EQ(PostNotice(*base, WithText(100)), 0);
  sqd = ReadFile(dir / "NOTICE.sqd");
  EXPECT_EQ(Head(sqd, 108), end) << "newest frame at the old end of file";
  EXPECT_EQ(Head(sqd, 112), oldest) << "the free frame stays free";

  // Shorter than the free frame: reused, keeping its frame length. The
  // limit frees another frame at the same time.
  ASSERT_EQ(PostNotice(*base, WithText(50)), 0);
  // The 50-character message needs 238 + 52 = 290 bytes, less than the free frame's 340. It goes
  // into that frame, which keeps its frame length while the message length drops to 290.
  sqd = ReadFile(dir / "NOTICE.sqd");
  EXPECT_EQ(Head(sqd, 108), oldest) << "newest frame in the reused one";
  EXPECT_EQ(Head(sqd, oldest + 12), frame_length);
  EXPECT_EQ(Head(sqd, oldest + 16), 238u + 52);
  EXPECT_EQ(static_cast<unsigned char>(sqd[oldest + 24]), 0);
  // The limit deleted another oldest message in the same post, so the first free frame is now a
  // different one. The index still holds 3 entries of 12 bytes.
  EXPECT_NE(Head(sqd, 112), oldest);
  EXPECT_EQ(Head(sqd, 4), 3u);
  EXPECT_EQ(ReadFile(dir / "NOTICE.sqi").size(), 3u * 12);

  // The chain from first to last frame holds the three newest messages.
  std::vector<std::uint32_t> ids;
  // After six posts under a limit of 3, only ids 4, 5 and 6 remain when read from the first
  // message onward.
  for (base->StepFrom(0); base->StepValid(); base->StepNext())
    ids.push_back(static_cast<std::uint32_t>(base->TakeMsgNumber()));
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{4, 5, 6}));
  std::uint32_t frame = Head(sqd, 104);
  int chained = 0;
  // Follows next links from the first frame. The cap of 10 ends the walk if the links loop.
  for (; frame != 0 && chained < 10; frame = Head(sqd, frame + 4)) ++chained;
  EXPECT_EQ(chained, 3);
}

TEST(SquishBase, SaveWaitsForTheLockOnByteZero) {
  ScratchDir dir;
  auto base = MakeSquish(dir);
  platform::File other;
  // A second handle takes the one-byte lock at offset 0 of the data file, which the save also
  // needs.
  ASSERT_EQ(other.Open(dir / "NOTICE.sqd", platform::OpenFlags{platform::Access::kReadWrite}), 0);
  ASSERT_EQ(other.TryLockRange(0, 1), 0);
  // The lock is let go after 300 ms. PostNotice waits for it rather than failing, and the count of
  // 1 afterwards shows that the save went through.
  std::thread release([&] {
    platform::SleepMs(300);
    other.UnlockRange(0, 1);
  });
  EXPECT_EQ(PostNotice(*base), 0);
  release.join();
  EXPECT_EQ(Head(ReadFile(dir / "NOTICE.sqd"), 4), 1u);
}

TEST(SquishBase, BaseHolding5200MessagesRefusesFurtherSaves) {
  ScratchDir dir;
  {
    SquishBase create;
    create.AttachPath(dir / "FULL");
    ASSERT_EQ(create.CreateBase(0, 0), 0);
  }
  // Makes an empty base look full: count 5200 at offset 4, next number 5201 at offset 20, and an
  // index of 5200 entries that all point at offset 256.
  std::string sqd = ReadFile(dir / "FULL.sqd");
  sqd.replace(4, 4, U32(5200));
  sqd.replace(20, 4, U32(5201));
  WriteFile(dir / "FULL.sqd", sqd);
  std::string index;
  for (std::uint32_t i = 1; i <= 5200; ++i) index += U32(256) + U32(i) + U32(0);
  WriteFile(dir / "FULL.sqi", index);

  SquishBase base;
  base.AttachPath(dir / "FULL");
  ASSERT_EQ(base.OpenBase(), 0);
  EXPECT_EQ(PostNotice(base), squish::kBaseFull);
  base.CloseBase();
  // The refused save leaves both files byte for byte as they were.
  EXPECT_EQ(ReadFile(dir / "FULL.sqd"), sqd);
  EXPECT_EQ(ReadFile(dir / "FULL.sqi"), index);
}

TEST(SquishBase, TextOf34000CharactersLosesItsNul) {
  ScratchDir dir;
  auto base = MakeSquish(dir);
  base->StartNew();
  // The message length is the header plus exactly 34000, without the closing NUL that shorter
  // texts get.
  base->AddText(std::string(34000, 't'));
  base->PutTo("All");
  ASSERT_EQ(base->SaveNew(), 0);
  const std::string sqd = ReadFile(dir / "NOTICE.sqd");
  EXPECT_EQ(Head(sqd, 256 + 16), 238u + 34000);
  // The index hash of "All" equals that of "all", since the hash folds case.
  EXPECT_EQ(GetU32At(ReadFile(dir / "NOTICE.sqi"), 8), SquishNameHash("all"));
}

TEST(SquishBase, FrameThatCannotBeWrittenStaysOutOfChainAndIndex) {
  ScratchDir dir;
  { ASSERT_EQ(PostNotice(*MakeSquish(dir)), 0); }
  const std::string sqd = ReadFile(dir / "NOTICE.sqd");
  const std::string sqi = ReadFile(dir / "NOTICE.sqi");
  auto open = [&] {
    auto base = MakeMessageArea('s');
    base->AttachPath(dir / "NOTICE");
    EXPECT_EQ(base->OpenBase(), 0);
    return base;
  };
  // Only part of the new frame fits.
  EXPECT_FALSE(
      testing::SucceedsWithFileSizeLimit(sqd.size() + 100, [&] { return static_cast<int>(PostNotice(*open())); }));
  // In a child process limited to the old size plus 100 bytes, the post fails partway through its
  // frame. The header and the existing frame stay unchanged, and the index gets no entry.
  EXPECT_EQ(ReadFile(dir / "NOTICE.sqd").substr(0, sqd.size()), sqd) << "base header and first frame unchanged";
  EXPECT_EQ(ReadFile(dir / "NOTICE.sqi"), sqi);

  Notice second;
  second.to = "Mary Major";
  auto base = open();
  ASSERT_EQ(PostNotice(*base, second), 0);
  const std::string index = ReadFile(dir / "NOTICE.sqi");
  ASSERT_EQ(index.size(), 24u);
  // The next post starts its frame at the old end of file, over the partial bytes, and the first
  // frame's next link points there.
  EXPECT_EQ(GetU32At(index, 12), sqd.size()) << "the second frame goes where the failed one began";
  EXPECT_EQ(GetU32At(ReadFile(dir / "NOTICE.sqd"), 256 + 4), sqd.size()) << "first frame's next";
  base->StepFrom(2);
  ASSERT_EQ(base->ReadHeader(), 0);
  EXPECT_EQ(base->TakeTo(), "Mary Major");
}

TEST(SquishBase, ReadsBackThroughItsOwnOperations) {
  FixedClock clock;
  ScratchDir dir;
  auto base = MakeSquish(dir);
  Notice first;
  first.lines = {
      "\x01"
      "PID: test",
      "Line one", "Line two"};
  // An origin with point 7, which TakeOrig must give back whole.
  first.orig = {2, 250, 101, 7};
  ASSERT_EQ(PostNotice(*base, first), 0);
  Notice second;
  second.to = "Jane Doe";
  ASSERT_EQ(PostNotice(*base, second), 0);
  EXPECT_EQ(base->HighNumber(), 2);
  EXPECT_EQ(base->ActiveCount(), 2);

  base->StepFrom(1);
  ASSERT_TRUE(base->StepValid());
  ASSERT_EQ(base->ReadHeader(), 0);
  EXPECT_EQ(base->TakeMsgNumber(), 1);
  EXPECT_EQ(base->DisplayNumber(), 1);
  EXPECT_EQ(base->TakeFrom(), "Vostrand");
  EXPECT_EQ(base->TakeTo(), "John Smith");
  // Dates read back as mm-dd-yy and times without seconds.
  EXPECT_EQ(base->TakeDate(), "03-05-95");
  EXPECT_EQ(base->TakeTime(), "14:07");
  EXPECT_EQ(base->TakeOrig(), (NetAddress{2, 250, 101, 7}));
  EXPECT_TRUE(base->TestPrivate());
  EXPECT_TRUE(base->TestLocal());
  EXPECT_TRUE(base->TestExport());
  EXPECT_EQ(testing::ReadLines(*base), (std::vector<std::string>{"\x01"
                                                                 "PID: test",
                                                                 "Line one", "Line two"}));

  // The search by addressee ignores case, so the upper-case name finds Jane Doe's message.
  base->FindAddressedFirst("JANE DOE", "");
  ASSERT_TRUE(base->AddressedFound());
  EXPECT_EQ(base->TakeMsgNumber(), 2);
  base->MarkReceived(true);
  base->RewriteHeader();
  // Marking the message received and rewriting its header zeroes the hash in message 2's index
  // entry (bytes 20 to 23), so a later search by name passes over it.
  EXPECT_EQ(GetU32At(ReadFile(dir / "NOTICE.sqi"), 12 + 8), 0u) << "received: hash cleared";
  base->FindAddressedFirst("Jane Doe", "");
  EXPECT_FALSE(base->AddressedFound());

  // After message 1 is deleted, positions shift, and stepping from 0 lands on id 2.
  base->StepFrom(1);
  base->DeleteCurrent();
  EXPECT_EQ(base->ActiveCount(), 1);
  base->StepFrom(0);
  EXPECT_EQ(base->TakeMsgNumber(), 2);

  // Slot 3 is written and slot 8, beyond the file, reads 0. The .sql file is 16 bytes: four 4-byte
  // slots for users 0 to 3.
  base->PutLastRead(3, 2);
  EXPECT_EQ(base->LastReadOf(3), 2);
  EXPECT_EQ(base->LastReadOf(8), 0);
  EXPECT_EQ(std::filesystem::file_size(dir / "NOTICE.sql"), 16u);
}

// A damaged base header whose next number is past the 31-bit range gives
// a wrapped high number, not an overflow.
TEST(SquishBase, NextNumberPastTheSignedRangeGivesAWrappedHighNumber) {
  ScratchDir dir;
  { MakeSquish(dir)->CloseBase(); }
  std::string sqd = ReadFile(dir / "NOTICE.sqd");
  // A next number of 0x80000000 at offset 20 makes HighNumber one less, 0x7FFFFFFF.
  sqd.replace(20, 4, U32(0x80000000u));
  WriteFile(dir / "NOTICE.sqd", sqd);
  auto base = MakeMessageArea('s');
  base->AttachPath(dir / "NOTICE");
  ASSERT_EQ(base->OpenBase(), 0);
  EXPECT_EQ(base->HighNumber(), 0x7FFFFFFF);
}

}  // namespace
}  // namespace vs::poster
