// The pending work of a batch run: what survives a kill at each step, and
// what a later run makes of it.
#include "journal/pending_work.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "records/accounts.h"
#include "tests/scanner/scan_fixture.h"

namespace vs::journal {
namespace {

using testing::Decoded;
using testing::Encoded;
using testing::TempDir;

// CutJournal(kDoneMarkerSize) removes exactly one trailing done marker of 13 bytes, undoing the
// last MarkDone as if the run had been killed before writing it.
constexpr std::size_t kDoneMarkerSize = 8 + 1 + 4;  // frame, kind, item id

// Returns 0 when stat fails.
std::uint64_t InodeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Work that is never closed, as a killed run leaves it.
PendingWork& Abandoned() { return *new PendingWork; }

// Runs the steps in a child that ends without any clean-up, as a kill would.
void RunAndDie(const std::function<void()>& steps) {
  // The child runs the steps and leaves through _exit, which skips destructors and atexit
  // handlers, so the journal is left as a kill would leave it. A failed ASSERT inside steps only
  // returns from the lambda, and the child still exits with 0.
  const pid_t pid = fork();
  if (pid == 0) {
    steps();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal fails here in the parent.
  ASSERT_TRUE(WIFEXITED(status));
}

// Every test starts with a queue file holding "queue" and one account, Ann Able, with 100 credits
// of which 40 are committed.
class PendingWorkTest : public ::testing::Test {
 protected:
  PendingWorkTest() {
    dir_.Write("FREQFILE.DAT", "queue");
    records::UserAccount account;
    account.UserName = "Ann Able";
    account.Credits = 100;
    account.CommittedCredits = 40;
    dir_.Write("VOSTRAND.USR", Encoded(std::vector<records::UserAccount>{account}));
  }

  // Charge lowers credits and committed credits by the same amount: Charge(25) takes the account
  // from 100/40 to 75/15.
  static PendingItem Charge(std::int32_t amount) {
    PendingItem charge;
    charge.kind = PendingItem::Kind::kAccount;
    charge.user = "Ann Able";
    charge.credits_change = -amount;
    charge.committed_change = -amount;
    return charge;
  }
  // Notice leaves kind at its default value.
  static PendingItem Notice(std::string text) {
    PendingItem notice;
    notice.user = "Ann Able";
    notice.text = std::move(text);
    return notice;
  }

  records::UserAccount Account() const { return Decoded<records::UserAccount>(dir_.Read("VOSTRAND.USR")).at(0); }
  std::string Accounts() const { return dir_ / "VOSTRAND.USR"; }
  std::string Journal() const { return dir_ / "PENDING.VSD"; }
  // Truncates the journal by bytes from its end, imitating a write that was torn part way.
  void CutJournal(std::size_t bytes) const {
    std::filesystem::resize_file(Journal(), std::filesystem::file_size(Journal()) - bytes);
  }

  TempDir dir_;
};

// Inode + 1 cannot be the current queue's inode, so the later Open drops that batch. With no item
// outstanding, Close removes the journal; with the real inode, both items stay and so does the
// file.
TEST_F(PendingWorkTest, BatchCountsOnlyWhenItsQueueReplaceTookPlace) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced);
    RunAndDie([&] {
      PendingWork& work = Abandoned();
      ASSERT_EQ(work.Open(dir_.path()), 0);
      // The inode of the queue as it stands is the inode of a replace done.
      const std::uint64_t inode = replaced ? InodeOf(dir_ / "FREQFILE.DAT") : InodeOf(dir_ / "FREQFILE.DAT") + 1;
      ASSERT_TRUE(work.AddBatch(inode, {Notice("one"), Charge(5)}, nullptr));
    });
    PendingWork later;
    ASSERT_EQ(later.Open(dir_.path()), 0);
    EXPECT_EQ(later.Outstanding().size(), replaced ? 2u : 0u);
    later.Close();
    EXPECT_EQ(std::filesystem::exists(Journal()), replaced);
    // The journal is removed so the next pass starts without it.
    std::filesystem::remove(Journal());
  }
}

