/*
 * Tests for loading, creating, saving and seeding the 1018-byte setup record. The fixture clears
 * IM, FD and RA, so seeding from a mailer or from RA happens only where a test sets one. Each test
 * gets its own TempDir. Loads come in two kinds: the door load accepts a short file and leaves the
 * rest zero, while the batch load demands the whole record. SetupFile's OpenOrCreate then Save
 * hold one file whose size never changes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

using namespace std::string_view_literals;

#include "records/setup_file.h"
#include "tests/platform/temp_dir.h"
#include "tests/records/golden.h"

namespace vs::records {
namespace {

// Clears the mailer and RA variables for one test, restoring them after.
class SetupFileTest : public ::testing::Test {
 protected:
  // Values that existed before the test are saved before being unset, so TearDown can put them
  // back.
  void SetUp() override {
    for (const char* name : {"IM", "FD", "RA"}) {
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
      unsetenv(name);
    }
  }
  // Unsetting first removes any variable a test set that was absent before; only then are the
  // saved values restored.
  void TearDown() override {
    for (const char* name : {"IM", "FD", "RA"}) unsetenv(name);
    for (auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  // The encoded record is a byte string, so tests cut it with substr to make short files.
  std::string Record(const SetupRecord& r) { return testing::Encoded(r); }

  testing::TempDir dir_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

// The file is written in lower case and opened in upper case, so the door loader must find it
// whatever the case.
TEST_F(SetupFileTest, DoorLoadsShortFileWithZerosAndFailsOnlyWhenMissing) {
  SetupRecord r;
  EXPECT_EQ(LoadSetupForDoor(dir_ / "VSDSETUP.CFG", r), SetupLoad::kCannotOpen);
  SetupRecord written;
  written.NetmailDir = "C:\\NETMAIL\\";
  written.KeepDays = 9;
  // 300 bytes hold NetmailDir but not KeepDays, which reads as 0 rather than the 9 that was
  // written.
  dir_.Write("vsdsetup.cfg", Record(written).substr(0, 300));
  ASSERT_EQ(LoadSetupForDoor(dir_ / "VSDSETUP.CFG", r), SetupLoad::kLoaded);
  EXPECT_EQ(r.NetmailDir, "C:\\NETMAIL\\");
  EXPECT_EQ(r.KeepDays, 0);  // beyond the short file
}

// 1017 bytes, one short of the record, is enough for the door load but gives kShortRead here.
TEST_F(SetupFileTest, BatchNeedsTheWholeRecord) {
  SetupRecord r;
  EXPECT_EQ(LoadSetupForBatch(dir_.path(), r), SetupLoad::kCannotOpen);
  SetupRecord written;
  written.KeepDays = 5;
  dir_.Write("VSDSETUP.CFG", Record(written).substr(0, 1017));
  EXPECT_EQ(LoadSetupForBatch(dir_.path(), r), SetupLoad::kShortRead);
  dir_.Write("VSDSETUP.CFG", Record(written));
  // The tests append file names straight to dir_.path(), so it ends in a separator; dropping that
  // separator checks that the batch load adds one.
  ASSERT_EQ(LoadSetupForBatch(dir_.path().substr(0, dir_.path().size() - 1), r), SetupLoad::kLoaded);
  EXPECT_EQ(r.KeepDays, 5);
}

TEST_F(SetupFileTest, BatchDoorDirectory) {
  SetupRecord r;
  // An empty DoorDir falls back to the given directory with a backslash appended; a DoorDir that
  // is set wins.
  EXPECT_EQ(BatchDoorDirectory(r, "C:\\DOOR"), "C:\\DOOR\\");
  r.DoorDir = "D:\\VSD\\";
  EXPECT_EQ(BatchDoorDirectory(r, "C:\\DOOR"), "D:\\VSD\\");
}

// Only RA is set, so no mailer seeds the record and every mailer-derived field stays empty.
TEST_F(SetupFileTest, NewRecordWithoutMailerHoldsNoSampleData) {
  setenv("RA", "C:\\RA", 1);
  SetupFile file;
  SetupRecord r;
  bool created = false;
  ASSERT_EQ(file.OpenOrCreate(dir_.path(), r, created), 0);
  EXPECT_TRUE(created);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "VSDSETUP.CFG"), 1018u);
  for (const std::string* empty : {&r.NetmailDir, &r.SwapDir, &r.InboundDir, &r.SecureInboundDir, &r.FileAreaPath,
                                   &r.SystemName, &r.SysopName, &r.Phone, &r.SiteAddress}) {
    EXPECT_EQ(*empty, "");
  }
  EXPECT_EQ(r.MaxFreqsPerDay, kDefaultMaxFreqs);
  EXPECT_EQ(r.HudsonPath, "");
  EXPECT_EQ(r.RescanSemaphore, "");
  EXPECT_EQ(r.ReceivedDir, "");
  EXPECT_EQ(r.DoorDir, dir_.path());
  // The "%" in the log name is stored as it stands.
  EXPECT_EQ(r.LogFileName, dir_.path() + "VSD%.LOG");
  EXPECT_EQ(r.JamBaseName, dir_.path() + "FREQ");
  // The RA directory gets a trailing backslash.
  EXPECT_EQ(r.RaSemaphoreDir, "C:\\RA\\");
  // Each start and each end is "00:00"; joined they give the compared string.
  for (int d = 0; d < kWeekDays; ++d) EXPECT_EQ(r.PagingStart[d] + r.PagingEnd[d], "00:0000:00");
  EXPECT_EQ(r.PageDuration, 10);
  EXPECT_EQ(r.InactivityTimeout, 300);
  EXPECT_EQ(r.KeepDays, 2);
  EXPECT_EQ(r.ChatUserFg, 1);
  EXPECT_EQ(r.ChatSysopFg, 2);
  EXPECT_EQ(r.BbsType, kBbsRemoteAccess);
  EXPECT_EQ(r.MessageBaseType, kBaseHudson);
  EXPECT_EQ(r.OptionFlags, 0);

  // A second start loads what the first created.
  SetupFile again;
  SetupRecord loaded;
  ASSERT_EQ(again.OpenOrCreate(dir_.path(), loaded, created), 0);
  EXPECT_FALSE(created);
  EXPECT_EQ(loaded, r);

  // Saves replace the whole record; a save that cannot be written says so.
  loaded.SystemName = "Saved Twice BBS";
  // Two saves in a row still leave 1018 bytes, so each save overwrites the record and never
  // appends to it.
  ASSERT_EQ(again.Save(loaded), 0);
  loaded.KeepDays = 9;
  ASSERT_EQ(again.Save(loaded), 0);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "VSDSETUP.CFG"), 1018u);
  SetupRecord third;
  ASSERT_EQ(SetupFile().OpenOrCreate(dir_.path(), third, created), 0);
  EXPECT_EQ(third, loaded);
  // With the directory gone, Save must report failure with a nonzero result.
  std::filesystem::remove_all(dir_.path());
  EXPECT_NE(again.Save(loaded), 0);
}

TEST_F(SetupFileTest, SeedsFromFrontDoorSetup) {
  // The expectations below tie each text offset to the record field it seeds.
  testing::Golden fd(14699);
  fd.Text(8311, "C:\\FD\\MSG\\").Text(9477, "C:\\FD\\NETMAIL\\").Text(9548, "C:\\FD\\SWAP\\");
  fd.Text(9619, "C:\\FD\\SEM").Text(9690, "C:\\FD\\SECURE\\").Text(9761, "C:\\FD\\IN\\");
  fd.Text(10069, "Jane Sysop").Text(11287, "Fido Site").Text(11377, "(555)555-0199");
  // The four unsigned 16-bit values give the address "2:250/123.0", in that order.
  fd.U16(9976, 2).U16(9978, 250).U16(9980, 123).U16(9982, 0);
  dir_.Write("fd/setup.fd", fd.bytes());
  setenv("FD", (dir_ / "fd").c_str(), 1);

  const SetupRecord r = NewSetupRecord("C:\\DOOR");
  EXPECT_EQ(r.HudsonPath, "C:\\FD\\MSG\\");
  EXPECT_EQ(r.NetmailDir, "C:\\FD\\NETMAIL\\");
  EXPECT_EQ(r.SwapDir, "C:\\FD\\SWAP\\");
  // A semaphore directory without a backslash gets one before the mailer's rescan file name.
  EXPECT_EQ(r.RescanSemaphore, "C:\\FD\\SEM\\FDRESCAN.NOW");
  EXPECT_EQ(r.SecureInboundDir, "C:\\FD\\SECURE\\");
  EXPECT_EQ(r.InboundDir, "C:\\FD\\IN\\");
  EXPECT_EQ(r.SysopName, "Jane Sysop");
  EXPECT_EQ(r.SystemName, "Fido Site");
  EXPECT_EQ(r.Phone, "(555)555-0199");
  EXPECT_EQ(r.SiteAddress, "2:250/123.0");
  EXPECT_EQ(r.DoorDir, "C:\\DOOR\\");
  EXPECT_EQ(r.ReceivedDir, "");
}

TEST_F(SetupFileTest, MailerSeedingEdges) {
  // Semaphore directory with its own backslash: still exactly one.
  SetupRecord r;
  // A 9700-byte buffer ends before the system name and the address numbers, so those read as empty
  // and as zeros.
  testing::Golden buffer(9700);
  buffer.Text(9619, "C:\\SEM\\");
  SeedFromMailer(buffer.bytes(), "IMRESCAN.NOW", r);
  EXPECT_EQ(r.RescanSemaphore, "C:\\SEM\\IMRESCAN.NOW");
  // Fields beyond a short configuration read as empty; long ones are cut.
  EXPECT_EQ(r.SystemName, "");
  EXPECT_EQ(r.SiteAddress, "0:0/0.0");
  testing::Golden full(14699);
  // The 40-character phone is cut to 25. The 35-character semaphore directory is cut to 29 before
  // the backslash and file name are added.
  full.Text(11377, std::string(40, '9')).Text(9619, std::string(35, 'S'));
  // 40000 and 0xFFFF print as unsigned numbers, not as negatives.
  full.U16(9976, 40000).U16(9982, 0xFFFF);  // FidoNet numbers are unsigned
  SeedFromMailer(full.bytes(), "FDRESCAN.NOW", r);
  EXPECT_EQ(r.Phone, std::string(25, '9'));
  EXPECT_EQ(r.SiteAddress, "40000:0/0.65535");
  EXPECT_EQ(r.RescanSemaphore, std::string(29, 'S') + "\\FDRESCAN.NOW");
}

TEST_F(SetupFileTest, ImWinsOverFdAndMissingConfigFallsBack) {
  setenv("IM", (dir_ / "im").c_str(), 1);
  setenv("FD", (dir_ / "fd").c_str(), 1);
  // IM is set but holds no FD.SYS, and FD holds nothing either, so no mailer field is seeded.
  EXPECT_EQ(NewSetupRecord("C:\\DOOR").NetmailDir, "");  // no FD.SYS there
  testing::Golden im(14699);
  im.Text(9477, "C:\\IM\\NETMAIL\\").Text(9619, "C:\\IM");
  dir_.Write("im/FD.SYS", im.bytes());
  const SetupRecord r = NewSetupRecord("C:\\DOOR");
  EXPECT_EQ(r.NetmailDir, "C:\\IM\\NETMAIL\\");
  EXPECT_EQ(r.RescanSemaphore, "C:\\IM\\IMRESCAN.NOW");
}

TEST_F(SetupFileTest, LoadingClearsBadLockedBpsAndSavingKeepsExactSize) {
  testing::Golden image(1018);
  image.Text(809, "19200");
  dir_.Write("VSDSETUP.CFG", image.bytes());
  SetupFile good;
  SetupRecord r;
  bool created = true;
  ASSERT_EQ(good.OpenOrCreate(dir_.path(), r, created), 0);
  EXPECT_FALSE(created);
  EXPECT_EQ(r.LockedBps, "19200");

  // A NUL followed by more characters makes the stored speed invalid, so loading clears LockedBps.
  image.Text(809, "96\0\0\0x"sv);
  image.Text(826, "trailing");
  // Bytes past the record are ignored on load, and Save cuts the file back to exactly 1018.
  dir_.Write("VSDSETUP.CFG", image.bytes() + "extra bytes after the record");
  SetupFile bad;
  ASSERT_EQ(bad.OpenOrCreate(dir_.path(), r, created), 0);
  EXPECT_EQ(r.LockedBps, "");
  r.InactivityTimeout = 0;
  ASSERT_EQ(bad.Save(r), 0);
  const std::string saved = dir_.Read("VSDSETUP.CFG");
  ASSERT_EQ(saved.size(), 1018u);
  EXPECT_EQ(saved, testing::Encoded(r));
  // A zero timeout survives the round trip instead of being replaced by the 300 default.
  EXPECT_EQ(SetupRecord::Decode(reinterpret_cast<const unsigned char*>(saved.data())).InactivityTimeout, 0);
}

}  // namespace
}  // namespace vs::records
