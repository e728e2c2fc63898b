// PACK's queue packing: expiry, notices, credit release and the rewrite,
// with the clock fixed; and as a process beside doors appending requests.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "maint/pack.h"
#include "journal/pending_work.h"
#include "platform/clock.h"
#include "records/queued_request.h"
#include "records/request_queue.h"
#include "records/user_account.h"
#include "tests/maint/maint_site.h"
#include "tests/text_checks.h"

namespace vs::testing {
namespace {

using records::QueuedRequest;
using records::UserAccount;

// Pins the platform clock for the object's lifetime and restores the real clock on destruction.
// Each test declares it before the site, so it outlives the run.
class FixedClock {
 public:
  explicit FixedClock(std::time_t t) {
    platform::SetClockForTesting([t] { return t; });
  }
  ~FixedClock() { platform::SetClockForTesting({}); }
};

// Sets QueuedDay, the zero-based day of the year the request was queued, which PACK compares with
// today's day of the year.
QueuedRequest Queued(std::string file, std::string user, std::int16_t state, std::int16_t day, std::int32_t cost = 0) {
  QueuedRequest r = Request(std::move(file), std::move(user), state, cost);
  r.QueuedDay = day;
  return r;
}

// Credits and the committed part of them; PACK's release lowers only CommittedCredits and leaves
// Credits as they are.
UserAccount Account(std::string name, std::int32_t credits, std::int32_t committed) {
  UserAccount a;
  a.UserName = std::move(name);
  a.Credits = credits;
  a.CommittedCredits = committed;
  return a;
}

// Short names so the queue tables below line up.
constexpr std::int16_t kNew = records::kStateNew;
constexpr std::int16_t kSen = records::kStateSent;
constexpr std::int16_t kRec = records::kStateReceived;
constexpr std::int16_t kDel = records::kStateDeleted;

// 10 April 2026 is day 99 of the year.
const std::time_t kApril10 = LocalDate(2026, 4, 10);

TEST(Pack, ExpiresPerCallerWithOneNoticeAndOneRelease) {
  FixedClock clock(kApril10);
  MaintSite site;
  site.setup.KeepDays = 0;  // counts as 2
  // Today is day 99 and the keep period is 2 days, so a sent request expires once it is more than
  // 2 days old: A at 3 days goes, B at 2 stays. NEW and REC records stay whatever their age, and
  // DEL records go. That removes A, C, D, E and H: 5 in all, 4 of them old.
  const std::vector<QueuedRequest> queue = {
      Queued("A.ZIP", "John Smith", kSen, 96, 10),  // 3 days: expired
      Queued("B.ZIP", "Mary Jones", kSen, 97, 7),   // 2 days: kept
      Queued("C.ZIP", "Mary Jones", kDel, 99, 5),   // finished: removed
      Queued("D.ZIP", "john smith", kSen, 90, 20),  // same caller, other case
      Queued("E.ZIP", "Mary Jones", kSen, 50, 4),   // expired
      Queued("F.ZIP", "John Smith", kNew, 1, 1),    // never sent: kept
      Queued("G.ZIP", "John Smith", kRec, 1, 1),    // kept
      Queued("H.ZIP", "JOHN SMITH", kSen, 10, 30),  // expired
  };
  site.Write("DOOR/FREQFILE.DAT", Encoded(queue));
  // John's committed 61, less 10 + 20 + 30 for A, D and H, leaves 1. Mary's 11, less E's 4, leaves
  // 7. C's 5 is not released, since C was removed as DEL, not expired.
  site.Write("DOOR/VOSTRAND.USR",
             Encoded(std::vector<UserAccount>{Account("Mary Jones", 100, 11), Account("John Smith", 100, 61)}));
  // An empty executable vsdimprt in WORK. In these runs the poster starts only through
  // run_program, which records the call.
  site.Write("WORK/vsdimprt", "");
  std::filesystem::permissions(site / "WORK/vsdimprt", std::filesystem::perms::owner_all);

  std::string console;
  ASSERT_EQ(site.RunInProcess(maint::PackQueue, &console), 0);

  EXPECT_EQ(Decoded<QueuedRequest>(site.Read("DOOR/FREQFILE.DAT")),
            (std::vector<QueuedRequest>{queue[1], queue[5], queue[6]}));
  // Expired requests are grouped per caller without regard to case, one notice each. D and H join
  // A under the spelling of the first record, John Smith, who comes first because A is the first
  // expired record.
  ASSERT_EQ(site.posted_args.size(), 2u);
  // Spaces in the name become underscores after /T; the last argument is /AJ followed by the
  // setup's JamBaseName.
  EXPECT_EQ(site.posted_args[0], (std::vector<std::string>{"VOSTRAND.TMP", "/TJohn_Smith", "/AJC:\\MSG\\FREQ"}));
  EXPECT_EQ(site.posted_args[1][1], "/TMary_Jones");
  // The notice states the keep period, 2 days, not the time the requests actually waited. It
  // numbers the files in queue order.
  EXPECT_EQ(site.posted_texts[0],
            "\r\n John Smith:\r\n"
            "\r\n Following File(s) requested by you 2 days ago, still have not"
            "\r\n yet received by Test BBS. \r\n"
            "\r\n File #001: A.ZIP"
            "\r\n File #002: D.ZIP"
            "\r\n File #003: H.ZIP"
            "\r\n\r\n We have now deleted your file request. You can generate another"
            "\r\n request for the file(s) if you choose to ... "
            "\r\n\r\n\r\n  Sysop... ");
  EXPECT_TRUE(Has(site.posted_texts[1], "\r\n File #001: E.ZIP\r\n\r\n We have"));
  // The recording poster removes VOSTRAND.TMP on a successful start, as the stub script does, so
  // no notice file is left in WORK.
  EXPECT_FALSE(site.Exists("WORK/VOSTRAND.TMP"));

  // Each caller's release holds only his own costs.
  EXPECT_EQ(Decoded<UserAccount>(site.Read("DOOR/VOSTRAND.USR")),
            (std::vector<UserAccount>{Account("Mary Jones", 100, 7), Account("John Smith", 100, 1)}));

  // 8 read, 5 removed of which 4 are old, and one "Importing Message Completed" line per notice
  // posted.
  EXPECT_TRUE(Has(console,
                  "\n \xFE Reading FREQ queue database\n \xFE 8 FREQs read from database\n"
                  " \xFE Scanning FREQ database for out dated FREQs\n"
                  " \xFE Importing Message Completed\n \xFE Importing Message Completed\n"
                  " \xFE Updating/Packing FREQ list database\n \xFE 5 FREQs removed\n"
                  " \xFE 4 OLD FREQs removed"))
      << console;
  const std::string log = site.Log();
  EXPECT_TRUE(Has(log, "  \xFE Performing FREQ database packing/purging\r\n"));
  EXPECT_TRUE(Has(log, "  \xFE Message posted to John Smith\r\n"));
  EXPECT_TRUE(Has(log, "  \xFE 5 FREQs removed\r\n > "));
  EXPECT_TRUE(Has(log, "  \xFE 4 OLD FREQs removed"));
}

// A request queued late in one year ages across the year end, by the
// length of that year.
TEST(Pack, AgeUsesKeepDaysAcrossTheYearEnd) {
  // Age is today's day minus QueuedDay, plus the length of the previous year when the queued day
  // is later than today's. A request expires when its age exceeds KeepDays, where 0 means 2. On 10
  // April with a keep of 5, day 93 is 6 days old and goes; day 94 is 5 days old and stays.
  struct Case {
    std::time_t today;
    std::int16_t keep_days;
    std::int16_t queued_day;
    bool expired;
  };
  const std::time_t jan2 = LocalDate(2027, 1, 2);         // day 1
  const std::time_t jan20 = LocalDate(2027, 1, 20);       // day 19, after 365 days of 2026
  const std::time_t jan20_leap = LocalDate(2025, 1, 20);  // day 19, after 366 days of 2024
  // Day 0 against day 1 of the same year is 1 day old, so it is kept under the default of 2.
  for (const Case& c : {Case{kApril10, 5, 93, true}, Case{kApril10, 5, 94, false}, Case{jan2, 0, 0, false},
                        Case{jan2, 2, 360, true},                                      // 27 December: 6 days
                        Case{jan2, 0, 364, false},                                     // 31 December: 2 days
                        Case{jan20, 5, 353, true},                                     // 20 December: 31 days
                        Case{jan20, 31, 353, false}, Case{jan20_leap, 31, 353, true},  // 19 December 2024: 32 days
                        Case{jan20_leap, 32, 353, false}}) {
    // Each case gets its own clock and site. No accounts file is written, so only the posting and
    // the queue show the expiry.
    FixedClock clock(c.today);
    MaintSite site;
    site.setup.KeepDays = c.keep_days;
    site.Write("DOOR/FREQFILE.DAT", Encoded(std::vector<QueuedRequest>{Queued("A.ZIP", "Ann", kSen, c.queued_day)}));
    site.Write("WORK/vsdimprt", "");
    std::filesystem::permissions(site / "WORK/vsdimprt", std::filesystem::perms::owner_all);
    ASSERT_EQ(site.RunInProcess(maint::PackQueue), 0);
    EXPECT_EQ(site.posted_args.size(), c.expired ? 1u : 0u) << c.queued_day;
    EXPECT_EQ(Decoded<QueuedRequest>(site.Read("DOOR/FREQFILE.DAT")).size(), c.expired ? 0u : 1u);
  }
}

// The poster start fails with ENOENT, which the log reports as Program Not Found. The run ends
// kExitWorkKept and keeps the undelivered notice in PENDING.VSD. Even so, the request leaves the
// queue and its 9 committed credits are released.
TEST(Pack, AFailedPosterStartStillRemovesAndReleases) {
  FixedClock clock(kApril10);
  MaintSite site;
  site.setup.KeepDays = 2;
  site.poster_fails = true;
  site.Write("DOOR/FREQFILE.DAT", Encoded(std::vector<QueuedRequest>{Queued("A.ZIP", "Ann Lee", kSen, 1, 9)}));
  site.Write("DOOR/VOSTRAND.USR", Encoded(std::vector<UserAccount>{Account("Ann Lee", 50, 9)}));
  site.Write("WORK/vsdimprt", "");
  std::filesystem::permissions(site / "WORK/vsdimprt", std::filesystem::perms::owner_all);
  std::string console;
  ASSERT_EQ(site.RunInProcess(maint::PackQueue, &console), journal::kExitWorkKept);
  EXPECT_TRUE(site.Exists("DOOR/PENDING.VSD"));  // the notice, for the next run
  EXPECT_TRUE(Has(console, "\n \xFE Posting Message Failed"));
  EXPECT_TRUE(Has(site.Log(), "  \xFE ERROR: Run of vsdimprt /TAnn_Lee /AJC:\\MSG\\FREQ\r\n > "));
  EXPECT_TRUE(Has(site.Log(), "  \xFE Program Not Found"));
  EXPECT_TRUE(site.Read("DOOR/FREQFILE.DAT").empty());
  EXPECT_EQ(Decoded<UserAccount>(site.Read("DOOR/VOSTRAND.USR"))[0].CommittedCredits, 0);
  // Nothing of the notice is left in WORK either, although the recording poster removes
  // VOSTRAND.TMP only on a successful start.
  EXPECT_FALSE(site.Exists("WORK/VOSTRAND.TMP"));
}

// No VOSTRAND.USR is written, so the release cannot open it. The log names the path, yet the run
// ends 0 and the expired request is still removed.
TEST(Pack, AnUnopenableAccountFileIsLoggedAndTheQueueStillPacked) {
  FixedClock clock(kApril10);
  MaintSite site;
  site.setup.DoorDir = "C:\\DOOR\\";
  site.Write("DOOR/FREQFILE.DAT", Encoded(std::vector<QueuedRequest>{Queued("A.ZIP", "Ann Lee", kSen, 1, 9)}));
  site.Write("WORK/vsdimprt", "");
  std::filesystem::permissions(site / "WORK/vsdimprt", std::filesystem::perms::owner_all);
  ASSERT_EQ(site.RunInProcess(maint::PackQueue), 0);
  EXPECT_TRUE(Has(site.Log(), "  \xFE ***ERROR*** Unable to open [C:\\DOOR\\VOSTRAND.USR]"));
  EXPECT_TRUE(site.Read("DOOR/FREQFILE.DAT").empty());
}

// A setup without DoorDir keeps its files in the "Vostr" directory; the
// release must find the accounts there, whatever the current directory.
TEST(Pack, AnEmptyDoorDirReleasesInTheStartDirectory) {
  FixedClock clock(kApril10);
  MaintSite site;
  // Both files are written to DOOR, which Vostr=C:\DOOR points at, while the run's working
  // directory is WORK. Committed credits of 0 and no open error show that the accounts were found
  // there.
  site.setup.DoorDir = "";
  site.Write("DOOR/FREQFILE.DAT", Encoded(std::vector<QueuedRequest>{Queued("A.ZIP", "Ann Lee", kSen, 1, 9)}));
  site.Write("DOOR/VOSTRAND.USR", Encoded(std::vector<UserAccount>{Account("Ann Lee", 50, 9)}));
  site.Write("WORK/vsdimprt", "");
  std::filesystem::permissions(site / "WORK/vsdimprt", std::filesystem::perms::owner_all);
  ASSERT_EQ(site.RunInProcess(maint::PackQueue), 0);
  EXPECT_EQ(Decoded<UserAccount>(site.Read("DOOR/VOSTRAND.USR"))[0].CommittedCredits, 0);
  EXPECT_FALSE(Has(site.Log(), "Unable to open"));
}

TEST(Pack, RecordsBeyondTheTableSurvive) {
  FixedClock clock(kApril10);
  MaintSite site;
  std::vector<QueuedRequest> queue;
  queue.push_back(Queued("GONE.ZIP", "Ann", kDel, 1));
  // 650 records, of which the run reads only the first 600 into its table. Index 0 is DEL, 1 to
  // 599 are NEW, and 600 to 649 are DEL.
  for (int i = 1; i < 650; ++i)
    queue.push_back(Queued("F" + std::to_string(i) + ".ZIP", "Ann", i >= 600 ? kDel : kNew, 1));
  site.Write("DOOR/FREQFILE.DAT", Encoded(queue));
  site.Write("WORK/vsdimprt", "");
  std::filesystem::permissions(site / "WORK/vsdimprt", std::filesystem::perms::owner_all);
  std::string console;
  ASSERT_EQ(site.RunInProcess(maint::PackQueue, &console), 0);
  // Only the table's DEL record goes; the 50 records behind the table are
  // not examined in this run and stay as they are, DEL or not.
  const std::vector<QueuedRequest> left = Decoded<QueuedRequest>(site.Read("DOOR/FREQFILE.DAT"));
  // 650 less the one DEL in the table leaves 649, starting at F1 and ending with the untouched DEL
  // record F649.
  ASSERT_EQ(left.size(), 649u);
  EXPECT_EQ(left.front(), queue[1]);
  EXPECT_EQ(left.back(), queue.back());
  EXPECT_TRUE(Has(console, "600 FREQs read from database"));
  EXPECT_TRUE(Has(console, "\n \xFE 1 FREQs removed\n \xFE 0 OLD FREQs removed"));
}

TEST(Pack, AQueueThatCannotBeReplacedIsLeftAsItWas) {
  FixedClock clock(kApril10);
  MaintSite site;
  // In a run that could replace the queue, both records would leave it; the final expectation says
  // A would also bring Ann a notice.
  const std::vector<QueuedRequest> queue = {Queued("A.ZIP", "Ann", kSen, 1, 3), Queued("B.ZIP", "Ann", kDel, 1)};
  site.Write("DOOR/FREQFILE.DAT", Encoded(queue));
  site.Write("WORK/vsdimprt", "");
  std::filesystem::permissions(site / "WORK/vsdimprt", std::filesystem::perms::owner_all);
  // An immutable door directory refuses the replacement (also to root); the
  // run's pending work is there already.
  site.Write("DOOR/PENDING.VSD", "");
  site.WriteSetup();
  // chattr needs privileges and a filesystem that supports the flag; without them the test is
  // skipped.
  if (std::system(("chattr +i " + (site / "DOOR") + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "chattr not usable here";
  std::string console;
  const int exit_code = site.RunInProcess(maint::PackQueue, &console);
  // The flag is cleared before any expectation is checked, so the scratch directory can be removed
  // whatever the result.
  std::system(("chattr -i " + (site / "DOOR")).c_str());
  EXPECT_EQ(exit_code, journal::kExitQueueUnavailable);
  EXPECT_TRUE(Has(console, "ERROR: Unable to update C:\\DOOR\\FREQFILE.DAT (")) << console;
  EXPECT_EQ(Decoded<QueuedRequest>(site.Read("DOOR/FREQFILE.DAT")), queue);
  EXPECT_TRUE(site.posted_args.empty()) << "nobody is told about a request that stays queued";
}

TEST(Pack, EmptyOrMissingQueue) {
  // A missing queue and an empty one both report that nothing is queued and end 0; a missing file
  // is not created.
  for (bool exists : {false, true}) {
    MaintSite site;
    if (exists) site.Write("DOOR/FREQFILE.DAT", "");
    site.Write("WORK/vsdimprt", "");
    std::filesystem::permissions(site / "WORK/vsdimprt", std::filesystem::perms::owner_all);
    std::string console;
    ASSERT_EQ(site.RunInProcess(maint::PackQueue, &console), 0);
    EXPECT_TRUE(Has(console, "\n \xFE No File requested by User in FREQ queue"));
    EXPECT_TRUE(Has(site.Log(), "  \xFE No File requested by User in FREQ queue"));
    EXPECT_EQ(site.Exists("DOOR/FREQFILE.DAT"), exists);
  }
}

// As a process: the command word in any case, the stub poster on the PATH,
// the scheduled requests first, a queue of NEW and REC written back as it
// was.
// Without a systems file no master list is requested, which the exit code
// tells, and the queue is still packed.
TEST(PackProcess, NewAndReceivedRequestsAreKeptAsTheyAre) {
  // Removing SYSTEM.DAT makes the request step fail with 15, the code FREQ uses for it, while
  // packing goes on. With only NEW and REC records, the rewritten file stays identical byte for
  // byte.
  MaintSite site;
  std::filesystem::remove(site / "DOOR/SYSTEM.DAT");
  const std::vector<QueuedRequest> queue = {Queued("A.ZIP", "Ann", kNew, 1), Queued("B.ZIP", "Bob", kRec, 1)};
  site.Write("DOOR/FREQFILE.DAT", Encoded(queue));
  const std::string before = site.Read("DOOR/FREQFILE.DAT");
  ProcessResult r = site.Run({"pack"});
  EXPECT_EQ(r.exit_code, 15) << r.output;
  EXPECT_EQ(site.Read("DOOR/FREQFILE.DAT"), before);
  // The request step runs and fails before the poster search. Its error shows both the setup path
  // and the mapped file path.
  EXPECT_TRUE(Has(r.output,
                  "\n * Generating All File list requests \n * **** ERROR **** Unable to open "
                  "C:\\DOOR\\SYSTEM.DAT (" +
                      site / "DOOR/SYSTEM.DAT)\n"
                             " * Searching for external utility file vsdimprt\n"))
      << r.output;
  EXPECT_TRUE(Has(r.output, "\n * 0 FREQs removed\n * 0 OLD FREQs removed"));
  // No notice was due, so the stub poster never ran and wrote no posted.txt.
  EXPECT_FALSE(site.Exists("posted.txt"));
}

TEST(PackProcess, MissingPosterEndsWithThree) {
  MaintSite site;
  site.Write("DOOR/FREQFILE.DAT", Encoded(std::vector<QueuedRequest>{Queued("A.ZIP", "Ann", kNew, 1)}));
  std::vector<std::string> env = site.Environment();
  // Environment lists PATH third, so replacing that entry drops STUB. The run is started by hand
  // because Run would use the original environment, so the setup is also written by hand.
  env[2] = "PATH=/usr/bin:/bin";
  site.WriteSetup();
  ProcessResult r = RunProcess(site.Program(), {"PACK"}, env, site / "WORK", site / "console.txt");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_TRUE(Has(r.output, "\n * Unable to locate vsdimprt, program terminated\n\n"));
}

// Eight door processes append requests while PACK runs again and again: no
// appended request is lost and none is doubled.
TEST(PackProcess, LosesNoRequestAppendedMeanwhile) {
  MaintSite site;
  // A DEL record for the first PACK to remove, so the final count must be exactly the appended
  // records.
  site.Write("DOOR/FREQFILE.DAT", Encoded(std::vector<QueuedRequest>{Queued("OLD.ZIP", "Ann", kDel, 1)}));
  site.WriteSetup();
  constexpr int kDoors = 8;
  constexpr int kAppends = 40;
  std::vector<pid_t> doors;
  const std::string queue = site / "DOOR/FREQFILE.DAT";
  for (int door = 0; door < kDoors; ++door) {
    // Each child acts as a door appending 40 uniquely named NEW records, 20 ms apart. It leaves
    // through _exit, so no atexit handlers or static destructors of the test run in the child.
    pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0; i < kAppends; ++i) {
        QueuedRequest r = Queued("D" + std::to_string(door) + "_" + std::to_string(i) + ".ZIP", "Caller", kNew, 1);
        if (records::AppendRequests(queue, {r}) != 0) _exit(1);
        usleep(20000);
      }
      _exit(0);
    }
    doors.push_back(pid);
  }
  int packs = 0;
  // waitpid with WNOHANG returns 0 only for a child still running. A reaped child returns its pid
  // once and then fails, so both count as finished.
  auto doors_running = [&] {
    for (pid_t pid : doors)
      if (waitpid(pid, nullptr, WNOHANG) == 0) return true;
    return false;
  };
  // waitpid(WNOHANG) reaps finished doors; keep their exit codes apart.
  while (packs < 3 || doors_running()) {
    // At least three packs, and more as long as any door is still appending.
    ProcessResult r = site.Run({"PACK"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ++packs;
  }
  // Reaps any door the loop did not, so the last PACK sees every append.
  for (pid_t pid : doors) waitpid(pid, nullptr, 0);
  ProcessResult last = site.Run({"PACK"});
  ASSERT_EQ(last.exit_code, 0);

  const std::vector<QueuedRequest> left = Decoded<QueuedRequest>(site.Read("DOOR/FREQFILE.DAT"));
  // 8 doors times 40 appends is 320 records, all distinct by name: nothing lost, nothing doubled,
  // and OLD.ZIP gone.
  EXPECT_EQ(left.size(), static_cast<std::size_t>(kDoors * kAppends));
  std::set<std::string> names;
  for (const QueuedRequest& r : left) names.insert(r.FileName);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kDoors * kAppends));
  EXPECT_EQ(names.count("OLD.ZIP"), 0u);
}

}  // namespace
}  // namespace vs::testing