// A kill between the steps of one account change: before the record is
// written, after it but before the done marker, and after it when the door
// changed the account before the next run.
TEST_F(PendingWorkTest, AccountChangeSurvivesAKillExactlyOnce) {
  struct Case {
    const char* name;
    bool account_written;
    std::int32_t door_change;
    std::int32_t credits_after;
    AccountOutcome outcome;
  };
  // Each case ends with credits of 75, or 78 when the door added 3, so the charge of 25 is never
  // taken twice.
  const Case cases[] = {
      {"killed before the account was written", false, 0, 75, AccountOutcome::kApplied},
      {"killed before the done marker", true, 0, 75, AccountOutcome::kAlreadyApplied},
      {"door changed the account meanwhile", true, 3, 78, AccountOutcome::kUnclear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = dir_.Read("VOSTRAND.USR");
    RunAndDie([&] {
      PendingWork& work = Abandoned();
      ASSERT_EQ(work.Open(dir_.path()), 0);
      std::vector<std::size_t> ids;
      ASSERT_TRUE(work.AddBatch(InodeOf(dir_ / "FREQFILE.DAT"), {Charge(25)}, &ids));
      work.SettleBatch(true);
      ASSERT_EQ(work.ApplyAccount(ids[0], Accounts()), AccountOutcome::kApplied);
    });
    // Without its done marker, the charge is outstanding again for the later run.
    CutJournal(kDoneMarkerSize);
    // In the first case the pre-charge accounts are put back, so the later ApplyAccount really
    // applies the charge: 100 - 25 = 75.
    if (!c.account_written) dir_.Write("VOSTRAND.USR", before);
    if (c.door_change != 0) {
      const auto door_saves = [&](const records::UserAccount& current) -> std::optional<records::UserAccount> {
        records::UserAccount changed = current;
        // AddWrapped is used to change the credits in the same way a door would.
        changed.Credits = records::AddWrapped(changed.Credits, c.door_change);
        return changed;
      };
      ASSERT_EQ(records::UpdateAccount(Accounts(), "Ann Able", door_saves).error, 0);
    }

    PendingWork later;
    ASSERT_EQ(later.Open(dir_.path()), 0);
    ASSERT_EQ(later.Outstanding().size(), 1u);
    EXPECT_EQ(later.ApplyAccount(later.Outstanding()[0], Accounts()), c.outcome);
    // The item leaves Outstanding whatever the outcome, including kUnclear, which leaves the
    // door's 78 untouched.
    EXPECT_TRUE(later.Outstanding().empty());
    later.Close();
    EXPECT_EQ(Account().Credits, c.credits_after);
    EXPECT_FALSE(std::filesystem::exists(Journal()));
    // The accounts are restored for the next case.
    dir_.Write("VOSTRAND.USR", before);
  }
}

// A door's queued requests count for the day they were sent: added to that
// day's count, never to another day's.
TEST_F(PendingWorkTest, RequestsCountForTheirOwnDay) {
  const auto today = static_cast<std::int16_t>(platform::DayOfYear());
  // Day 0 wraps around to 364 as yesterday.
  const auto yesterday = static_cast<std::int16_t>(today == 0 ? 364 : today - 1);
  struct Case {
    const char* name;
    std::int16_t account_day, account_count, sent_day;
    std::int16_t day_after, count_after;
  };
  const records::UserAccount start = Account();
  // Same day: 2 + 3 = 5. An account last counted yesterday restarts at the 3 sent today. Requests
  // sent yesterday, while the account already counts today, leave today's count at 1.
  for (const Case& c :
       {Case{"same day", today, 2, today, today, 5}, Case{"first requests of the day", yesterday, 2, today, today, 3},
        Case{"completed the day after", today, 1, yesterday, today, 1}}) {
    SCOPED_TRACE(c.name);
    records::UserAccount account = start;
    account.FreqDay = c.account_day;
    account.FreqsToday = c.account_count;
    dir_.Write("VOSTRAND.USR", Encoded(std::vector<records::UserAccount>{account}));
    PendingItem sent = Charge(0);
    // Built from Charge(0), so only committed credits change (+30), together with the request
    // count and the day.
    sent.committed_change = 30;
    sent.freqs_change = 3;
    sent.freq_day = c.sent_day;
    PendingWork work;
    ASSERT_EQ(work.Open(dir_.path()), 0);
    std::vector<std::size_t> ids;
    ASSERT_TRUE(work.AddBatch(InodeOf(dir_ / "FREQFILE.DAT"), {sent}, &ids));
    work.SettleBatch(true);
    EXPECT_EQ(work.ApplyAccount(ids[0], Accounts()), AccountOutcome::kApplied);
    work.Close();
    EXPECT_EQ(Account().FreqDay, c.day_after);
    EXPECT_EQ(Account().FreqsToday, c.count_after);
    EXPECT_EQ(Account().CommittedCredits, 40 + 30);
  }
}

// A registration comes back from the journal whole, entry and password.
TEST_F(PendingWorkTest, RegistrationItemsSurviveTheJournal) {
  PendingItem registration;
  registration.kind = PendingItem::Kind::kRegistration;
  registration.user = "Ann Able";
  registration.entry.FileName = "SAMPLE.ZIP";
  registration.entry.DescLine2 = "second line";
  registration.entry.SizeKb = 42;
  registration.password = "PW12";
  // The batch is added but never settled or applied, so every field must come back from the
  // journal bytes alone on the next Open.
  RunAndDie([&] {
    PendingWork& work = Abandoned();
    ASSERT_EQ(work.Open(dir_.path()), 0);
    ASSERT_TRUE(work.AddBatch(InodeOf(dir_ / "FREQFILE.DAT"), {registration}, nullptr));
  });
  PendingWork later;
  ASSERT_EQ(later.Open(dir_.path()), 0);
  ASSERT_EQ(later.Outstanding().size(), 1u);
  // item() turns an id from Outstanding back into the stored item.
  const PendingItem& read = later.item(later.Outstanding()[0]);
  EXPECT_EQ(read.kind, PendingItem::Kind::kRegistration);
  EXPECT_EQ(read.user, registration.user);
  EXPECT_EQ(read.entry, registration.entry);
  EXPECT_EQ(read.password, registration.password);
}

// The notices and charges after a registration are its file's: while the
// file is not registered (it failed, or the run cannot register) they wait
// with it; another batch's items go on.
TEST_F(PendingWorkTest, NoticesAndChargesWaitForTheirFilesRegistration) {
  // The registration items carry only a file name.
  const auto registration = [](const char* file) {
    PendingItem item;
    item.kind = PendingItem::Kind::kRegistration;
    item.entry.FileName = file;
    return item;
  };
  struct Case {
    const char* name;
    bool can_register;
    std::vector<std::string> posted;
    std::int32_t credits;
    int kept;
  } cases[] = {
      {"A fails, B listed", true, {"B"}, 100 - 2 - 4, 3},
      {"a run without registration", false, {}, 100 - 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PendingWork work;
    ASSERT_EQ(work.Open(dir_.path()), 0);
    std::vector<std::size_t> ids;
    ASSERT_TRUE(work.AddBatch(
        0, {registration("A.ZIP"), Notice("A"), Charge(1), registration("B.ZIP"), Notice("B"), Charge(2)}, &ids));
    work.SettleBatch(true);
    // The second batch stands for a door's work and holds no registration, so its charge does not
    // wait on any file.
    ASSERT_TRUE(work.AddBatch(0, {Charge(4)}, &ids));  // a door's, say
    work.SettleBatch(true);
    std::vector<std::string> posted;
    PendingReports reports;
    reports.post = [&](const PendingItem& item) {
      posted.push_back(item.text);
      return true;
    };
    // Account outcomes are ignored here; the credits are checked directly.
    reports.account = [](const PendingItem&, AccountOutcome) {};
    // When register_file is left unset, the run cannot register files at all.
    if (c.can_register) {
      reports.register_file = [](const PendingItem& item) { return item.entry.FileName == "B.ZIP"; };
    }
    EXPECT_EQ(WorkOff(work, ids, Accounts(), reports), c.kept);
    EXPECT_EQ(posted, c.posted);
    EXPECT_EQ(Account().Credits, c.credits);
    EXPECT_EQ(work.Outstanding().size(), c.can_register ? 3u : 6u);
    work.Close();
    // The journal and the account are reset so the next case starts fresh.
    std::filesystem::remove(Journal());
    records::UserAccount account = Account();
    account.Credits = 100;
    account.CommittedCredits = 40;
    dir_.Write("VOSTRAND.USR", Encoded(std::vector<records::UserAccount>{account}));
  }
}

TEST_F(PendingWorkTest, TornLastEntryIsCutOffAndLaterEntriesCount) {
  RunAndDie([&] {
    PendingWork& work = Abandoned();
    ASSERT_EQ(work.Open(dir_.path()), 0);
    std::vector<std::size_t> ids;
    ASSERT_TRUE(work.AddBatch(InodeOf(dir_ / "FREQFILE.DAT"), {Notice("first"), Notice("second")}, &ids));
    work.SettleBatch(true);
    ASSERT_TRUE(work.MarkDone(ids[0]));
  });
  // The last 3 bytes are part of the done marker of "first", so that marker is torn.
  CutJournal(3);  // the done marker of "first" torn
  {
    // The block ends work's lifetime before last opens the journal. After the torn tail is cut
    // off, both notices are outstanding, and marking "second" done is written after the cut and
    // counts.
    PendingWork work;
    ASSERT_EQ(work.Open(dir_.path()), 0);
    ASSERT_EQ(work.Outstanding().size(), 2u);
    EXPECT_TRUE(work.MarkDone(work.Outstanding()[1]));
  }
  PendingWork last;
  ASSERT_EQ(last.Open(dir_.path()), 0);
  ASSERT_EQ(last.Outstanding().size(), 1u);
  EXPECT_EQ(last.item(last.Outstanding()[0]).text, "first");
}

TEST_F(PendingWorkTest, MovesOfARunThatNeverReplacedItsQueueGoBack) {
  dir_.Write("INB/a.zip", "arrived");
  RunAndDie([&] {
    PendingWork& work = Abandoned();
    ASSERT_EQ(work.Open(dir_.path()), 0);
    // The move is recorded before the rename. With no batch settled against a replaced queue, the
    // later Open moves RECV/A.ZIP back to INB/a.zip.
    ASSERT_TRUE(work.RecordMove(InodeOf(dir_ / "FREQFILE.DAT"), dir_ / "INB/a.zip", dir_ / "RECV/A.ZIP"));
    std::filesystem::create_directories(dir_ / "RECV");
    std::filesystem::rename(dir_ / "INB/a.zip", dir_ / "RECV/A.ZIP");
  });
  PendingWork later;
  ASSERT_EQ(later.Open(dir_.path()), 0);
  EXPECT_EQ(dir_.Read("INB/a.zip"), "arrived");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "RECV/A.ZIP"));
}

}  // namespace
}  // namespace vs::journal
