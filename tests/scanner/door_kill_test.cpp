// The door killed (SIGKILL, its whole process group) at random moments while
// it sends a caller's requests, each kill followed by vsdscan and PACK:
// every request that left has its queue record, every credit held belongs
// to a queue record, vsdscan writes the requests the door did not live to
// write, so that each record has its request exactly once, and the runs
// after it settle each record once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "tests/door/door_fixture.h"
#include "tests/scanner/scan_fixture.h"

namespace vs::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kCaller = "John Caller";
constexpr const char* kViewPrompt = "Enter File # to tag, [0] to STOP or [ENTER] to continue> ";
constexpr int kMaxTrials = 40;
constexpr auto kTrialTime = std::chrono::seconds(60);
constexpr std::int32_t kCredits = 1000;

// FILE0001.ZIP to FILE0004.ZIP are tagged; another caller has queued
// FILE0004.ZIP already, so the door sends three requests.
// The outbound's request file of 2:250/200, where binkd looks for it.
constexpr const char* kRequestFile = "OUTBOUND/00fa00c8.req";

struct Site {
  DoorFixture door;
  // outbound: requests as .req lines in a BinkleyTerm-style outbound, not
  // as netmail.
  explicit Site(bool outbound = false) {
    door.PrepareDelivery();
    if (outbound) {
      door.setup.OutboundDir = "C:\\OUTBOUND\\";
      std::filesystem::create_directories(door.Host("OUTBOUND"));
    }
    door.Standard(NumberedEntries(4));
    records::UserAccount caller;
    caller.UserName = kCaller;
    caller.Credits = kCredits;
    door.WriteAccounts({caller});
    records::QueuedRequest other;
    other.FileName = "FILE0004.ZIP";
    other.SystemAddress = "2:250/200";
    other.UserName = "Other Caller";
    other.State = records::kStateSent;
    other.QueuedDay = static_cast<std::int16_t>(platform::DayOfYear());
    door.WriteQueue({other});
    std::filesystem::create_symlink(std::string(VS_BIN_DIR) + "/vsdimprt", door.Host("BIN/vsdimprt"));
  }

  // Tags the four files and presses M; returns the door as it works.
  std::unique_ptr<DoorProcess> SendRequests() {
    auto process = door.Start();
    ToMenu(*process);
    process->Send("v");
    process->Expect(kViewPrompt);
    for (int n = 1; n <= 4; ++n) {
      process->Send(std::to_string(n) + "\r");
      process->Expect(kViewPrompt);
    }
    process->Send("0\r");
    AtMenu(*process);
    process->Send("m");
    return process;
  }

  ProcessResult Run(const std::string& program, const std::vector<std::string>& args) const {
    return RunProcess(std::string(VS_BIN_DIR) + "/" + program, args,
                      {"VOSTRAND_DRIVES=C=" + door.path(), "Vostr=C:\\", "PATH=" + door.Host("BIN") + ":/usr/bin:/bin"},
                      door.Host("WORK"), door.Host("console.txt"));
  }

  records::UserAccount Account() const { return door.Accounts().at(0); }

  // The files requested by netmail.
  std::multiset<std::string> Requested() const {
    std::multiset<std::string> files;
    for (const std::string& name : door.Netmail()) {
      const std::string message = door.Read("NETMAIL/" + name);
      if (message.size() > 190)
        files.insert(platform::GetText(reinterpret_cast<const platform::Byte*>(message.data()) + 72, 72));
    }
    return files;
  }

  // The caller's records by file name.
  std::multimap<std::string, records::QueuedRequest> Records() const {
    std::multimap<std::string, records::QueuedRequest> mine;
    for (const records::QueuedRequest& record : door.Queue())
      if (record.UserName == kCaller) mine.emplace(record.FileName, record);
    return mine;
  }

  std::int32_t OpenCost() const {
    std::int32_t sum = 0;
    for (const auto& [name, record] : Records())
      if (record.IsOpen()) sum += record.Cost;
    return sum;
  }

  // Every queue record a month old, so that PACK expires what is open.
  void AgeQueue() const {
    std::vector<records::QueuedRequest> queue = door.Queue();
    for (records::QueuedRequest& record : queue) {
      const int day = record.QueuedDay - 30;
      record.QueuedDay = static_cast<std::int16_t>(day < 0 ? day + 365 : day);
    }
    door.WriteQueue(queue);
  }
};

// How long M takes from the key to its last word, undisturbed.
std::chrono::microseconds GenerateTime() {
  Site site;
  auto door = site.SendRequests();
  const auto start = SteadyClock::now();
  door->Expect("All Done");
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - start);
  door->KillGroup();
  EXPECT_EQ(site.Requested().size(), 3u);
  EXPECT_EQ(site.Records().size(), 4u);
  return took;
}

