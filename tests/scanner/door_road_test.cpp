// The whole road with the real door: a caller tags a file and sends the
// request, the file arrives, vsdscan delivers it through the real poster.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/bytes.h"
#include "tests/history/history_db.h"
#include "platform/clock.h"
#include "tests/door/door_fixture.h"
#include "tests/scanner/scan_fixture.h"

namespace vs::testing {
namespace {

// A at the menu: the file tagged by its name, back at the menu.
bool AddByName(DoorProcess& door, const std::string& name) {
  door.Send("A");
  if (!door.Expect("Enter Filename to add > ")) return false;
  door.Send(name + "\r");
  if (!door.Expect("to continue")) return false;
  door.Send(" ");
  AtMenu(door);
  return true;
}

// M, then Q: the requests sent and the call ended.
bool SendRequestsAndLeave(DoorProcess& door) {
  door.Send("M");
  if (!door.Expect("All Done")) return false;
  door.Send(" ");
  AtMenu(door);
  door.Send("Q");
  door.Wait();
  return true;
}

TEST(DoorRoadTest, CallerRequestsFileArrivesAndIsDelivered) {
  DoorFixture site;
  site.setup.BbsType = records::kBbsRemoteAccess;
  site.setup.FileAreaPath = "C:\\FDB\\";
  site.setup.FileArea = 5;
  site.PrepareDelivery();
  site.Standard({Entry("NODELIST.ZIP", 250, "Nodelist of zone 2", "weekly")});
  records::UserAccount caller;
  caller.UserName = "John Caller";
  caller.Credits = 100;
  site.WriteAccounts({caller});
  for (const char* dir : {"FDB/IDX", "FDB/HDR", "FDB/TXT"}) std::filesystem::create_directories(site.Host(dir));

  // The caller adds the file by name, sends the requests and leaves.
  {
    auto door = site.Start();
    ToMenu(*door);
    ASSERT_TRUE(AddByName(*door, "nodelist.zip"));
    ASSERT_TRUE(SendRequestsAndLeave(*door));
  }
  auto queued = site.Queue();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].FileName, "NODELIST.ZIP");
  EXPECT_EQ(queued[0].UserName, "John Caller");
  EXPECT_EQ(queued[0].State, records::kStateSent);
  const std::int32_t cost = queued[0].Cost;
  EXPECT_GT(cost, 0);
  EXPECT_EQ(site.Accounts().at(0).CommittedCredits, cost);
  EXPECT_FALSE(site.Netmail().empty());

  // The mailer brings the file.
  site.WriteFile("INB/NODELIST.ZIP", "PK-arrived");
  std::filesystem::create_symlink(std::string(VS_BIN_DIR) + "/vsdimprt", site.Host("BIN/vsdimprt"));
  ProcessResult scan =
      RunProcess(std::string(VS_BIN_DIR) + "/vsdscan", {},
                 {"VOSTRAND_DRIVES=C=" + site.path(), "Vostr=C:\\", "PATH=" + site.Host("BIN") + ":/usr/bin:/bin"},
                 site.Host("WORK"), site.Host("scan.txt"));
  ASSERT_EQ(scan.exit_code, 0) << scan.output;

  EXPECT_EQ(site.Read("RECV/NODELIST.ZIP"), "PK-arrived");
  EXPECT_FALSE(site.Exists("INB/NODELIST.ZIP"));
  EXPECT_EQ(site.Read("FDB/IDX/fdb5.idx").substr(0, 13), std::string("\x0CNODELIST.ZIP", 13));
  std::string jhr = site.Read("MSG/FREQ.JHR"), jdt = site.Read("MSG/FREQ.JDT");
  EXPECT_EQ(platform::GetU32(reinterpret_cast<const platform::Byte*>(jhr.data()) + 12), 1u);
  EXPECT_NE(jhr.find("John Caller"), std::string::npos);
  EXPECT_NE(jdt.find(" File: NODELIST.ZIP\r Desc: Nodelist of zone 2\r Desc: weekly"), std::string::npos);
  EXPECT_EQ(jdt.find("PASSWORD"), std::string::npos);  // not protected
  auto account = site.Accounts().at(0);
  EXPECT_EQ(account.Credits, 100 - cost);
  EXPECT_EQ(account.CommittedCredits, 0);
  auto done = site.Queue();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].State, records::kStateDeleted);
}

// The history follows the request: the caller deletes one tagged file and
// sends the other (door), the file arrives (vsdscan).
TEST(DoorRoadTest, TheHistoryFollowsTheRequest) {
  DoorFixture site;
  site.PrepareDelivery();
  site.Standard({Entry("KEEP.ZIP", 250, "Kept"), Entry("DROP.ZIP", 150, "Dropped")});
  records::UserAccount caller;
  caller.UserName = "John Caller";
  caller.Credits = 100;
  site.WriteAccounts({caller});
  {
    auto door = site.Start();
    ToMenu(*door);
    for (const char* name : {"keep.zip", "drop.zip"}) ASSERT_TRUE(AddByName(*door, name));
    door->Send("D");
    ASSERT_TRUE(door->Expect("Delete KEEP.ZIP? [y/N] "));
    door->Send("N");
    ASSERT_TRUE(door->Expect("Delete DROP.ZIP? [y/N] "));
    door->Send("Y");
    AtMenu(*door);
    ASSERT_TRUE(SendRequestsAndLeave(*door));
  }
  site.WriteFile("INB/KEEP.ZIP", "PK-arrived");
  std::filesystem::create_symlink(std::string(VS_BIN_DIR) + "/vsdimprt", site.Host("BIN/vsdimprt"));
  ProcessResult scan =
      RunProcess(std::string(VS_BIN_DIR) + "/vsdscan", {},
                 {"VOSTRAND_DRIVES=C=" + site.path(), "Vostr=C:\\", "PATH=" + site.Host("BIN") + ":/usr/bin:/bin"},
                 site.Host("WORK"), site.Host("scan.txt"));
  ASSERT_EQ(scan.exit_code, 0) << scan.output;
  EXPECT_EQ(HistoryEvents(site.Host("VSDHIST.DB")),
            (std::vector<std::string>{
                "deleted|2:250/200|DROP.ZIP|John Caller|10|-|-", "queued|2:250/200|KEEP.ZIP|John Caller|20|-|-",
                "sent|2:250/200|KEEP.ZIP|John Caller|20|-|-", "delivered|2:250/200|KEEP.ZIP|John Caller|20|10|-"}));
}

}  // namespace
}  // namespace vs::testing
