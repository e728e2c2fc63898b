// The queue rewrite keeps every record: beyond the table, appended by doors
// during the run, and when the rewrite itself fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "platform/clock.h"
#include "records/request_queue.h"
#include "tests/scanner/scan_fixture.h"

namespace vs::testing {
namespace {

using records::kStateDeleted;
using records::kStateReceived;
using records::kStateSent;

// Builds names such as "F005.ZIP" from stem "F" and 5; the 16-byte buffer fits a stem of up to
// eight characters with a three-digit number, and snprintf cuts anything longer.
std::string Numbered(const char* stem, int n) {
  char name[16];
  std::snprintf(name, sizeof name, "%s%03d.ZIP", stem, n);
  return name;
}

// One received record and 150 sent ones; only F005 and F120 arrive. The run delivers F005 but
// leaves F120 in INB, and the rewritten queue must still hold every sent record, F120 among them,
// unchanged.
TEST(QueueRewrite, RecordsBeyondTheTableAreCarriedOver) {
  ScanSite site;
  site.setup.BbsType = records::kBbsOthers;
  std::vector<records::QueuedRequest> queue;
  queue.push_back(Request("DONE.ZIP", "Old", kStateReceived));  // purged, does not count
  for (int i = 0; i < 150; ++i) queue.push_back(Request(Numbered("F", i), "Caller", kStateSent));
  site.WriteDoor(queue, {site.Entry("F005.ZIP", {}), site.Entry("F120.ZIP", {})});
  site.Write("INB/F005.ZIP", "5");
  site.Write("INB/F120.ZIP", "120");  // its request lies beyond the table: not this run
  ASSERT_EQ(site.Scan().exit_code, 0);
  EXPECT_EQ(site.Read("INB/F120.ZIP"), "120");
  std::vector<records::QueuedRequest> expected(queue.begin() + 1, queue.end());
  // With DONE.ZIP purged and F000 at index 0, index 5 is F005.ZIP, the one record this run
  // settles.
  expected[5].State = kStateDeleted;
  EXPECT_EQ(site.Queue(), expected);
}

TEST(QueueRewrite, FailureKeepsTheOldQueueAndSaysWhy) {
  ScanSite site;
  site.setup.BbsType = records::kBbsOthers;
  const std::vector<records::QueuedRequest> queue = {Request("A.ZIP", "Ann", kStateSent)};
  site.WriteDoor(queue, {site.Entry("A.ZIP", {})});
  site.Write("INB/A.ZIP", "a");
  // No file can be made in the door directory, so no replacement either;
  // the run's pending work is there already.
  site.Write("DOOR/PENDING.VSD", "");
  std::string door = site / "DOOR";
  // Setting a directory immutable needs privileges; without them the test is skipped, not failed.
  if (std::system(("chattr +i " + door + " 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "chattr not usable here";
  ProcessResult run = site.Scan();
  // Cleared before any check, whatever the run did, so the directory is writable again for the
  // reads below and what follows the test.
  std::system(("chattr -i " + door).c_str());
  EXPECT_EQ(run.exit_code, 7);
  EXPECT_NE(run.output.find("ERROR: Unable to update C:\\DOOR\\FREQFILE.DAT"), std::string::npos) << run.output;
  EXPECT_NE(site.Read("LOG/VSD001.LOG").find("\xFE **ERROR** Unable to update C:\\DOOR\\FREQFILE.DAT ("),
            std::string::npos);
  // The old queue byte for byte: the failed rewrite left FREQFILE.DAT as it was written.
  EXPECT_EQ(site.Read("DOOR/FREQFILE.DAT"), Encoded(queue));
  EXPECT_EQ(site.Read("posted.txt"), "");  // nobody told of a delivery the queue does not show
  EXPECT_EQ(site.Read("INB/A.ZIP"), "a") << site.Read("LOG/VSD001.LOG");  // back where the next run finds it
}

// The queue is replaced before the notices go out, so a door's append does
// not wait for a slow poster.
TEST(QueueRewrite, DoorAppendsWhileSlowPosterRuns) {
  constexpr int kCallers = 4;
  ScanSite site;
  site.setup.BbsType = records::kBbsOthers;
  site.setup.CostPer100K = 10;
  std::vector<records::QueuedRequest> queue;
  std::vector<records::ListEntry> list;
  std::vector<records::UserAccount> accounts;
  for (int i = 0; i < kCallers; ++i) {
    const std::string caller = "Caller " + std::to_string(i);
    queue.push_back(Request(Numbered("S", i), caller, kStateSent, 20));
    list.push_back(site.Entry(Numbered("S", i), {}));
    records::UserAccount account;
    account.UserName = caller;
    account.Credits = 100;
    account.CommittedCredits = 20;
    accounts.push_back(account);
    site.Write("INB/" + Numbered("S", i), "s");
  }
  site.WriteDoor(queue, list, accounts);
  const std::string marker = site / "posting";
  // The stub now marks that posting began and sleeps a second before the rest of its old script;
  // substr(10) drops the first ten bytes, the length of the new "#!/bin/sh\n" line.
  site.Write("STUB/vsdimprt", "#!/bin/sh\ntouch '" + marker + "'\nsleep 1\n" + site.Read("STUB/vsdimprt").substr(10));

  const std::string queue_path = site / "DOOR/FREQFILE.DAT";
  const records::QueuedRequest late = Request("LATE.ZIP", "Late Door", records::kStateNew);
  // The forked child plays a door: it polls up to 3000 times, 10 ms apart, for the marker, then
  // appends LATE.ZIP while the poster still sleeps. It must get the queue within its 2000 limit,
  // so the scanner must already have replaced the queue before posting.
  pid_t door = fork();
  if (door == 0) {
    for (int i = 0; i < 3000 && access(marker.c_str(), F_OK) != 0; ++i) platform::SleepMs(10);
    // _exit keeps the child from running the exit handlers and stdio flushes it shares with the
    // test process.
    _exit(records::AppendRequests(queue_path, {late}, {}, 2000) == 0 ? 0 : 1);
  }
  ProcessResult run = site.Scan();
  int status = 0;
  waitpid(door, &status, 0);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the door's append timed out";

  // All four delivered, and LATE.ZIP kept after them as it was appended.
  std::vector<records::QueuedRequest> expected = queue;
  for (auto& r : expected) r.State = kStateDeleted;
  expected.push_back(late);
  EXPECT_EQ(site.Queue(), expected);
  const auto charged = Decoded<records::UserAccount>(site.Read("DOOR/VOSTRAND.USR"));
  ASSERT_EQ(charged.size(), static_cast<std::size_t>(kCallers));
  // Each caller paid the record's cost of 20: 100 - 20 = 80.
  for (const auto& account : charged) EXPECT_EQ(account.Credits, 80) << account.UserName;
}

// Eight children append 60 records each, 4 ms apart, while five scans run one after another, each
// delivering one M file and rewriting the queue.
TEST(QueueRewrite, DoorsAppendingDuringScannerRunsLoseNothing) {
  constexpr int kDoors = 8;
  constexpr int kPerDoor = 60;
  constexpr int kScans = 5;
  ScanSite site;
  site.setup.BbsType = records::kBbsOthers;
  std::vector<records::QueuedRequest> queue;
  std::vector<records::ListEntry> list;
  for (int i = 0; i < kScans; ++i) {
    queue.push_back(Request(Numbered("M", i), "Mover", kStateSent));
    list.push_back(site.Entry(Numbered("M", i), {}));
  }
  site.WriteDoor(queue, list);
  const std::string queue_path = site / "DOOR/FREQFILE.DAT";

  std::vector<pid_t> doors;
  for (int d = 0; d < kDoors; ++d) {
    pid_t pid = fork();
    if (pid == 0) {
      int failures = 0;
      for (int n = 0; n < kPerDoor; ++n) {
        // Every door uses the same names D000.ZIP to D059.ZIP, so records are told apart by user
        // and file together.
        auto r = Request(Numbered("D", n), "Door " + std::to_string(d), kStateSent);
        if (records::AppendRequests(queue_path, {r}) != 0) ++failures;
        platform::SleepMs(4);
      }
      _exit(failures == 0 ? 0 : 1);
    }
    doors.push_back(pid);
  }
  for (int i = 0; i < kScans; ++i) {
    site.Write("INB/" + Numbered("M", i), "m");
    EXPECT_EQ(site.Scan().exit_code, 0);
  }
  // Waiting on every child before reading the queue makes sure all 480 appends are finished.
  for (pid_t pid : doors) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::map<std::pair<std::string, std::string>, int> seen;
  for (const auto& r : site.Queue()) {
    if (r.UserName == "Mover") continue;
    EXPECT_EQ(r.State, kStateSent);
    ++seen[{r.UserName, r.FileName}];
  }
  // 8 × 60 = 480 distinct pairs, each counted once: none lost and none duplicated by a rewrite.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kDoors * kPerDoor));
  for (const auto& [key, count] : seen) EXPECT_EQ(count, 1) << key.first << " " << key.second;
  for (int i = 0; i < kScans; ++i) EXPECT_EQ(site.Read("RECV/" + Numbered("M", i)), "m");
}

}  // namespace
}  // namespace vs::testing
