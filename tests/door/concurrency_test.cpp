// Several nodes at once in one door directory: accounts created together,
// requests generated together, queue appended together.
#include <gtest/gtest.h>

#include <cstdlib>

#include <map>
#include <set>

#include "door_fixture.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "records/request_queue.h"

namespace vs::testing {
namespace {

const char* kViewPrompt = "Enter File # to tag, [0] to STOP or [ENTER] to continue> ";

TEST(DoorNodes, EightNodesGeneratingAtOnceLoseNothing) {
  constexpr int kNodes = 8;
  constexpr int kTagsPerNode = 3;
  DoorFixture fixture;
  fixture.setup.CostPer100K = 1;
  fixture.setup.CoSysopSecurity = 20;  // no limits or credit checks for these callers
  fixture.Standard(NumberedEntries(kNodes * kTagsPerNode));
  // Four callers, each on two nodes; none has an account yet.
  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (int node = 1; node <= kNodes; ++node) {
    DropFile drop;
    drop.name = "Caller " + std::to_string((node + 1) / 2);
    drop.node = node;
    const std::string dir = "NODE" + std::to_string(node);
    fixture.WriteFile(dir + "/DOOR32.SYS", "");
    std::filesystem::remove(fixture.Host("DOOR32.SYS"));
    fixture.WriteDoor32(drop);
    std::filesystem::rename(fixture.Host("DOOR32.SYS"), fixture.Host(dir + "/DOOR32.SYS"));
  }
  for (int node = 1; node <= kNodes; ++node)
    doors.push_back(fixture.Start({"-DC:\\", "-SC:\\NODE" + std::to_string(node)}));
  for (auto& door : doors) ToMenu(*door);
  // Each node tags its own three files (record n costs n / 10 units).
  for (int node = 0; node < kNodes; ++node) {
    DoorProcess& door = *doors[node];
    door.Send("v");
    door.Expect(kViewPrompt);
    for (int t = 1; t <= kTagsPerNode; ++t) {
      door.Send(std::to_string(node * kTagsPerNode + t) + "\r");
      door.Expect(kViewPrompt);
    }
    door.Send("0\r");
    AtMenu(door);
  }
  for (auto& door : doors) door->Send("m");
  for (auto& door : doors) door->Expect("All Done");
  for (auto& door : doors) door->Send(" ");
  for (auto& door : doors) AtMenu(*door);
  for (auto& door : doors) door->Send("q");
  for (auto& door : doors) EXPECT_EQ(door->Wait(), 10);

  // Every netmail file whole, each number once, each file requested once.
  std::set<std::string> subjects;
  std::vector<std::string> files = fixture.Netmail();
  EXPECT_EQ(files.size(), static_cast<std::size_t>(kNodes * kTagsPerNode));
  for (const std::string& name : files) {
    const std::string message = fixture.Read("NETMAIL/" + name);
    ASSERT_GT(message.size(), 190u) << name;
    EXPECT_EQ(message.back(), '\0') << name;
    EXPECT_NE(message.find("\x01PID: Vostran 1.00\r"), std::string::npos) << name;
    subjects.insert(platform::GetText(reinterpret_cast<const platform::Byte*>(message.data()) + 72, 72));
  }
  EXPECT_EQ(subjects.size(), static_cast<std::size_t>(kNodes * kTagsPerNode));

  // Every request queued once, for its caller.
  std::map<std::string, std::string> queued;  // file -> caller
  for (const records::QueuedRequest& request : fixture.Queue()) {
    EXPECT_TRUE(queued.emplace(request.FileName, request.UserName).second) << request.FileName;
  }
  EXPECT_EQ(queued.size(), static_cast<std::size_t>(kNodes * kTagsPerNode));

  // One account per caller, each holding both nodes' requests.
  const auto accounts = fixture.Accounts();
  ASSERT_EQ(accounts.size(), static_cast<std::size_t>(kNodes / 2));
  std::map<std::string, std::int32_t> cost_by_caller;
  for (const records::QueuedRequest& request : fixture.Queue()) cost_by_caller[request.UserName] += request.Cost;
  for (const records::UserAccount& account : accounts) {
    SCOPED_TRACE(account.UserName);
    EXPECT_EQ(account.FreqsToday, 2 * kTagsPerNode);
    EXPECT_EQ(account.CommittedCredits, cost_by_caller[account.UserName]);
    EXPECT_EQ(account.Credits, 0);
  }
}

TEST(DoorNodes, TransfersOnTwoNodesOfOneCallerBothCount) {
  DoorFixture fixture;
  fixture.setup.CostPer100K = 5;
  fixture.Standard({});
  fixture.WriteList("TEST", NumberedEntries(1));
  auto first = fixture.Start({"-DC:\\", "-U100"});
  auto second = fixture.Start({"-DC:\\", "-U100"});
  ToMenu(*first);
  ToMenu(*second);
  for (auto* door : {first.get(), second.get()}) {
    door->Send("t");
    door->Expect("Selection > ");
    door->Send("a");
    door->Expect("transfer > ");
    door->Send("30\r");
    door->Expect("press [AnyKey] to continue");
    door->Send(" ");
    door->Expect("Selection > ");
    door->Send("q");
    AtMenu(*door);
  }
  first->Send("q");
  second->Send("q");
  EXPECT_EQ(first->Wait(), 10);
  EXPECT_EQ(second->Wait(), 10);
  ASSERT_EQ(fixture.Accounts().size(), 1u);
  EXPECT_EQ(fixture.Accounts()[0].Credits, 60);
}

}  // namespace
}  // namespace vs::testing

