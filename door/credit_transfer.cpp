/*
 * Runs menu T as a loop. Each round redraws both balances and stops at once, with a note and a log
 * line, when the BBS does not take credits back; otherwise it moves an amount in the chosen
 * direction. A move is checked against the source balance and the target's range before either
 * side changes. The account is then saved and the loop redraws until Q. The BBS side of a move is
 * the credit field of the kit's caller.
 */
#include "door/credit_transfer.h"

#include <cstdint>
#include <cstdlib>

#include "door/caller_account.h"
#include "door/prompts.h"
#include "doorkit/kit.h"

namespace vs::door {

using namespace vs::doorkit;

namespace {

constexpr const char* kAccountFull =
    "\n\r `bright red`WARNING: `bright white` %s Account cannot hold that many Credits";

// Why credits cannot move between the BBS and the door on this call; empty
// when they can. Moving them where the BBS does not take its credit back
// would make or destroy credits.
const char* WhyNoTransfer(BbsCredit bbs_credit) {
  // kNotPassed breaks out to the final return, as would any value outside the listed ones.
  switch (bbs_credit) {
    case BbsCredit::kTakenBack: return "";
    case BbsCredit::kNotReadBack:
      return "\n\r `bright red`NOTE: `bright white`This BBS (Synchronet) does not take credits back from doors,"
             "\n\r       so credits cannot move between it and Vostrand. Your sysop grants Vostrand credits.";
    case BbsCredit::kNotPassed: break;
  }
  return "\n\r `bright red`NOTE: `bright white`This BBS passes no credits to its doors,"
         "\n\r       so credits cannot move between it and Vostrand. Your sysop grants Vostrand credits.";
}

long AskAmount(Kit& kit) {
  KitPrint(kit, "\n\r Enter Number of credits you wish to transfer > ");
  // strtol gives 0 for an empty answer; a zero amount passes every check below and is logged and
  // saved as a transfer of 0.
  return std::strtol(ReadField(kit, 4, '0', '9').c_str(), nullptr, 10);
}

}  // namespace

void TransferCredits(DoorState& state) {
  KitCaller& caller = KitUser(state.kit);
  records::UserAccount& account = state.caller.account;
  for (;;) {
    KitClearScreen(state.kit);
    KitPrint(state.kit, "\n\r `bright white`Account Information for `bright yellow`%s", state.CallerName().c_str());
    KitPrint(state.kit, "\n\r`gray` ");
    KitRepeat(state.kit, '-', 77);
    KitPrint(state.kit, "\n\r `bright white`Credits in   BBS    Account: `bright blue`%-10u",
             static_cast<unsigned>(caller.credit));
    KitPrint(state.kit, "\n\r `bright white`Credits in Vostrand Account: `bright blue`%-10ld",
             static_cast<long>(account.Credits));
    KitPrint(state.kit, "\n\r\n\r");
    // The refusal is checked each round before the menu, so no move can start when credits cannot
    // go back to the BBS.
    if (const char* why = WhyNoTransfer(caller.bbs_credit); *why != '\0') {
      KitPrint(state.kit, "%s", why);
      KitLog(state.kit, "Credit transfer refused: the BBS does not take credits back from the door");
      PressAnyKey(state.kit);
      return;
    }
    KitPrint(state.kit, "\n\r`bright white` Would you like to ... \n\r");
    KitPrint(state.kit, "\n\r [`bright red`A`bright white`] Transfer Credits from BBS account to Vostrand account");
    KitPrint(state.kit, "\n\r [`bright red`B`bright white`] Transfer Credits to BBS account from Vostrand account");
    KitPrint(state.kit, "\n\r [`bright red`Q`bright white`] Quit");
    KitPrint(state.kit, "\n\r\n\r Selection > ");
    const char choice = KitGetAnswer(state.kit, "ABQ");
    KitPutChar(state.kit, choice);
    if (choice == 'Q') return;
    const long amount = AskAmount(state.kit);
    if (choice == 'A') {
      // A failed check only warns and redraws; neither balance has changed yet.
      if (amount > static_cast<long>(caller.credit)) {
        KitPrint(state.kit, "\n\r `bright red`WARNING: `bright white` Not enough Credits");
        PressAnyKey(state.kit);  // before the next round clears it
        continue;
      }
      // The record's 32 bits would wrap and the caller lose what he moved.
      if (static_cast<std::int64_t>(account.Credits) + amount > INT32_MAX) {
        KitPrint(state.kit, kAccountFull, "Vostrand");
        PressAnyKey(state.kit);
        continue;
      }
      caller.credit -= static_cast<std::uint32_t>(amount);
      account.Credits += static_cast<std::int32_t>(amount);
      KitPrint(state.kit, "\n\r %d Credits transferred from BBS to Vostrand account", static_cast<int>(amount));
      KitLog(state.kit, "%d Credits transferred from BBS to Vostrand account", static_cast<int>(amount));
    } else {
      // Credits held for tagged and queued requests stay: the scanner charges
      // them when the files arrive.
      if (amount > static_cast<long>(account.Credits) - account.CommittedCredits) {
        KitPrint(state.kit, "\n\r `bright red`WARNING: `bright white` Not enough Credits");
        PressAnyKey(state.kit);  // before the next round clears it
        continue;
      }
      // The sum is taken in 64 bits so the test itself cannot wrap: 4294967000 plus 500 exceeds
      // UINT32_MAX.
      if (static_cast<std::uint64_t>(caller.credit) + static_cast<std::uint64_t>(amount) > UINT32_MAX) {
        KitPrint(state.kit, kAccountFull, "BBS");
        PressAnyKey(state.kit);
        continue;
      }
      caller.credit += static_cast<std::uint32_t>(amount);
      account.Credits -= static_cast<std::int32_t>(amount);
      KitPrint(state.kit, "\n\r %d Credits transferred to BBS from Vostrand account", static_cast<int>(amount));
      KitLog(state.kit, "%d Credits transferred to BBS from Vostrand account", static_cast<int>(amount));
    }
    // Saved after every move; SaveCallerAccount writes only the change since its last save, and on
    // failure it tells the caller while the values in memory stand.
    SaveCallerAccount(state);
    PressAnyKey(state.kit);
  }
}

}  // namespace vs::door
