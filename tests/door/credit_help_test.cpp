// Credit transfer (T) and online help (?).
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>

#include "door_fixture.h"
#include "platform/ascii_text.h"
#include "platform/clock.h"
#include "tests/text_checks.h"

namespace vs::testing {
namespace {

// A RemoteAccess-style BBS reads the EXITINFO.BBS credit back: credits move
// both ways, and the file holds the BBS's share when the door ends.
TEST(DoorCredits, TransfersBothWaysWithWarningsAndSavedBalances) {
  DoorFixture fixture;
  fixture.setup.CostPer100K = 10;
  fixture.Standard(NumberedEntries(1));
  // The BBS side starts with 40 credits in EXITINFO.BBS.
  fixture.WriteExitInfo({}, 40);
  // -N1: EXITINFO.BBS names no node; -U is no credit over the file's.
  auto door = fixture.Start({"-DC:\\", "-EXITINFO", "-U99", "-N1"});
  ToMenu(*door);
  door->Send("t");
  door->Expect("\n\r Account Information for John Caller\n\r " + std::string(77, '-') +
               "\n\r Credits in   BBS    Account: 40        \n\r Credits in Vostrand Account: 0         \n\r\n\r"
               "\n\r Would you like to ... \n\r\n\r [A] Transfer Credits from BBS account to Vostrand account"
               "\n\r [B] Transfer Credits to BBS account from Vostrand account\n\r [Q] Quit\n\r\n\r Selection > ");
  // Each step gives the menu key, the amount typed, the message expected, the BBS balance shown on
  // the next screen, and the door account's credits after the step.
  struct Step {
    const char* choice;
    const char* amount;
    const char* message;
    const char* bbs;
    std::int32_t door_credits;
  };
  // Traced from BBS 40 and door 0: 50 is refused; 40 moves everything (0 and 40); Enter alone
  // moves 0; 41 is refused against 40; 15 back leaves the BBS with 15 and the door with 25.
  const Step steps[] = {
      {"a", "50\r", "\n\r WARNING:  Not enough Credits", "40        ", 0},
      {"a", "40\r", "\n\r 40 Credits transferred from BBS to Vostrand account", "0         ", 40},
      {"A", "\r", "\n\r 0 Credits transferred from BBS to Vostrand account", "0         ", 40},
      {"b", "41\r", "\n\r WARNING:  Not enough Credits", "0         ", 40},
      {"b", "15\r", "\n\r 15 Credits transferred to BBS from Vostrand account", "15        ", 25},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.choice) + step.amount);
    door->Send(step.choice);
    // The key is echoed in upper case, so "A" and "a" give the same screen.
    door->Expect(std::string(1, platform::UpperAsciiChar(*step.choice)) +
                 "\n\r Enter Number of credits you wish to transfer > ");
    door->Send(step.amount);
    door->Expect(step.message);
    // Read before the next round clears the screen.
    door->Expect("\n\r        press [AnyKey] to continue");
    // rest() is output not yet matched, so no redraw may come before the key is pressed.
    EXPECT_FALSE(Has(door->rest(), "Account Information"));
    door->Send(" ");
    door->Expect(std::string("Credits in   BBS    Account: ") + step.bbs);
    door->Expect("Selection > ");
    // The account file is written after every step, not only at exit.
    ASSERT_EQ(fixture.Accounts().size(), 1u);
    EXPECT_EQ(fixture.Accounts()[0].Credits, step.door_credits);
  }
  door->Send("q");
  AtMenu(*door);
  // A tagged file holds 10 of the 25: only 15 may go back to the BBS.
  door->Send("v");
  door->Expect("continue> ");
  door->Send("1\r");
  door->Expect("continue> ");
  door->Send("0\r");
  AtMenu(*door);
  door->Send("t");
  door->Expect("Selection > ");
  for (const auto& [amount, message] :
       {std::pair{"16\r", "\n\r WARNING:  Not enough Credits"},
        std::pair{"15\r", "\n\r 15 Credits transferred to BBS from Vostrand account"}}) {
    door->Send("b");
    door->Expect("transfer > ");
    door->Send(amount);
    door->Expect(message);
    door->Expect("press [AnyKey] to continue");
    door->Send(" ");
    door->Expect("Selection > ");
  }
  EXPECT_EQ(fixture.Accounts()[0].Credits, 10);
  door->Send("q");
  AtMenu(*door);
  door->Send("q");
  door->Expect("Your choice? > ");
  // "b" exits without queuing the tag, so the 10 stays in the account.
  door->Send("b");
  EXPECT_EQ(door->Wait(), 10);
  const std::string log = fixture.Log();
  EXPECT_TRUE(Has(log, "  40 Credits transferred from BBS to Vostrand account\r\n"));
  EXPECT_TRUE(Has(log, "  0 Credits transferred from BBS to Vostrand account\r\n"));
  EXPECT_TRUE(Has(log, "  15 Credits transferred to BBS from Vostrand account\r\n"));
  // The BBS ends with 40 − 40 + 15 + 15 = 30, which is written back to EXITINFO.BBS.
  EXPECT_EQ(fixture.ExitInfoCredit(), 30u);
}