namespace vs::testing {
namespace {

// A batch program holds the queue from reading it to replacing it: the
// door's M waits for it, sends nothing meanwhile, and its records land in
// the new queue.
TEST(DoorNodes, GenerateWaitsForAQueueRewrite) {
  DoorFixture fixture;
  fixture.Standard(NumberedEntries(1));
  records::QueuedRequest old_request;
  old_request.FileName = "OLD.ZIP";
  old_request.UserName = "Someone";
  old_request.State = records::kStateDeleted;
  records::QueuedRequest kept = old_request;
  kept.FileName = "KEPT.ZIP";
  kept.State = records::kStateSent;
  fixture.WriteQueue({old_request, kept});
  auto door = fixture.Start({"-DC:\\"}, {});
  ToMenu(*door);
  door->Send("v");
  door->Expect(kViewPrompt);
  door->Send("1\r");
  door->Expect(kViewPrompt);
  door->Send("0\r");
  AtMenu(*door);

  setenv("VOSTRAND_DRIVES", ("C=" + fixture.path()).c_str(), 1);
  records::QueueRewrite rewrite;
  ASSERT_EQ(rewrite.Begin("C:\\FREQFILE.DAT"), 0);
  std::vector<records::QueuedRequest> table;
  records::QueuedRequest record;
  while (rewrite.ReadNext(record)) table.push_back(record);
  ASSERT_EQ(table.size(), 2u);
  door->Send("m");
  platform::SleepMs(500);
  EXPECT_EQ(fixture.Queue().size(), 2u);  // the door waits
  EXPECT_TRUE(fixture.Netmail().empty());
  ASSERT_TRUE(rewrite.Replace({table[1]}));
  door->Expect("All Done");
  EXPECT_EQ(fixture.Netmail().size(), 1u);
  door->Send(" ");
  AtMenu(*door);
  door->Send("q");
  EXPECT_EQ(door->Wait(), 10);
  const auto queue = fixture.Queue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].FileName, "KEPT.ZIP");
  EXPECT_EQ(queue[1].FileName, "FILE0001.ZIP");
  EXPECT_EQ(queue[1].UserName, "John Caller");
}

}  // namespace
}  // namespace vs::testing
