// vsdscan and vsdmaint PACK on a bad day. Killed with SIGKILL at random
// moments, each kill followed by a clean run: the end state must be the one
// an uninterrupted run leaves (queue and accounts byte for byte, each file
// registered once, the same online messages), and every notice of that run
// must have been posted at least once, none that it does not post. A full door directory and a poster that cannot post:
// a failure code, nothing lost, and the next good run completes the work.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tests/maint/maint_site.h"
#include "tests/platform/small_disk.h"
#include "tests/scanner/scan_fixture.h"

namespace vs::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTrials = 8;
// The frame's start-up pauses this long before the run does anything.
constexpr long kStartUpPauseUs = 200000;

// A poster that keeps each text it posts as a file of its own, written
// whole or not at all, and fails when it finds no text.
constexpr const char* kKeepingPoster =
    "#!/bin/sh\n"
    "[ -n \"$VS_POSTER_FAILS\" ] && exit 5\n"
    "cat VOSTRAND.TMP > \"$VS_POSTED/.part$$\" || exit 3\n"
    "mv \"$VS_POSTED/.part$$\" \"$VS_POSTED/$$-$(date +%s%N)\"\n"
    "rm -f VOSTRAND.TMP\n";

// The state that counts, as read after a run.
struct Outcome {
  std::string queue;
  std::string accounts;
  std::set<std::string> notices;
  std::vector<std::string> registered;  // vsdscan: the file area's index, name by name
  std::set<std::string> online;         // vsdscan: the NODEn.RA files written
  bool pending_left = false;
};

// One door directory per run, laid out by `lay_out`, with the program run
// by `run` (which gets the kill delay, or none).
class Trial {
 public:
  virtual ~Trial() = default;
  virtual void LayOut() = 0;
  virtual std::string Root() const = 0;
  virtual std::string Program() const = 0;
  virtual std::vector<std::string> Arguments() const = 0;
  virtual std::vector<std::string> Environment() const = 0;

  std::vector<std::string> Env() const {
    std::vector<std::string> env = Environment();
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    return env;
  }
  std::vector<std::string> extra_env;

  // Runs the program; with a delay, kills its whole process group then.
  int Run(std::chrono::microseconds kill_after = std::chrono::microseconds(-1)) const {
    const pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      if (chdir((Root() + "/WORK").c_str()) != 0) _exit(126);
      const int out = open((Root() + "/console.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(out, 1);
      dup2(out, 2);
      ExecWithEnvironment(Program(), Arguments(), Env());
    }
    setpgid(pid, pid);
    int status = 0;
    if (kill_after.count() >= 0) {
      const auto deadline = Clock::now() + kill_after;
      while (Clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      kill(-pid, SIGKILL);
    }
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  Outcome Read() const {
    Outcome outcome;
    outcome.queue = ReadFile("DOOR/FREQFILE.DAT");
    outcome.accounts = ReadFile("DOOR/VOSTRAND.USR");
    for (const auto& entry : std::filesystem::directory_iterator(Root() + "/POSTED")) {
      if (entry.path().filename().string()[0] != '.')
        outcome.notices.insert(ReadFile("POSTED/" + entry.path().filename().string()));
    }
    outcome.pending_left = std::filesystem::exists(Root() + "/DOOR/PENDING.VSD");
    const std::string index = ReadFile("FDB/IDX/fdb5.idx");
    for (std::size_t at = 0; at + 41 <= index.size(); at += 41)
      outcome.registered.push_back(index.substr(at + 1, static_cast<unsigned char>(index[at])));
    std::error_code ec;
    // A killed replace's temporary goes with a later replace, a minute on.
    for (const auto& entry : std::filesystem::directory_iterator(Root() + "/RASEM", ec))
      if (entry.path().filename().string()[0] != '.') outcome.online.insert(entry.path().filename().string());
    return outcome;
  }
  std::set<std::string> Inbound() const {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Root() + "/INB", ec))
      if (entry.is_regular_file()) names.insert(entry.path().filename());
    return names;
  }

 protected:
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Root() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void InstallPoster() const {
    std::filesystem::create_directories(Root() + "/POSTED");
    std::ofstream(Root() + "/STUB/vsdimprt") << kKeepingPoster;
    std::filesystem::permissions(Root() + "/STUB/vsdimprt", std::filesystem::perms::owner_all);
  }
};

constexpr const char* kCallers[] = {"Ann Able", "Bob Baker", "Cy Cole", "Di Dunn", "Ed Egan", "Flo Fay"};

records::UserAccount Account(const std::string& name) {
  records::UserAccount account;
  account.UserName = name;
  account.Credits = 1000;
  account.CommittedCredits = 500;
  return account;
}

// PACK: every caller has two expired requests among fresh and finished ones.
class PackTrial : public Trial {
 public:
  void LayOut() override {
    InstallPoster();
    const auto today = static_cast<std::int16_t>(platform::DayOfYear());
    std::vector<records::QueuedRequest> queue;
    std::vector<records::UserAccount> accounts;
    int n = 0;
    for (const char* caller : kCallers) {
      for (int cost : {7, 30}) {
        records::QueuedRequest old = Request("OLD" + std::to_string(++n) + ".ZIP", caller, records::kStateSent, cost);
        old.QueuedDay = static_cast<std::int16_t>(today - 20);
        queue.push_back(old);
      }
      records::QueuedRequest fresh = Request("NEW" + std::to_string(n) + ".ZIP", caller, records::kStateSent, 3);
      fresh.QueuedDay = today;
      queue.push_back(fresh);
      queue.push_back(Request("DONE" + std::to_string(n) + ".ZIP", caller, records::kStateDeleted, 3));
      accounts.push_back(Account(caller));
    }
    site_.Write("DOOR/FREQFILE.DAT", Encoded(queue));
    site_.Write("DOOR/VOSTRAND.USR", Encoded(accounts));
    site_.WriteSetup();
  }
  std::string Root() const override { return site_ / ""; }
  std::string Program() const override { return site_.Program(); }
  std::vector<std::string> Arguments() const override { return {"PACK"}; }
  std::vector<std::string> Environment() const override {
    std::vector<std::string> env = site_.Environment();
    env.push_back("VS_POSTED=" + (site_ / "POSTED"));
    return env;
  }