TEST(DoorKill, NoRequestWithoutRecordNoCreditWithoutRequest) {
  const std::chrono::microseconds generate = GenerateTime();
  std::mt19937 random(std::random_device{}());
  // The requests leave in the first half of M; the account save and the
  // screen take the rest.
  std::uniform_int_distribution<long> moment(0, generate.count() / 2);
  const auto deadline = SteadyClock::now() + kTrialTime;
  int trials = 0;
  std::map<std::string, int> reached;  // how far the killed M got
  for (; trials < kMaxTrials && SteadyClock::now() < deadline; ++trials) {
    const long kill_after_us = moment(random);
    SCOPED_TRACE("killed " + std::to_string(kill_after_us) + " us after M");
    Site site;
    {
      auto door = site.SendRequests();
      std::this_thread::sleep_for(std::chrono::microseconds(kill_after_us));
      door->KillGroup();
    }

    // Right after the kill: each request that left is queued once, and the
    // credit held is all or nothing of what the queue holds (the account
    // change of a killed door is completed by the next batch run).
    const auto records = site.Records();
    const records::UserAccount before = site.Account();
    ++reached[records.empty()                ? "nothing queued"
              : before.CommittedCredits == 0 ? "queued, credit not yet held"
                                             : std::to_string(site.Requested().size()) + " sent"];
    for (const std::string& file : site.Requested()) {
      EXPECT_EQ(records.count(file), 1u) << file << " requested without its queue record";
    }
    EXPECT_TRUE(before.CommittedCredits == 0 || before.CommittedCredits == site.OpenCost())
        << "held " << before.CommittedCredits << " of " << site.OpenCost();

    // The first requested file arrives; vsdscan completes and delivers.
    site.door.WriteFile("INB/FILE0001.ZIP", "arrived");
    const ProcessResult scan = site.Run("vsdscan", {});
    EXPECT_EQ(scan.exit_code, 0) << scan.output;
    EXPECT_FALSE(site.door.Exists("PENDING.VSD"));
    const std::multiset<std::string> requested = site.Requested();
    for (const char* file : {"FILE0001.ZIP", "FILE0002.ZIP", "FILE0003.ZIP"})
      EXPECT_EQ(requested.count(file), records.count(file)) << file << ": requests against queue records";
    EXPECT_EQ(requested.count("FILE0004.ZIP"), 0u) << "another caller's file requested again";
    const bool delivered = records.count("FILE0001.ZIP") == 1;
    EXPECT_EQ(site.door.Exists("INB/FILE0001.ZIP"), !delivered);
    const records::UserAccount scanned = site.Account();
    const std::int32_t charged = delivered ? records.find("FILE0001.ZIP")->second.Cost : 0;
    EXPECT_EQ(scanned.Credits, kCredits - charged);
    EXPECT_EQ(scanned.CommittedCredits, site.OpenCost());
    // Counted against the day's limit once: one per request the door sent.
    std::int16_t sent_records = 0;
    for (const auto& [file, record] : records) sent_records += file != "FILE0004.ZIP";
    EXPECT_EQ(scanned.FreqsToday, sent_records);

    // PACK expires the rest and releases its credit, once.
    site.AgeQueue();
    const ProcessResult pack = site.Run("vsdmaint", {"PACK"});
    EXPECT_EQ(pack.exit_code, 0) << pack.output;
    const records::UserAccount packed = site.Account();
    EXPECT_EQ(packed.Credits, kCredits - charged);
    EXPECT_EQ(packed.CommittedCredits, 0);
    EXPECT_TRUE(site.Records().empty());
    if (HasFailure()) break;
  }
  EXPECT_GE(trials, 10);
  std::string spread;
  for (const auto& [moment, count] : reached) spread += "; " + moment + ": " + std::to_string(count);
  std::cout << trials << " trials" << spread << "\n";
}

// A journal mark: frame, kind, item id.
constexpr std::uintmax_t kMarkSize = 8 + 1 + 4;

bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = SteadyClock::now() + std::chrono::seconds(15);
  while (!done()) {
    if (SteadyClock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Reads what the door writes into the FIFO that stands for the request
// file, from its open to its close.
std::string ReadOneRequest(const std::string& fifo) {
  const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
  std::string text;
  char buffer[256];
  for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  if (fd >= 0) close(fd);
  return text;
}

// Deterministic kill points in the same window: the request file is a FIFO,
// so the door, with a request marked as being written in the journal and
// the node's busy flag taken, stops in its open until the test reads.
// Killed there after 0, 1 and 2 of the three requests have gone through,
// vsdscan writes the rest: each record has its line exactly once, however
// much of it the door wrote.
TEST(DoorKill, KilledWhileWritingARequestEachGoesOutOnce) {
  for (int written = 0; written < 3; ++written) {
    SCOPED_TRACE(std::to_string(written) + " request(s) written before the kill");
    Site site(true);
    const std::string fifo = site.door.Host(kRequestFile);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string lines;
    {
      auto door = site.SendRequests();
      // The door waits in the open of the first request.
      ASSERT_TRUE(WaitFor([&] { return site.door.Exists("OUTBOUND/00fa00c8.bsy"); }));
      const std::uintmax_t journal = std::filesystem::file_size(site.door.Host("PENDING.VSD"));
      for (int n = 1; n <= written; ++n) {
        lines += ReadOneRequest(fifo);
        // Request n marked done, the next one marked as being written.
        ASSERT_TRUE(WaitFor(
            [&] { return std::filesystem::file_size(site.door.Host("PENDING.VSD")) == journal + n * 2 * kMarkSize; }));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      door->KillGroup();
    }
    // The request file as the mailer finds it, and without the busy flag
    // the killed door left (a fresh one would hold vsdscan's write back).
    std::filesystem::remove(fifo);
    site.door.WriteFile(kRequestFile, lines);
    std::filesystem::remove(site.door.Host("OUTBOUND/00fa00c8.bsy"));
    EXPECT_EQ(site.Records().size(), 4u);

    const ProcessResult scan = site.Run("vsdscan", {});
    EXPECT_EQ(scan.exit_code, 0) << scan.output;
    EXPECT_FALSE(site.door.Exists("PENDING.VSD"));
    std::multiset<std::string> requested;
    std::istringstream in(site.door.Read(kRequestFile));
    for (std::string line; std::getline(in, line);) requested.insert(line.substr(0, line.find('\r')));
    EXPECT_EQ(requested, (std::multiset<std::string>{"FILE0001.ZIP", "FILE0002.ZIP", "FILE0003.ZIP"}));
    EXPECT_EQ(site.Account().CommittedCredits, site.OpenCost());
    EXPECT_EQ(site.Account().FreqsToday, 3);
  }
}

}  // namespace
}  // namespace vs::testing