// Where the BBS does not take the credit back, T shows it and says why
// nothing moves: Synchronet (SBBSNODE, or its name in DOOR32.SYS) unless
// VOSTRAND.CFG says the sysop's BBS does, and any drop file without credit.
TEST(DoorCredits, NoTransferWhereTheBbsDoesNotTakeCreditBack) {
  const std::string synchronet = "This BBS (Synchronet) does not take credits back from doors,";
  const std::string no_credit = "This BBS passes no credits to its doors,";
  struct Case {
    const char* what;
    bool exitinfo;
    std::vector<std::string> env;
    const char* config;
    // An empty refusal means the transfer menu must appear as usual.
    const char* refusal;  // empty: the transfer menu
  } cases[] = {
      {"EXITINFO.BBS under SBBSNODE", true, {"SBBSNODE=/sbbs/node1/"}, "", synchronet.c_str()},
      {"... and the sysop's BBS takes it back", true, {"SBBSNODE=/sbbs/node1/"}, "BbsTakesCreditBack Yes\r\n", ""},
      {"DOOR32.SYS and -U", false, {}, "", no_credit.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorFixture fixture;
    fixture.setup.CostPer100K = 10;
    fixture.Standard(NumberedEntries(1));
    // 10485760 still fits the balance's field of ten characters with two blanks to spare.
    if (c.exitinfo) fixture.WriteExitInfo({}, 10485760);
    fixture.WriteFile("VOSTRAND.CFG", c.config);
    // Without EXITINFO.BBS the credit comes from -U40, which the door shows but cannot move.
    auto door = fixture.Start({"-DC:\\", c.exitinfo ? "-EXITINFO" : "-U40"}, c.env);
    ToMenu(*door);
    door->Send("t");
    door->Expect(std::string("Credits in   BBS    Account: ") + (c.exitinfo ? "10485760  " : "40        "));
    door->Expect("Credits in Vostrand Account: 0         \n\r\n\r");
    if (*c.refusal == '\0') {
      door->Expect("Selection > ");
      door->Send("q");
    } else {
      door->Expect(std::string("\n\r NOTE: ") + c.refusal +
                   "\n\r       so credits cannot move between it and Vostrand. Your sysop grants Vostrand credits.");
      door->Expect("press [AnyKey] to continue");
      EXPECT_FALSE(Has(door->rest(), "Selection"));
      door->Send(" ");
    }
    AtMenu(*door);
    door->Send("q");
    EXPECT_EQ(door->Wait(), 10);
    // A refused or unused transfer leaves the account at 0 and the EXITINFO.BBS credit as it was.
    EXPECT_EQ(fixture.Accounts()[0].Credits, 0);
    if (c.exitinfo) {
      EXPECT_EQ(fixture.ExitInfoCredit(), 10485760u);
    }
  }
}

// A full account refuses the transfer instead of wrapping and losing it.
TEST(DoorCredits, TransferThatTheAccountCannotHoldIsRefused) {
  DoorFixture fixture;
  fixture.setup.CostPer100K = 10;
  fixture.Standard(NumberedEntries(1));
  records::UserAccount full;
  full.UserName = "John Caller";
  // Five credits below the largest int32_t value, so 6 would overflow and 5 fills the account
  // exactly.
  full.Credits = INT32_MAX - 5;
  fixture.WriteAccounts({full});
  fixture.WriteExitInfo({}, 40);
  auto door = fixture.Start({"-DC:\\", "-EXITINFO"});
  ToMenu(*door);
  door->Send("t");
  door->Expect("Selection > ");
  for (const auto& [amount, message, bbs] :
       {std::tuple{"6\r", "\n\r WARNING:  Vostrand Account cannot hold that many Credits", "40        "},
        std::tuple{"5\r", "\n\r 5 Credits transferred from BBS to Vostrand account", "35        "}}) {
    SCOPED_TRACE(amount);
    door->Send("a");
    door->Expect("transfer > ");
    door->Send(amount);
    door->Expect(message);
    door->Expect("press [AnyKey] to continue");
    door->Send(" ");
    door->Expect(std::string("Credits in   BBS    Account: ") + bbs);
    door->Expect("Selection > ");
  }
  EXPECT_EQ(fixture.Accounts()[0].Credits, INT32_MAX);
  door->Send("q");
  AtMenu(*door);
  door->Send("q");
  EXPECT_EQ(door->Wait(), 10);
}

TEST(DoorHelp, HelpFileOrItsAbsence) {
  DoorFixture fixture;
  fixture.Standard(NumberedEntries(1));
  auto door = fixture.Start();
  ToMenu(*door);
  door->Send("?");
  // With no help file at all, "?" reports the error and waits for a key.
  door->Expect("\n\r  ERROR:  NO ON-LINE help found, notify your sysop\n\r\n\rpress [ANYKEY] to continue");
  door->Send(" ");
  AtMenu(*door);
  fixture.WriteFile("VSDHELP.ASC", "HELP TEXT FOR CALLERS");
  // VSDHELPT.ASC holds the help on transfers, which is appended only when transfers are offered.
  fixture.WriteFile("VSDHELPT.ASC", "\r\n T  HELP ON TRANSFERS");
  door->Send("?");
  // Without a cost the menu offers no T, and neither does the help.
  door->Expect("HELP TEXT FOR CALLERS\n\r\n\rpress [ANYKEY] to continue");
  door->Send(" ");
  AtMenu(*door);
  door->Send("q");
  EXPECT_EQ(door->Wait(), 10);

  // WriteSetup saves the changed cost, so a new door process offers T and shows the transfer help
  // right after the main text.
  fixture.setup.CostPer100K = 10;
  fixture.WriteSetup();
  auto paid = fixture.Start();
  ToMenu(*paid);
  paid->Send("?");
  paid->Expect("HELP TEXT FOR CALLERS\r\n T  HELP ON TRANSFERS\n\r\n\rpress [ANYKEY] to continue");
  paid->Send(" ");
  AtMenu(*paid);
  paid->Send("q");
  EXPECT_EQ(paid->Wait(), 10);
}

}  // namespace
}  // namespace vs::testing