 private:
  MaintSite site_;
};

// vsdscan: six arrived files, each asked for by one caller who pays for it
// and by the next caller, who is told too.
class ScanTrial : public Trial {
 public:
  void LayOut() override {
    InstallPoster();
    site_.setup.CostPer100K = 1;
    site_.setup.OptionFlags = records::kNoProtect;  // no random passwords in the notices
    std::vector<records::QueuedRequest> queue;
    std::vector<records::ListEntry> list;
    std::vector<records::UserAccount> accounts;
    for (int i = 0; i < 6; ++i) {
      const std::string file = "FILE" + std::to_string(i) + ".ZIP";
      queue.push_back(Request(file, kCallers[i], records::kStateSent, 10 + i));
      queue.push_back(Request(file, kCallers[(i + 1) % 6], records::kStateSent, 10 + i));
      list.push_back(site_.Entry(file, {"File number " + std::to_string(i)}));
      accounts.push_back(Account(kCallers[i]));
      site_.Write("INB/" + file, "archive " + std::to_string(i));
    }
    queue.push_back(Request("NOTHERE.ZIP", "Ann Able", records::kStateSent, 5));
    site_.WriteDoor(queue, list, accounts);
    // Two callers are online, on nodes 2 and 5.
    std::string useron;
    for (const auto& [name, node] : {std::pair<std::string, int>{kCallers[1], 2}, {kCallers[4], 5}}) {
      std::string record(214, '\0');
      record[0] = static_cast<char>(name.size());
      record.replace(1, name.size(), name);
      record[72] = static_cast<char>(node);
      useron += record;
    }
    site_.Write("RA/USERON.BBS", useron);
  }
  std::string Root() const override { return site_ / ""; }
  // Alone in a directory, so that the stub poster is the one it finds.
  std::string Program() const override {
    const std::string lone = site_ / "LONE/vsdscan";
    std::error_code ec;
    std::filesystem::create_directories(site_ / "LONE", ec);
    if (!std::filesystem::exists(lone))
      std::filesystem::create_hard_link(std::string(VS_BIN_DIR) + "/vsdscan", lone, ec);
    if (ec) std::filesystem::copy_file(std::string(VS_BIN_DIR) + "/vsdscan", lone, ec);
    return lone;
  }
  std::vector<std::string> Arguments() const override { return {}; }
  std::vector<std::string> Environment() const override {
    return {"VOSTRAND_DRIVES=C=" + (site_ / ""), "Vostr=C:\\DOOR", "PATH=" + (site_ / "STUB") + ":/usr/bin:/bin",
            "VS_POSTED=" + (site_ / "POSTED"),   "RA=C:\\RA",      "LANG=C"};
  }

