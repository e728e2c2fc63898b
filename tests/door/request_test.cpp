// The request list: cost, daily limit, credit, the full list, D and U.
#include <gtest/gtest.h>

#include "door/tagging.h"
#include "door_fixture.h"
#include "platform/clock.h"
#include "tests/text_checks.h"

namespace vs::testing {
namespace {

// FileCost counts whole hundreds of KB with a floor of one unit, then multiplies by the per-100K
// price: 99 and 150 KB are one unit (10), 250 KB is two (20), and 1000 KB at 3 is ten units (30).
// A price of 0 makes every size free.
TEST(DoorTryTag, CostIsOneUnitPerWhole100KbAtLeastOne) {
  const struct {
    std::int32_t kb, per_100k, cost;
  } cases[] = {{0, 10, 10},
               {99, 10, 10},
               {150, 10, 10},
               {250, 10, 20},
               {1000, 3, 30},
               {250, 0, 0},
               // A listing's size at the top of the field: the cost stays the
               // highest there is, never wraps to a negative (crediting) one.
               {INT32_MAX, 1000, INT32_MAX},
               {INT32_MAX, INT32_MAX, INT32_MAX}};
  // Streaming the size names the failing row, since several rows share a price.
  for (const auto& c : cases) EXPECT_EQ(door::FileCost(c.kb, c.per_100k), c.cost) << c.kb;
}

// The single system gives each tag a system address to copy, which the first test checks on the
// second entry.
door::DoorState StateWith(std::int16_t limit, std::int32_t cost, std::int32_t credits) {
  door::DoorState state;
  state.SystemTable.push_back(System("TEST", "2:250/200", "Test"));
  state.DailyLimit = limit;
  state.CostPer100K = cost;
  state.caller.account.Credits = credits;
  return state;
}

TEST(DoorTryTag, LimitCreditFullListAndSysopAccess) {
  using door::TagOutcome;
  // Limit 5 with 3 sent today and two tagged: refused; nothing changes.
  door::DoorState state = StateWith(5, 0, 0);
  // Three already sent against a limit of 5 leaves room for two tags; the third would make six.
  state.caller.account.FreqsToday = 3;
  EXPECT_EQ(door::TryTag(state, Entry("A.ZIP", 1)).outcome, TagOutcome::kAdded);
  EXPECT_EQ(door::TryTag(state, Entry("B.ZIP", 1)).outcome, TagOutcome::kAdded);
  EXPECT_EQ(door::TryTag(state, Entry("C.ZIP", 1)).outcome, TagOutcome::kLimitReached);
  EXPECT_EQ(state.RequestList.size(), 2u);
  EXPECT_EQ(state.RequestList[1].SystemAddress, "2:250/200");

  // Cost 10 per 100 KB and 25 credits: 150 KB commits 10, 250 KB needs 20.
  state = StateWith(50, 10, 25);
  EXPECT_EQ(door::TryTag(state, Entry("A.ZIP", 150)).outcome, TagOutcome::kAdded);
  EXPECT_EQ(state.caller.account.CommittedCredits, 10);
  // Available is credits less committed (25 − 10 = 15), and 250 KB needs two units of 10, so 20 >
  // 15 is refused.
  const door::TagResult refused = door::TryTag(state, Entry("B.ZIP", 250));
  EXPECT_EQ(refused.outcome, TagOutcome::kNotEnoughCredit);
  EXPECT_EQ(refused.available, 15);
  EXPECT_EQ(refused.required, 20);
  // A refused tag commits nothing.
  EXPECT_EQ(state.caller.account.CommittedCredits, 10);

  // Sysop access passes limit and credit, but costs are still committed.
  state = StateWith(1, 10, 0);
  state.SysopAccess = true;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(door::TryTag(state, Entry("F.ZIP", 250)).outcome, TagOutcome::kAdded);
  // One hundred tags of 250 KB, each two units of 10, commit 100 × 20 = 2000.
  EXPECT_EQ(state.caller.account.CommittedCredits, 2000);
  // The 101st entry has no room, whatever the states of the others.
  state.RequestList[0].State = door::kTagDeleted;
  EXPECT_EQ(door::TryTag(state, Entry("G.ZIP", 1)).outcome, TagOutcome::kListFull);
  EXPECT_EQ(state.RequestList.size(), 100u);
  EXPECT_EQ(state.TaggedCount, 100);
}

// FreqDay is set to today so FreqsToday counts as today's sends; an account from an earlier day
// starts the call at SENT 0.
records::UserAccount Account(const std::string& name, std::int16_t sent, std::int32_t credits, std::int32_t committed) {
  records::UserAccount account;
  account.UserName = name;
  account.FreqsToday = sent;
  account.FreqDay = static_cast<std::int16_t>(platform::DayOfYear());
  account.Credits = credits;
  account.CommittedCredits = committed;
  return account;
}

const char* kViewPrompt = "Enter File # to tag, [0] to STOP or [ENTER] to continue> ";

// TagByNumber suits only tags that succeed, because a refused tag stops at a key pause before the
// prompt returns.
void TagByNumber(DoorProcess& door, const std::string& number) {
  door.Send(number + "\r");
  door.Expect(kViewPrompt);
}

TEST(DoorRequests, DailyLimitDeleteAndUndelete) {
  DoorFixture fixture;
  fixture.setup.MaxFreqsPerDay = 5;
  fixture.Standard(NumberedEntries(5));
  fixture.WriteAccounts({Account("John Caller", 3, 0, 0)});
  auto door = fixture.Start();
  ToMenu(*door);
  door->Send("v");
  door->Expect(kViewPrompt);
  TagByNumber(*door, "1");
  TagByNumber(*door, "2");
  // Three sent plus two tagged reaches 5, so the third number is refused.
  door->Send("3\r");
  door->Expect("\n\r ERROR: Reached allowed Daily FREQ limit of 5\n\r        press [AnyKey] to continue");
  door->Send(" ");
  door->Expect(kViewPrompt);
  door->Send("0\r");
  AtMenu(*door);
  // A refuses before asking for a name.
  door->Send("a");
  door->Expect("\n\r ERROR: Reached allowed Daily FREQ limit of 5\n\r        press [AnyKey] to continue");
  door->Send(" ");
  AtMenu(*door);
  // D: delete the first, then a tag is accepted again; U of it is refused.
  door->Send("d");
  door->Expect("\n\r  Delete FILE0001.ZIP? [y/N] ");
  // D walks the tagged entries in tag order and asks about each one.
  door->Send("y");
  door->Expect(" ... Deleted\n\r  Delete FILE0002.ZIP? [y/N] ");
  door->Send("n");
  AtMenu(*door);
  door->Send("v");
  door->Expect(kViewPrompt);
  // Deleting FILE0001 gave back one place in the day's count (3 sent + 1 tagged), so FILE0003 fits
  // and brings the total back to 5.
  TagByNumber(*door, "3");
  door->Send("0\r");
  AtMenu(*door);
  // Undeleting FILE0001 would make six, so it is refused.
  door->Send("u");
  door->Expect("\n\r Undelete FILE0001.ZIP? [y/N] ");
  door->Send("y");
  door->Expect(
      "\n\r ERROR: Undelete Failed, reached allowed Daily FREQ limit of 5\n\r        press [AnyKey] to continue");
  door->Send(" ");
  AtMenu(*door);
  // rfind reads the latest menu's counter, which still shows FILE0002 and FILE0003.
  EXPECT_TRUE(Has(door->output().substr(door->output().rfind("TAGGED:")), "TAGGED: 2 "));
  door->Send("q");
  // With entries tagged, q asks a further question before leaving; b ends the door with code 10.
  door->Expect("Your choice? > ");
  door->Send("b");
  EXPECT_EQ(door->Wait(), 10);
  EXPECT_TRUE(Has(fixture.Log(), "Performing FREQ deletion"));
  EXPECT_TRUE(Has(fixture.Log(), "Performing Undelete FREQ"));
}

TEST(DoorRequests, CreditRefusalAndDeleteYesNoYes) {
  DoorFixture fixture;
  fixture.setup.CostPer100K = 10;
  // The four sizes cost 10, 20, 10 and 10 at 10 per 100 KB, and the caller has 40 credits.
  fixture.Standard({Entry("A150.ZIP", 150), Entry("B250.ZIP", 250), Entry("C0.ZIP", 0), Entry("D50.ZIP", 50)});
  fixture.WriteAccounts({Account("John Caller", 0, 40, 0)});
  auto door = fixture.Start();
  ToMenu(*door);
  door->Send("v");
  door->Expect(kViewPrompt);
  TagByNumber(*door, "1");  // 10
  TagByNumber(*door, "3");  // 10: 0 KB is one unit
  TagByNumber(*door, "4");  // 10
  door->Send("2\r");        // 20 more than the 10 left
  door->Expect(
      "\n\r ERROR: Not Enough Credit for FREQ -> 10 Available 20 required\n\r        press [AnyKey] to continue");
  door->Send(" ");
  door->Expect(kViewPrompt);
  door->Send("0\r");
  AtMenu(*door);
  door->Send("d");
  // The answers go in tag order (A150, C0, D50), so yes, no, yes deletes A150 and D50.
  for (const char* answer : {"y", "n", "y"}) {
    door->Expect("? [y/N] ");
    door->Send(answer);
  }
  AtMenu(*door);
  // Deleting A150 and D50 releases 20 credits, leaving only C0's 10 committed.
  const std::string screen = door->output().substr(door->output().rfind("Delete A150.ZIP"));
  EXPECT_TRUE(
      Has(screen,
          "Delete A150.ZIP? [y/N]  ... Deleted\n\r  Delete C0.ZIP? [y/N] \n\r  Delete D50.ZIP? [y/N]  ... Deleted"));
  EXPECT_TRUE(Has(screen, "TAGGED: 1 "));
  // Released credits make room again: B250 (20) fits beside C0 (10).
  door->Send("v");
  door->Expect(kViewPrompt);
  door->Send("2\r");
  door->Expect(" ... Added");
  door->Expect(kViewPrompt);
  door->Send("0\r");
  AtMenu(*door);
  // 30 of 40 committed: undeleting both (20 more) is not held to the credit.
  door->Send("u");
  for (int i = 0; i < 2; ++i) {
    door->Expect("? [y/N] ");
    door->Send("y");
    door->Expect(" ... Undeleted");
  }
  AtMenu(*door);
  // The count of 4 is C0, B250 and the two undeleted entries.
  EXPECT_TRUE(Has(door->output().substr(door->output().rfind("TAGGED:")), "TAGGED: 4 "));
  door->Send("q");
  door->Expect("Your choice? > ");
  door->Send("b");
  EXPECT_EQ(door->Wait(), 10);
  // Nothing was queued: the file holds no commitment of this call.
  EXPECT_EQ(fixture.Accounts()[0], Account("John Caller", 0, 40, 0));
}

TEST(DoorRequests, FullListRefusesTheHundredFirstTag) {
  DoorFixture fixture;
  // A caller above that level reaches the list's own cap of 100 before any daily limit.
  fixture.setup.CoSysopSecurity = 20;  // no daily limit for this caller
  fixture.Standard(NumberedEntries(101));
  auto door = fixture.Start();
  ToMenu(*door);
  door->Send("v");
  door->Expect(kViewPrompt);
  // The 100 tags go through the same prompt one by one, each with no error pause.
  for (int n = 1; n <= 100; ++n) TagByNumber(*door, std::to_string(n));
  door->Send("101\r");
  door->Expect(
      "\n\r ERROR: FREQ list is full, no more than 100 files in one call\n\r        press [AnyKey] to continue");
  door->Send(" ");
  door->Expect(kViewPrompt);
  door->Send("0\r");
  AtMenu(*door);
  // The refused 101st tag leaves the count at exactly 100.
  EXPECT_TRUE(Has(door->output().substr(door->output().rfind("TAGGED:")), "TAGGED: 100 "));
  door->Send("q");
  door->Expect("Your choice? > ");
  door->Send("b");
  EXPECT_EQ(door->Wait(), 10);
}

TEST(DoorRequests, DeleteAndUndeleteWithNothingToDo) {
  DoorFixture fixture;
  fixture.Standard(NumberedEntries(1));
  auto door = fixture.Start();
  ToMenu(*door);
  // With an empty list, D and U give the same error, and neither asks anything.
  for (const char* key : {"d", "u"}) {
    door->Send(key);
    door->Expect("\n\r ERROR:  No File Flagged\n\r         Please [Anykey] to continue");
    door->Send(" ");
    AtMenu(*door);
  }
  door->Send("v");
  door->Expect(kViewPrompt);
  TagByNumber(*door, "1");
  door->Send("0\r");
  AtMenu(*door);
  // Once something is tagged, U reports that there is nothing deleted, rather than nothing
  // flagged.
  door->Send("u");
  door->Expect("\n\r ERROR:  No Deleted FREQ\n\r         Please [Anykey] to continue");
  door->Send(" ");
  AtMenu(*door);
  door->Send("d");
  door->Expect("? [y/N] ");
  door->Send("y");
  // The only entry answered yes, so D returns to the menu with no more questions.
  AtMenu(*door);
  door->Send("d");
  // With every entry deleted, D has no NEW entry left to offer.
  door->Expect("\n\r ERROR:  No NEW Flagged file\n\r         Please [Anykey] to continue");
  door->Send(" ");
  AtMenu(*door);
  door->Send("u");
  door->Expect("Undelete FILE0001.ZIP? [y/N] ");
  door->Send("y");
  // U brings back the deleted entry, and with no cost and no limit in this setup nothing refuses
  // it.
  door->Expect(" ... Undeleted");
  AtMenu(*door);
  door->Send("q");
  door->Expect("Your choice? > ");
  door->Send("b");
  EXPECT_EQ(door->Wait(), 10);
}

}  // namespace
}  // namespace vs::testing
