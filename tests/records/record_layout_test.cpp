/*
 * Checks each record's Encode and Decode against Golden images that place every field at a fixed
 * offset, in both directions. Encode must yield the image, and Decode must rebuild the same
 * struct. Further cases pin that reserved bytes decode to nothing and re-encode as zeros. Text
 * that fills its field without a NUL is cut at the field's width on reading and given a NUL on
 * writing.
 */
#include <gtest/gtest.h>

#include "records/freq_system.h"
#include "records/limit_rule.h"
#include "records/list_entry.h"
#include "records/queued_request.h"
#include "records/setup_record.h"
#include "records/user_account.h"
#include "tests/records/golden.h"

namespace vs::records {
namespace {

using testing::Encoded;
using testing::Golden;

TEST(RecordLayout, SetupRecordMatchesOffsets) {
  SetupRecord r;
  r.HudsonPath = "C:\\RA\\MSGBASE\\";
  r.JamBaseName = "C:\\DOOR\\FREQ";
  r.NetmailDir = "C:\\NETMAIL\\";
  r.DoorDir = "C:\\DOOR\\";
  r.SwapDir = "C:\\SWAP\\";
  r.LogFileName = "C:\\DOOR\\VSD%.LOG";
  r.InboundDir = "C:\\INB\\";
  r.SecureInboundDir = "C:\\INB\\SECURE\\";
  r.ReceivedDir = "C:\\FREQ\\";
  r.RescanSemaphore = "C:\\FD\\FDRESCAN.NOW";
  r.FileAreaPath = "C:\\RA\\FILES\\";
  r.RaSemaphoreDir = "C:\\RA\\SEM\\";
  r.OutboundDir = "C:\\OUTBOUND\\";
  r.ReceivedListsDir = "C:\\VOSTRAND\\LISTS\\";
  r.SystemName = "Vostrand \xFE BBS";  // CP437 above 0x7F
  r.SysopName = "John Q. Sysop";
  r.Phone = "(555)555-0100";
  r.SiteAddress = "2:250/123.4";
  r.OptionFlags = kNoFossil | kNoProtect;
  r.MessageBaseType = kBaseSquish;
  r.BbsType = kBbsOthers;
  r.LockedBps = "38400";
  r.MaxFreqsPerDay = 7;
  r.CoSysopSecurity = 65000;
  r.MessageArea = 12;
  r.FileArea = -3;
  for (int d = 0; d < kWeekDays; ++d) {
    r.PagingStart[d] = "0" + std::to_string(d) + ":00";
    r.PagingEnd[d] = "2" + std::to_string(d % 4) + ":30";
  }
  r.PageDuration = 10;
  r.MaxDoorTime = 45;
  r.InactivityTimeout = 300;
  r.KeepDays = 2;
  r.CostPer100K = 70000;
  r.ChatUserFg = 1;
  r.ChatSysopFg = 2;
  r.ChatUserBg = 3;
  r.ChatSysopBg = 4;

  // The setup record is 1018 bytes; its text fields from HudsonPath to ReceivedListsDir sit 42
  // bytes apart.
  Golden g(1018);
  g.Text(0, r.HudsonPath).Text(42, r.JamBaseName).Text(84, r.NetmailDir).Text(126, r.DoorDir);
  g.Text(168, r.SwapDir).Text(210, r.LogFileName).Text(252, r.InboundDir).Text(294, r.SecureInboundDir);
  g.Text(336, r.ReceivedDir).Text(378, r.RescanSemaphore).Text(420, r.FileAreaPath).Text(462, r.RaSemaphoreDir);
  g.Text(504, r.OutboundDir)
      .Text(546, r.ReceivedListsDir)
      .Text(672, r.SystemName)
      .Text(714, r.SysopName)
      .Text(756, r.Phone);
  // The words at 803, 805 and 807 are what OptionFlags, MessageBaseType and BbsType must encode
  // to; LockedBps follows as text at 809.
  g.Text(783, r.SiteAddress).U16(803, 0x0011).U16(805, 4).U16(807, 0x8000).Text(809, "38400");
  // CoSysopSecurity takes four bytes at 818, and FileArea -3 is stored as the two's-complement
  // word 0xFFFD.
  g.U16(816, 7).U32(818, 65000).U16(822, 12).U16(824, 0xFFFD);
  // Each day's paging times are 7 bytes apart, start times from 898 and end times from 947; for
  // day 2, "02:00" lands at 912 and "22:30" at 961.
  for (int d = 0; d < 7; ++d) g.Text(898 + 7 * d, r.PagingStart[d]).Text(947 + 7 * d, r.PagingEnd[d]);
  // Bytes 1004 and 1005 are skipped; CostPer100K 70000 exceeds 16 bits and takes the four bytes at
  // 1006.
  g.U16(996, 10).U16(998, 45).U16(1000, 300).U16(1002, 2).U32(1006, 70000);
  g.U16(1010, 1).U16(1012, 2).U16(1014, 3).U16(1016, 4);

  EXPECT_EQ(Encoded(r), g.bytes());
  EXPECT_EQ(SetupRecord::Decode(g.data()), r);
}

// Bytes 588 to 671, 826 to 897 and 1004 to 1005 belong to no field, so junk there must neither
// appear in the decoded struct nor come back when it is encoded.
TEST(RecordLayout, SetupRecordReservedBytesReadAsNothing) {
  Golden g(1018);
  g.Text(588, "junk in the old reserved area").Text(826, "more").Text(1004, "xx");
  const SetupRecord r = SetupRecord::Decode(g.data());
  EXPECT_TRUE(r.OutboundDir.empty());
  EXPECT_EQ(Encoded(r), std::string(1018, '\0'));
}

TEST(RecordLayout, FreqSystemMatchesOffsets) {
  FreqSystem s;
  s.ListName = "FIDOHUB";
  s.LastListMonth = 11;
  s.LastListDay = 345;
  s.SystemAddress = "2:250/456.7";
  s.SystemName = "Fido Hub";
  s.AllFilesName = "ALLFILES.ZIP";
  s.SystemFlags = kSysHold | SystemDayBit(1) | kSysWeekly;
  s.MinSecurity = 100;
  Golden g(94);
  // FreqSystem is 94 bytes: two 16-bit words at 9 and 11 follow the list name, and MinSecurity
  // takes four bytes at 90.
  g.Text(0, "FIDOHUB").U16(9, 11).U16(11, 345).Text(13, "2:250/456.7").Text(33, "Fido Hub");
  // The three SystemFlags values combine into the single word 0x020A at 88.
  g.Text(75, "ALLFILES.ZIP").U16(88, 0x0002 | 0x0008 | 0x0200).U32(90, 100);
  EXPECT_EQ(Encoded(s), g.bytes());
  EXPECT_EQ(FreqSystem::Decode(g.data()), s);
}

TEST(RecordLayout, QueuedRequestMatchesOffsets) {
  QueuedRequest q;
  q.FileName = "TOOLS204.ZIP";
  q.SystemAddress = "2:250/456";
  q.UserName = std::string(34, 'N');  // longest name: NUL in the last byte
  q.State = kStateSent;
  q.QueuedDay = 360;
  q.Cost = 123456;
  Golden g(76);
  g.Text(0, "TOOLS204.ZIP").Text(13, "2:250/456").Text(33, std::string(34, 'N'));
  g.U16(68, 1).U16(70, 360).U32(72, 123456);
  EXPECT_EQ(Encoded(q), g.bytes());
  // Byte 67 is the last of the 35-byte user-name field that starts at 33, so a 34-character name
  // still ends in a NUL.
  EXPECT_EQ(g.bytes()[67], '\0');
  EXPECT_EQ(QueuedRequest::Decode(g.data()), q);
  EXPECT_EQ(StateTag(kStateReceived), "[REC]");
  // A state with no known tag yields an empty string, not an error.
  EXPECT_EQ(StateTag(9), "");
}

TEST(RecordLayout, UserAccountMatchesOffsets) {
  UserAccount a;
  a.UserName = std::string(35, 'x');  // NUL in the last byte
  a.FreqsToday = 3;
  a.FreqDay = 200;
  a.Deleted = 0;
  a.Credits = -5;
  a.CommittedCredits = 40;
  Golden g(50);
  // The name field spans bytes 0 to 35, and Credits -5 is written as 0xFFFFFFFB.
  g.Text(0, std::string(35, 'x')).U16(36, 3).U16(38, 200).U16(40, 0).U32(42, 0xFFFFFFFB).U32(46, 40);
  EXPECT_EQ(Encoded(a), g.bytes());
  EXPECT_EQ(UserAccount::Decode(g.data()), a);
}

TEST(RecordLayout, LimitRuleMatchesOffsetsAndZeroesReserved) {
  LimitRule l;
  l.SecurityLevel = 20;
  l.CheckFlags = 1;
  l.FlagsA = 0x81;
  l.FlagsB = 0x02;
  l.FlagsC = 0x00;
  l.FlagsD = 0xFF;
  l.MaxFreqs = 9;
  l.CostPer100K = 5;
  Golden g(28);
  // The rule's fields end at byte 18; bytes 18 to 27 are reserved.
  g.U32(0, 20).U16(4, 0).U16(6, 1).U8(8, 0x81).U8(9, 0x02).U8(10, 0).U8(11, 0xFF).U16(12, 9).U32(14, 5);
  EXPECT_EQ(Encoded(l), g.bytes());
  Golden with_junk = g;
  with_junk.Text(18, "reserved!!");
  // Decode ignores the junk in the reserved bytes, and Encode writes those bytes back as zeros.
  EXPECT_EQ(LimitRule::Decode(with_junk.data()), l);
  EXPECT_EQ(Encoded(LimitRule::Decode(with_junk.data())), g.bytes());
}

TEST(RecordLayout, ListEntryMatchesOffsets) {
  ListEntry e;
  e.FileName = "ABCDEFGH.ZIP";  // 12 characters: NUL at offset 12
  e.DescLine1 = std::string(50, 'a');
  e.DescLine2 = "second";
  e.DescLine3 = "Fast Modem driver";
  e.DescLine4 = "";
  e.SizeKb = 1234;
  Golden g(221);
  // Each description line has 51 bytes, at 13, 64, 115 and 166, so a 50-character line keeps its
  // NUL; SizeKb takes the last four bytes at 217.
  g.Text(0, "ABCDEFGH.ZIP").Text(13, std::string(50, 'a')).Text(64, "second").Text(115, "Fast Modem driver");
  g.U32(217, 1234);
  EXPECT_EQ(Encoded(e), g.bytes());
  EXPECT_EQ(g.bytes()[12], '\0');
  EXPECT_EQ(ListEntry::Decode(g.data()), e);
}

// Fields without a NUL are cut at their width; nothing reads past them.
TEST(RecordLayout, UnterminatedTextIsCutAtFieldWidth) {
  Golden g(76);
  g.Text(0, std::string(13, 'F')).Text(13, std::string(20, '1')).Text(33, std::string(35, 'U'));
  const QueuedRequest q = QueuedRequest::Decode(g.data());
  EXPECT_EQ(q.FileName, std::string(13, 'F'));
  EXPECT_EQ(q.SystemAddress, std::string(20, '1'));
  EXPECT_EQ(q.UserName, std::string(35, 'U'));
  // Written back, each keeps its NUL.
  const std::string again = Encoded(q);
  // A 13-character file name is written back with a NUL at byte 12, so only its first 12
  // characters remain; the address and the user name likewise lose their last character.
  EXPECT_EQ(again[12], '\0');
  EXPECT_EQ(again[32], '\0');
  EXPECT_EQ(again[67], '\0');
}

}  // namespace
}  // namespace vs::records