 private:
  ScanSite site_;
};

struct ProgramCase {
  const char* name;
  std::function<std::unique_ptr<Trial>()> make;
  friend void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }
};

class BadDay : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(BadDay, LaterRunCompletesWhatTheKilledRunDecided) {
  std::unique_ptr<Trial> reference = GetParam().make();
  reference->LayOut();
  const auto started = Clock::now();
  ASSERT_EQ(reference->Run(), 0);
  const auto duration = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  const Outcome expected = reference->Read();
  ASSERT_FALSE(expected.notices.empty());
  if (GetParam().name == std::string("vsdscan")) {
    ASSERT_EQ(expected.registered.size(), 6u);
    ASSERT_EQ(expected.online, (std::set<std::string>{"NODE2.RA", "NODE5.RA"}));
  }
  ASSERT_FALSE(expected.pending_left);

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(std::min(kStartUpPauseUs, duration.count() / 2), duration.count());
  for (int trial = 0; trial < kTrials; ++trial) {
    std::unique_ptr<Trial> run = GetParam().make();
    run->LayOut();
    const std::chrono::microseconds kill_after(moment(random));
    run->Run(kill_after);
    const int clean = run->Run();
    SCOPED_TRACE(::testing::Message() << GetParam().name << " trial " << trial << ", killed after "
                                      << kill_after.count() << " us, seed " << seed);
    EXPECT_EQ(clean, 0);
    const Outcome outcome = run->Read();
    EXPECT_EQ(outcome.queue, expected.queue);
    EXPECT_EQ(outcome.accounts, expected.accounts);
    EXPECT_EQ(outcome.notices, expected.notices);
    EXPECT_EQ(outcome.registered, expected.registered);
    EXPECT_EQ(outcome.online, expected.online);
    EXPECT_FALSE(outcome.pending_left);
  }
}

TEST_P(BadDay, FullDoorDirectoryChangesNothingAndSaysSo) {
  std::unique_ptr<Trial> run = GetParam().make();
  SmallDisk disk(run->Root() + "/DOOR", 256);
  if (!disk.available()) GTEST_SKIP() << SmallDisk::SkipReason();
  run->LayOut();
  const Outcome before = run->Read();
  const std::set<std::string> inbound = run->Inbound();
  disk.Fill();
  EXPECT_EQ(run->Run(), 7);
  const Outcome after = run->Read();
  EXPECT_EQ(after.queue, before.queue);
  EXPECT_EQ(after.accounts, before.accounts);
  EXPECT_TRUE(after.notices.empty());
  EXPECT_EQ(run->Inbound(), inbound);
}

TEST_P(BadDay, NoticeThePosterCannotPostWaitsForTheNextRun) {
  std::unique_ptr<Trial> reference = GetParam().make();
  reference->LayOut();
  ASSERT_EQ(reference->Run(), 0);
  const Outcome expected = reference->Read();

  std::unique_ptr<Trial> run = GetParam().make();
  run->LayOut();
  run->extra_env = {"VS_POSTER_FAILS=1"};
  EXPECT_EQ(run->Run(), 8);
  Outcome outcome = run->Read();
  EXPECT_EQ(outcome.queue, expected.queue);
  EXPECT_EQ(outcome.accounts, expected.accounts);  // charged and released already, once
  EXPECT_TRUE(outcome.notices.empty());
  EXPECT_TRUE(outcome.pending_left);
  EXPECT_EQ(run->Run(), 8);  // still failing: still kept

  run->extra_env.clear();
  EXPECT_EQ(run->Run(), 0);
  outcome = run->Read();
  EXPECT_EQ(outcome.accounts, expected.accounts);
  EXPECT_EQ(outcome.notices, expected.notices);
  EXPECT_FALSE(outcome.pending_left);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, BadDay,
    ::testing::Values(ProgramCase{"PACK", [] { return std::unique_ptr<Trial>(new PackTrial); }},
                      ProgramCase{"vsdscan", [] { return std::unique_ptr<Trial>(new ScanTrial); }}),
    [](const auto& info) { return std::string(info.param.name == std::string("PACK") ? "Pack" : "Scan"); });

}  // namespace
}  // namespace vs::testing
