#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos_error.h"
#include "records/accounts.h"
#include "records/record_file.h"
#include "tests/platform/temp_dir.h"
#include "tests/records/golden.h"

namespace vs::records {
namespace {

UserAccount Account(const std::string& name, std::int32_t credits = 0, std::int32_t committed = 0) {
  UserAccount a;
  a.UserName = name;
  a.FreqsToday = 4;
  a.FreqDay = 99;
  a.Credits = credits;
  a.CommittedCredits = committed;
  return a;
}

class AccountsTest : public ::testing::Test {
 protected:
  std::string path() const { return dir_ / "VOSTRAND.USR"; }
  void WriteAccounts(const std::vector<UserAccount>& accounts) { dir_.Write("VOSTRAND.USR", EncodeRecords(accounts)); }
  UserAccount At(std::int64_t index) {
    const std::string bytes = dir_.Read("VOSTRAND.USR");
    return UserAccount::Decode(reinterpret_cast<const unsigned char*>(bytes.data()) + index * 50);
  }
  // A charge or release as the pending-work journal makes it.
  AdjustResult Adjust(const std::string& file, const std::string& name, std::int32_t credits, std::int32_t committed) {
    return UpdateAccount(file, name, [&](const UserAccount& current) -> std::optional<UserAccount> {
      UserAccount changed = current;
      changed.Credits = AddWrapped(changed.Credits, credits);
      changed.CommittedCredits = AddWrapped(changed.CommittedCredits, committed);
      return changed;
    });
  }
  testing::TempDir dir_;
};

TEST_F(AccountsTest, FirstCallCreatesFreshAccountAtTheEnd) {
  WriteAccounts({Account("Ann", 10, 7), Account("Bob", 20, 9)});
  const AccountLookup found = FindOrCreateAccount(path(), "Carl", 150);
  ASSERT_TRUE(found.ok);
  EXPECT_TRUE(found.created);
  EXPECT_EQ(found.index, 2);
  UserAccount fresh;
  fresh.UserName = "Carl";
  fresh.FreqDay = 150;
  EXPECT_EQ(found.account, fresh);  // CommittedCredits 0 although Bob's was 9
  EXPECT_EQ(At(2), fresh);
  EXPECT_EQ(dir_.Read("VOSTRAND.USR").size(), 150u);
}

TEST_F(AccountsTest, ExactNameAndDayRollOver) {
  WriteAccounts({Account("Ann Caller", 10, 7)});
  // Same day: values as stored.
  AccountLookup same = FindOrCreateAccount(path(), "Ann Caller", 99);
  ASSERT_TRUE(same.ok);
  EXPECT_FALSE(same.created);
  EXPECT_EQ(same.account.FreqsToday, 4);
  // Later day: count reset in memory, file unchanged until a save.
  AccountLookup later = FindOrCreateAccount(path(), "Ann Caller", 100);
  EXPECT_EQ(later.index, 0);
  EXPECT_EQ(later.account.FreqsToday, 0);
  EXPECT_EQ(later.account.FreqDay, 100);
  EXPECT_EQ(later.account.Credits, 10);
  EXPECT_EQ(later.account.CommittedCredits, 7);
  EXPECT_EQ(At(0).FreqDay, 99);
  // A BBS knows one caller by one name whatever its case (Synchronet's
  // DORINFO1.DEF writes it in capitals): the same account, under its stored
  // name; an exact match still comes first.
  AccountLookup capitals = FindOrCreateAccount(path(), "ANN CALLER", 100);
  EXPECT_FALSE(capitals.created);
  EXPECT_EQ(capitals.index, 0);
  EXPECT_EQ(capitals.account.UserName, "Ann Caller");
  WriteAccounts({Account("ANN CALLER"), Account("Ann Caller", 10, 7)});
  EXPECT_EQ(FindOrCreateAccount(path(), "Ann Caller", 100).index, 1);
  EXPECT_EQ(FindOrCreateAccount(path(), "ann caller", 100).index, 0);
}

TEST_F(AccountsTest, LongNamesFindTheirOwnAccountAgain) {
  const std::string name35(35, 'n');
  AccountLookup a = FindOrCreateAccount(path(), name35, 1);
  ASSERT_TRUE(a.created);
  EXPECT_EQ(dir_.Read("VOSTRAND.USR")[35], '\0');
  const std::string name40 = std::string(35, 'm') + "tail!";
  ASSERT_TRUE(FindOrCreateAccount(path(), name40, 1).created);
  AccountLookup again = FindOrCreateAccount(path(), name40, 1);
  EXPECT_FALSE(again.created);
  EXPECT_EQ(again.index, 1);
}

TEST_F(AccountsTest, FullFileCreatesNothing) {
  std::vector<UserAccount> many(kMaxDoorAccounts, Account("Someone"));
  WriteAccounts(many);
  const AccountLookup full = FindOrCreateAccount(path(), "Newcomer", 1);
  EXPECT_FALSE(full.ok);
  EXPECT_TRUE(full.full);
  EXPECT_EQ(dir_.Read("VOSTRAND.USR").size(), 50u * kMaxDoorAccounts);
  EXPECT_TRUE(FindOrCreateAccount(path(), "Someone", 1).ok);
}

TEST_F(AccountsTest, SaveWritesInPlaceAndFollowsAMovedAccount) {
  WriteAccounts({Account("Ann"), Account("Bob")});
  std::int64_t index = 1;
  UserAccount bob = Account("Bob", 55, 5);
  ASSERT_EQ(SaveAccount(path(), bob, index), SaveAccountResult::kSaved);
  EXPECT_EQ(At(1), bob);
  // The sysop packed Ann away: Bob now lives at 0.
  WriteAccounts({Account("Bob", 55, 5)});
  bob.Credits = 60;
  ASSERT_EQ(SaveAccount(path(), bob, index), SaveAccountResult::kSaved);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(At(0), bob);
  EXPECT_EQ(dir_.Read("VOSTRAND.USR").size(), 50u);
  // Deleted altogether: nothing is written.
  WriteAccounts({Account("Ann")});
  EXPECT_EQ(SaveAccount(path(), bob, index), SaveAccountResult::kCannotWrite);
  EXPECT_EQ(At(0), Account("Ann"));
  EXPECT_EQ(SaveAccount(dir_ / "MISSING.USR", bob, index), SaveAccountResult::kCannotOpen);
}

TEST_F(AccountsTest, UpdateChargesAndReleases) {
  WriteAccounts({Account("Ann", 100, 30), Account("Bob", 5, 5), Account("Ann", 1, 1)});
  AdjustResult charged = Adjust(path(), "Ann", -10, -10);  // scanner: a file arrived
  EXPECT_EQ(charged.error, 0);
  EXPECT_TRUE(charged.found);
  EXPECT_EQ(At(0).Credits, 90);
  EXPECT_EQ(At(0).CommittedCredits, 20);
  EXPECT_EQ(At(2), Account("Ann", 1, 1));           // only the first match
  ASSERT_TRUE(Adjust(path(), "Bob", 0, -5).found);  // maintenance: expiry
  EXPECT_EQ(At(1).Credits, 5);
  EXPECT_EQ(At(1).CommittedCredits, 0);

  const std::string before = dir_.Read("VOSTRAND.USR");
  AdjustResult nobody = Adjust(path(), "Zed", -1, -1);
  EXPECT_EQ(nobody.error, 0);
  EXPECT_FALSE(nobody.found);
  EXPECT_EQ(dir_.Read("VOSTRAND.USR"), before);
  const AdjustResult declined = UpdateAccount(path(), "Ann", [](const UserAccount&) { return std::nullopt; });
  EXPECT_TRUE(declined.found);
  EXPECT_EQ(dir_.Read("VOSTRAND.USR"), before);
  EXPECT_EQ(Adjust(dir_ / "MISSING.USR", "Ann", 1, 1).error, platform::kDosFileNotFound);
}

// A 35-character caller name is cut to 34 in the queue; the charge for it
// must still reach that caller's account, and only when the cut name is
// not shared.
TEST_F(AccountsTest, UpdateFindsAnAccountByTheQueuesCutName) {
  const std::string name35(35, 'N');
  const std::string queued = name35.substr(0, 34);
  WriteAccounts({Account("Ann", 1, 1), Account(name35, 100, 30)});
  ASSERT_TRUE(Adjust(path(), queued, -10, -10).found);
  EXPECT_EQ(At(1), Account(name35, 90, 20));

  WriteAccounts({Account(queued + "A", 5, 5), Account(queued + "B", 5, 5)});
  const std::string before = dir_.Read("VOSTRAND.USR");
  EXPECT_FALSE(Adjust(path(), queued, -1, -1).found);  // which of the two: unknown
  EXPECT_EQ(dir_.Read("VOSTRAND.USR"), before);

  WriteAccounts({Account(queued + "A", 5, 5), Account(queued, 7, 7)});
  ASSERT_TRUE(Adjust(path(), queued, -1, -1).found);  // an exact name comes first
  EXPECT_EQ(At(1), Account(queued, 6, 6));
  EXPECT_FALSE(Adjust(path(), queued.substr(0, 33), -1, -1).found);
}

// Two nodes creating accounts at the same moment: each record number must
// name that node's own account when it saves.
TEST_F(AccountsTest, ConcurrentCreationKeepsRecordNumbersTrue) {
  constexpr int kNodes = 8;
  std::vector<pid_t> nodes;
  for (int n = 0; n < kNodes; ++n) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string name = "Caller " + std::to_string(n);
      AccountLookup found = FindOrCreateAccount(path(), name, 1);
      if (!found.ok || !found.created) _exit(1);
      found.account.Credits = 100 + n;
      if (SaveAccount(path(), found.account, found.index) != SaveAccountResult::kSaved) _exit(2);
      _exit(0);
    }
    nodes.push_back(pid);
  }
  for (pid_t pid : nodes) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_EQ(dir_.Read("VOSTRAND.USR").size(), 50u * kNodes);
  for (int i = 0; i < kNodes; ++i) {
    const UserAccount a = At(i);
    EXPECT_EQ(a.Credits, 100 + std::stoi(a.UserName.substr(7))) << a.UserName;
  }
}

}  // namespace
}  // namespace vs::records
