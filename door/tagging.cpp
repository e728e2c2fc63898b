/*
 * Adds, deletes and restores file requests in RequestList, keeping TaggedCount and the account's
 * CommittedCredits in step with the NEW entries. TryTag applies its checks in a fixed order: list
 * room, then the daily limit, then credit. ShowTagOutcome turns TryTag's result into the wording
 * and key wait of the command that asked. DeleteRequests and UndeleteRequests move entries between
 * NEW and deleted, one confirmation at a time, and move each entry's cost and the tag count with
 * them.
 */
#include "door/tagging.h"

#include <algorithm>
#include <cstdint>

#include "door/answer_rates.h"
#include "door/prompts.h"
#include "doorkit/kit.h"
#include "records/accounts.h"

namespace vs::door {

using namespace vs::doorkit;
using records::AddWrapped;

// Charges per whole 100 KB, with at least one unit. At 5 per 100K, 250 KB costs 2 × 5 = 10 and 50
// KB costs 5.
std::int32_t FileCost(std::int32_t size_kb, std::int32_t cost_per_100k) {
  std::int32_t units = size_kb / 100;
  if (units == 0) units = 1;
  // A huge listed size must not wrap the cost round to a small or negative
  // one, which would commit less than nothing.
  const std::int64_t cost = static_cast<std::int64_t>(units) * cost_per_100k;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(cost, INT32_MIN, INT32_MAX));
}

bool DailyLimitReached(const DoorState& state) {
  // Counts this call's tags plus today's earlier requests. With a limit of 5, three earlier
  // requests and two tags, the next tag is refused. Sysop access never reaches the limit.
  return !state.SysopAccess && state.TaggedCount + state.caller.account.FreqsToday >= state.DailyLimit;
}

TagResult TryTag(DoorState& state, const records::ListEntry& entry) {
  return TryTag(state, entry, state.Current().SystemAddress);
}

TagResult TryTag(DoorState& state, const records::ListEntry& entry, const std::string& system_address) {
  TagResult result;
  // The list has room for a fixed number of entries; deleted ones keep theirs.
  if (state.RequestList.size() >= kMaxRequests) {
    result.outcome = TagOutcome::kListFull;
    return result;
  }
  if (DailyLimitReached(state)) {
    result.outcome = TagOutcome::kLimitReached;
    return result;
  }
  records::UserAccount& account = state.caller.account;
  const std::int32_t cost = FileCost(entry.SizeKb, state.CostPer100K);
  // There is no credit check when requests are free or the caller has sysop access. With 100
  // credits, 90 committed and a cost of 15, 105 exceeds 100, so the tag is refused showing 10
  // available and 15 required.
  if (state.CostPer100K != 0 && !state.SysopAccess &&
      static_cast<std::int64_t>(account.CommittedCredits) + cost > account.Credits) {
    result.outcome = TagOutcome::kNotEnoughCredit;
    result.available = AddWrapped(account.Credits, -static_cast<std::int64_t>(account.CommittedCredits));
    result.required = cost;
    return result;
  }
  state.RequestList.push_back(TaggedRequest{entry.FileName, system_address, kTagNew, cost});
  ++state.TaggedCount;
  // The cost is committed when the file is tagged; deleting gives it back and undeleting commits
  // it again.
  account.CommittedCredits = AddWrapped(account.CommittedCredits, cost);
  if (FirstTagOnQuietSystem(state, system_address)) {
    result.quiet_system = system_address;
    // The address is shown unless a system in SystemTable carries it; then that system's name is
    // shown.
    for (const records::FreqSystem& system : state.SystemTable)
      if (system.SystemAddress == system_address) result.quiet_system = system.SystemName;
  }
  return result;
}

