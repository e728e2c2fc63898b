/*
 * Checks the text BuildDoorConfig makes from a setup record and how WriteDoorConfig puts that text
 * on disk. NewRecord gives each test the same starting record. The byte-exact tests pin every
 * keyword, every spacing and every CRLF. The write test shows which hand-edited lines a save
 * carries over, and that a failed write returns false with an error.
 */
#include <gtest/gtest.h>

#include "doorkit/kit_config.h"
#include "records/setup_file.h"
#include "setup/door_config.h"
#include "setup_test_util.h"

namespace vs::setup {
namespace {

// IM, FD and RA are unset before the record is built, so every test starts from the same
// environment and expects output from the same record.
records::SetupRecord NewRecord() {
  ::unsetenv("IM");
  ::unsetenv("FD");
  ::unsetenv("RA");
  records::SetupRecord r = records::NewSetupRecord("C:\\DOOR");
  r.SystemName = "Vostrand Sample BBS";
  r.SysopName = "John Q. Sysop";
  r.SwapDir = "C:\\SWAP\\";
  return r;
}

// The expected text comes from the defaults of NewSetupRecord: DoorDir gains a trailing backslash
// to C:\DOOR\, each day's paging hours are 00:00 00:00, and every line ends in CRLF, the last one
// included.
TEST(DoorConfig, NewRecordByteExact) {
  const std::string expect =
      "SystemName  Vostrand Sample BBS\r\n"
      "SysopName  John Q. Sysop\r\n"
      "DoorDir C:\\DOOR\\\r\n"
      "SwappingDir C:\\SWAP\\\r\n"
      "SundayPagingHours   00:00 00:00\r\n"
      "MondayPagingHours   00:00 00:00\r\n"
      "TuesdayPagingHours   00:00 00:00\r\n"
      "WednesdayPagingHours   00:00 00:00\r\n"
      "ThursdayPagingHours   00:00 00:00\r\n"
      "FridayPagingHours   00:00 00:00\r\n"
      "SaturdayPagingHours   00:00 00:00\r\n"
      "PageDuration 10 \r\n"
      "InactivityTimeout 300\r\n"
      "ChatUserColour  blue on black\r\n"
      "ChatSysopColour  green on black\r\n";
  EXPECT_EQ(BuildDoorConfig(NewRecord()), expect);
}

// Here the separator comes before each line, so with SystemName and DoorDir cleared the text opens
// with CRLF. MaximumDoorTime and LockedBPS appear once set, SwappingDisable stands where
// SwappingDir was, and kNoFossil adds a bare NoFossil line.
TEST(DoorConfig, OptionalLinesByteExact) {
  records::SetupRecord r = NewRecord();
  r.SystemName.clear();
  r.SwapDir.clear();
  r.DoorDir.clear();
  // Zero is not written as zero: the expected text below carries InactivityTimeout 300, while the
  // 120 set later is written as given.
  r.InactivityTimeout = 0;
  r.MaxDoorTime = 45;
  r.LockedBps = "38400";
  r.OptionFlags = records::kNoFossil | records::kNoPaging;
  r.PagingStart[0] = "08:00";
  r.PagingEnd[0] = "22:00";
  r.PageDuration = 7;
  r.ChatUserFg = 15;
  r.ChatUserBg = 7;
  r.ChatSysopFg = 14;
  r.ChatSysopBg = 4;
  const std::string expect =
      "\r\nSysopName  John Q. Sysop"
      "\r\nSwappingDisable  "
      "\r\nSundayPagingHours   08:00 22:00"
      "\r\nMondayPagingHours   00:00 00:00"
      "\r\nTuesdayPagingHours   00:00 00:00"
      "\r\nWednesdayPagingHours   00:00 00:00"
      "\r\nThursdayPagingHours   00:00 00:00"
      "\r\nFridayPagingHours   00:00 00:00"
      "\r\nSaturdayPagingHours   00:00 00:00"
      "\r\nPageDuration 7 "
      "\r\nMaximumDoorTime 45"
      "\r\nLockedBPS  38400"
      "\r\nNoFossil"
      "\r\nInactivityTimeout 300"
      "\r\nChatUserColour  bright white on bright gray"
      "\r\nChatSysopColour  bright yellow on red\r\n";
  EXPECT_EQ(BuildDoorConfig(r), expect);
  r.InactivityTimeout = 120;
  EXPECT_NE(BuildDoorConfig(r).find("\r\nInactivityTimeout 120\r\n"), std::string::npos);
}

// One TempDir holds VOSTRAND.CFG through three saves: over plain text, over a file with a CHARSET
// line, and over a file with the door's own keywords. A second TempDir, where VOSTRAND.CFG is a
// directory, makes the write fail.
TEST(DoorConfig, WriteReplacesFileAndKeepsOldOnFailure) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "VOSTRAND.CFG", "hand edit");
  std::string error;
  ASSERT_TRUE(WriteDoorConfig(dir.path(), NewRecord(), &error)) << error;
  EXPECT_EQ(testing::ReadBytes(dir / "VOSTRAND.CFG"), BuildDoorConfig(NewRecord()));
  // The callers' charset, set by hand, outlives the save.
  testing::WriteBytes(dir / "VOSTRAND.CFG", "SystemName  Old\r\nCHARSET  UTF-8\r\nPageDuration 3");
  ASSERT_TRUE(WriteDoorConfig(dir.path(), NewRecord(), &error)) << error;
  // The kept CHARSET line follows the built text after its final CRLF, while the old SystemName
  // and PageDuration lines are replaced.
  EXPECT_EQ(testing::ReadBytes(dir / "VOSTRAND.CFG"), BuildDoorConfig(NewRecord()) + "CHARSET  UTF-8\r\n");

  // The door's own keywords, set by hand, survive a save; nothing else does.
  const std::string own =
      "\r\nCallerName RealName\r\nFILESBBS MultiLine\r\nBbsTakesCreditBack Yes\r\nAfterDelivery /bin/x \"a b\"";
  // The trailing NoFossil line is not carried over; the record from NewRecord has no kNoFossil, so
  // the built text has no such line either.
  testing::WriteBytes(dir / "VOSTRAND.CFG", "SystemName  Old" + own + "\r\nNoFossil");
  ASSERT_TRUE(WriteDoorConfig(dir.path(), NewRecord(), &error)) << error;
  const std::string saved = testing::ReadBytes(dir / "VOSTRAND.CFG");
  // substr(2) drops the leading CRLF of own, so the kept lines follow the built text directly and
  // gain a closing CRLF.
  EXPECT_EQ(saved, BuildDoorConfig(NewRecord()) + own.substr(2) + "\r\n");
  // A line appended by hand (echo ... >>) stands on its own and is read.
  const doorkit::ConfigResult appended = doorkit::ParseKitConfig(saved + "AnswerRates Hide\n");
  EXPECT_TRUE(appended.warnings.empty());
  EXPECT_FALSE(appended.config.answer_rates);

  testing::TempDir blocked;
  // A directory named VOSTRAND.CFG cannot be replaced as a file, so WriteDoorConfig returns false
  // and fills error.
  std::filesystem::create_directory(blocked / "VOSTRAND.CFG");
  EXPECT_FALSE(WriteDoorConfig(blocked.path(), NewRecord(), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vs::setup
