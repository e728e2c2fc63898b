// The door killed (SIGKILL, its whole process group) at random moments while
// it sends a caller's requests, each kill followed by vsdscan and PACK:
// every request that left has its queue record, every credit held belongs
// to a queue record, vsdscan writes the requests the door did not live to
// write, so that each record has its request exactly once, and the runs
// after it settle each record once.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <filesystem>
#include <map>
#include <random>
#include <set>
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
struct Site {
  DoorFixture door;
  Site() {
    door.PrepareDelivery();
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

}  // namespace
}  // namespace vs::testing