void ShowTagOutcome(TagCommand command, const TagResult& result, DoorState& state) {
  switch (result.outcome) {
    case TagOutcome::kAdded:
      // The search command appends to the current line. The other commands print a backspace and a
      // space, then start a new line.
      KitPrint(state.kit,
               command == TagCommand::kSearch ? " ... Added   " : "\b \n\r`bright red` ... Added`bright white`");
      if (!result.quiet_system.empty()) {
        KitPrint(state.kit,
                 "\n\r `bright red`\xFE NOTE: `bright white`%s has delivered nothing for %d days or more; "
                 "your file may never arrive.",
                 result.quiet_system.c_str(), kQuietDays);
        PressAnyKey(state.kit);
      }
      return;
    case TagOutcome::kLimitReached:
      if (command == TagCommand::kView) {
        KitPrint(state.kit, "\n\r ERROR: Reached allowed Daily FREQ limit of %d", state.DailyLimit);
        PressAnyKey(state.kit);
      } else if (command == TagCommand::kAdd) {
        KitPrint(state.kit, "\b \n\r`bright red` ERROR: `bright white`Reached allowed Daily FREQ limit of %d",
                 state.DailyLimit);
      } else {
        KitPrint(state.kit, "\n\r `bright red`ERROR:`bright white` Reached allowed Daily FREQ limit of %d",
                 state.DailyLimit);
        PressAnyKey(state.kit);
      }
      return;
    case TagOutcome::kNotEnoughCredit:
      KitPrint(state.kit,
               "\n\r `bright red`ERROR:`bright white` Not Enough Credit for FREQ -> %ld Available %ld required",
               static_cast<long>(result.available), static_cast<long>(result.required));
      PressAnyKey(state.kit);
      return;
    case TagOutcome::kListFull:
      KitPrint(state.kit, "\n\r `bright red`ERROR:`bright white` FREQ list is full, no more than %d files in one call",
               static_cast<int>(kMaxRequests));
      // The add command goes on without a key wait here, as it does after a daily-limit refusal.
      if (command != TagCommand::kAdd) PressAnyKey(state.kit);
      return;
  }
}

std::int32_t PendingCost(const DoorState& state) {
  std::int32_t sum = 0;
  // Only NEW entries count; deleted ones keep their Cost but are left out.
  for (const TaggedRequest& entry : state.RequestList)
    if (entry.State == kTagNew) sum += entry.Cost;
  return sum;
}

namespace {

// The error of D and U when nothing qualifies.
void NothingToDo(Kit& kit, const char* what) {
  KitPrint(kit, "\n\r `bright red`ERROR: `bright white` %s", what);
  KitPrint(kit, "\n\r         Please [Anykey] to continue");
  WaitAnyKey(kit);
}

// Only Y confirms; N, carriage return and line feed all mean no.
bool Confirm(Kit& kit) { return KitGetAnswer(kit, "YN\r\n") == 'Y'; }

}  // namespace

void DeleteRequests(DoorState& state) {
  KitLog(state.kit, "Performing FREQ deletion");
  KitClearScreen(state.kit);
  // An empty list and a list without NEW entries give different messages.
  if (state.RequestList.empty()) return NothingToDo(state.kit, "No File Flagged");
  bool any = false;
  for (TaggedRequest& entry : state.RequestList) {
    if (entry.State != kTagNew) continue;
    any = true;
    KitPrint(state.kit, "\n\r `bright white` Delete `bright yellow`%s`bright white`? [y/N] ", entry.FileName.c_str());
    if (!Confirm(state.kit)) continue;
    // A deleted entry keeps its place, so it still counts against kMaxRequests and can be
    // undeleted.
    entry.State = kTagDeleted;
    state.caller.account.CommittedCredits =
        AddWrapped(state.caller.account.CommittedCredits, -static_cast<std::int64_t>(entry.Cost));
    state.history.Record(HistoryRow(state, history::Event::kDeleted, entry));
    KitPrint(state.kit, " `bright red`... Deleted");
    --state.TaggedCount;
  }
  if (!any) NothingToDo(state.kit, "No NEW Flagged file");
}

void UndeleteRequests(DoorState& state) {
  KitLog(state.kit, "Performing Undelete FREQ");
  KitClearScreen(state.kit);
  if (state.RequestList.empty()) return NothingToDo(state.kit, "No File Flagged");
  bool any = false;
  for (TaggedRequest& entry : state.RequestList) {
    if (entry.State != kTagDeleted) continue;
    any = true;
    KitPrint(state.kit, "\n\r`bright white` Undelete `bright yellow`%s`bright white`? [y/N] ", entry.FileName.c_str());
    if (!Confirm(state.kit)) continue;
    // Uses the same limit test as DailyLimitReached, made once per entry because each restore
    // raises TaggedCount. A refused entry stays deleted.
    if (state.TaggedCount + state.caller.account.FreqsToday < state.DailyLimit || state.SysopAccess) {
      entry.State = kTagNew;
      state.caller.account.CommittedCredits = AddWrapped(state.caller.account.CommittedCredits, entry.Cost);
      KitPrint(state.kit, " `bright red`... Undeleted");
      ++state.TaggedCount;
    } else {
      KitPrint(state.kit, "\n\r ERROR: Undelete Failed, reached allowed Daily FREQ limit of %d", state.DailyLimit);
      PressAnyKey(state.kit);
    }
  }
  if (!any) NothingToDo(state.kit, "No Deleted FREQ");
}

}  // namespace vs::door
