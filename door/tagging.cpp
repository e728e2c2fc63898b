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

std::int32_t FileCost(std::int32_t size_kb, std::int32_t cost_per_100k) {
  std::int32_t units = size_kb / 100;
  if (units == 0) units = 1;
  // A huge listed size must not wrap the cost round to a small or negative
  // one, which would commit less than nothing.
  const std::int64_t cost = static_cast<std::int64_t>(units) * cost_per_100k;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(cost, INT32_MIN, INT32_MAX));
}

bool DailyLimitReached(const DoorState& state) {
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
  if (state.CostPer100K != 0 && !state.SysopAccess &&
      static_cast<std::int64_t>(account.CommittedCredits) + cost > account.Credits) {
    result.outcome = TagOutcome::kNotEnoughCredit;
    result.available = AddWrapped(account.Credits, -static_cast<std::int64_t>(account.CommittedCredits));
    result.required = cost;
    return result;
  }
  state.RequestList.push_back(TaggedRequest{entry.FileName, system_address, kTagNew, cost});
  ++state.TaggedCount;
  account.CommittedCredits = AddWrapped(account.CommittedCredits, cost);
  if (FirstTagOnQuietSystem(state, system_address)) {
    result.quiet_system = system_address;
    for (const records::FreqSystem& system : state.SystemTable)
      if (system.SystemAddress == system_address) result.quiet_system = system.SystemName;
  }
  return result;
}

void ShowTagOutcome(TagCommand command, const TagResult& result, const DoorState& state) {
  switch (result.outcome) {
    case TagOutcome::kAdded:
      KitPrint(command == TagCommand::kSearch ? " ... Added   " : "\b \n\r`bright red` ... Added`bright white`");
      if (!result.quiet_system.empty()) {
        KitPrint(
            "\n\r `bright red`\xFE NOTE: `bright white`%s has delivered nothing for %d days or more; "
            "your file may never arrive.",
            result.quiet_system.c_str(), kQuietDays);
        PressAnyKey();
      }
      return;
    case TagOutcome::kLimitReached:
      if (command == TagCommand::kView) {
        KitPrint("\n\r ERROR: Reached allowed Daily FREQ limit of %d", state.DailyLimit);
        PressAnyKey();
      } else if (command == TagCommand::kAdd) {
        KitPrint("\b \n\r`bright red` ERROR: `bright white`Reached allowed Daily FREQ limit of %d", state.DailyLimit);
      } else {
        KitPrint("\n\r `bright red`ERROR:`bright white` Reached allowed Daily FREQ limit of %d", state.DailyLimit);
        PressAnyKey();
      }
      return;
    case TagOutcome::kNotEnoughCredit:
      KitPrint("\n\r `bright red`ERROR:`bright white` Not Enough Credit for FREQ -> %ld Available %ld required",
               static_cast<long>(result.available), static_cast<long>(result.required));
      PressAnyKey();
      return;
    case TagOutcome::kListFull:
      KitPrint("\n\r `bright red`ERROR:`bright white` FREQ list is full, no more than %d files in one call",
               static_cast<int>(kMaxRequests));
      if (command != TagCommand::kAdd) PressAnyKey();
      return;
  }
}

std::int32_t PendingCost(const DoorState& state) {
  std::int32_t sum = 0;
  for (const TaggedRequest& entry : state.RequestList)
    if (entry.State == kTagNew) sum += entry.Cost;
  return sum;
}

namespace {

// The error of D and U when nothing qualifies.
void NothingToDo(const char* what) {
  KitPrint("\n\r `bright red`ERROR: `bright white` %s", what);
  KitPrint("\n\r         Please [Anykey] to continue");
  WaitAnyKey();
}

bool Confirm() { return KitGetAnswer("YN\r\n") == 'Y'; }

}  // namespace

void DeleteRequests(DoorState& state) {
  KitLog("Performing FREQ deletion");
  KitClearScreen();
  if (state.RequestList.empty()) return NothingToDo("No File Flagged");
  bool any = false;
  for (TaggedRequest& entry : state.RequestList) {
    if (entry.State != kTagNew) continue;
    any = true;
    KitPrint("\n\r `bright white` Delete `bright yellow`%s`bright white`? [y/N] ", entry.FileName.c_str());
    if (!Confirm()) continue;
    entry.State = kTagDeleted;
    state.caller.account.CommittedCredits =
        AddWrapped(state.caller.account.CommittedCredits, -static_cast<std::int64_t>(entry.Cost));
    state.history.Record(HistoryRow(state, history::Event::kDeleted, entry));
    KitPrint(" `bright red`... Deleted");
    --state.TaggedCount;
  }
  if (!any) NothingToDo("No NEW Flagged file");
}

void UndeleteRequests(DoorState& state) {
  KitLog("Performing Undelete FREQ");
  KitClearScreen();
  if (state.RequestList.empty()) return NothingToDo("No File Flagged");
  bool any = false;
  for (TaggedRequest& entry : state.RequestList) {
    if (entry.State != kTagDeleted) continue;
    any = true;
    KitPrint("\n\r`bright white` Undelete `bright yellow`%s`bright white`? [y/N] ", entry.FileName.c_str());
    if (!Confirm()) continue;
    if (state.TaggedCount + state.caller.account.FreqsToday < state.DailyLimit || state.SysopAccess) {
      entry.State = kTagNew;
      state.caller.account.CommittedCredits = AddWrapped(state.caller.account.CommittedCredits, entry.Cost);
      KitPrint(" `bright red`... Undeleted");
      ++state.TaggedCount;
    } else {
      KitPrint("\n\r ERROR: Undelete Failed, reached allowed Daily FREQ limit of %d", state.DailyLimit);
      PressAnyKey();
    }
  }
  if (!any) NothingToDo("No Deleted FREQ");
}

}  // namespace vs::door
