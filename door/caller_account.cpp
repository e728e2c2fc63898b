/*
 * Loads and saves the caller's record in the accounts file. FindCallerAccount sets the working
 * copy and the stored snapshot to the same record. SaveCallerAccount later reopens the file for
 * exclusive use, finds the record again and adds only the difference between those two copies, so
 * values other programs wrote meanwhile stay. Costs of still-NEW entries are kept out of what is
 * written and then added back to the working copy.
 */
#include "door/caller_account.h"

#include "door/prompts.h"
#include "door/tagging.h"
#include "doorkit/kit.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "records/accounts.h"
#include "records/record_file.h"

namespace vs::door {

using namespace vs::doorkit;
using records::AddWrapped;
using records::UserAccount;

namespace {

// The record now in the file: at index when it still carries the name,
// else the first one that does. -1 when the account is gone.
std::int64_t LocateAccount(records::RecordFile<UserAccount>& file, const std::string& name, std::int64_t index,
                           UserAccount& found) {
  // The remembered index is only a hint: a failed read there, or another name there, falls back to
  // a scan from the first record.
  if (index >= 0 && file.Read(index, found) && found.UserName == name) return index;
  file.Seek(0);
  for (std::int64_t i = 0; file.ReadNext(found); ++i)
    if (found.UserName == name) return i;
  return -1;
}

}  // namespace

bool FindCallerAccount(DoorState& state) {
  const records::AccountLookup lookup =
      records::FindOrCreateAccount(records::kAccountsFileName, KitUser(state.kit).name,
                                   static_cast<std::int16_t>(platform::DayOfYear()), KitIdler(state.kit));
  if (!lookup.ok) return false;
  state.caller.account = lookup.account;
  state.caller.stored = lookup.account;
  state.caller.index = lookup.index;
  return true;
}

bool AccountHasUnsavedChanges(const DoorState& state) {
  const UserAccount& account = state.caller.account;
  const UserAccount& stored = state.caller.stored;
  // Costs of NEW entries sit in the working copy but are never written, so they are taken out
  // first: stored 50 and account 70 with 20 pending compare equal.
  return account.FreqsToday != stored.FreqsToday || account.Credits != stored.Credits ||
         AddWrapped(account.CommittedCredits, -static_cast<std::int64_t>(PendingCost(state))) !=
             stored.CommittedCredits;
}

void SaveCallerAccount(DoorState& state, bool interactive) {
  CallerAccount& caller = state.caller;
  records::RecordFile<UserAccount> file;
  platform::OpenFlags flags;
  flags.access = platform::Access::kReadWrite;
  // Denying all sharing keeps other writers out between the read and the write below.
  flags.share = platform::Share::kDenyAll;
  if (file.Open(records::kAccountsFileName, flags, KitIdler(state.kit)) != platform::kDosOk) {
    if (interactive) KitPrint(state.kit, "\n\r`bright red`Unable to access the user file. ");
    KitLog(state.kit, "Unable to access the user file");
    if (interactive) PressEnter(state.kit);
    return;
  }
  const std::int32_t pending = PendingCost(state);
  UserAccount now;
  const std::int64_t index = LocateAccount(file, caller.account.UserName, caller.index, now);
  bool written = false;
  if (index >= 0) {
    const std::int16_t today = static_cast<std::int16_t>(platform::DayOfYear());
    if (now.FreqDay != today) {
      now.FreqDay = today;
      now.FreqsToday = 0;
    }
    // Only this call's delta is added: if the file holds 3 and this call went from 1 to 4, then 6
    // is written.
    now.FreqsToday = static_cast<std::int16_t>(now.FreqsToday + caller.account.FreqsToday - caller.stored.FreqsToday);
    now.Credits = AddWrapped(now.Credits, static_cast<std::int64_t>(caller.account.Credits) - caller.stored.Credits);
    // Example: stored 50, account 80 with 20 pending, and 55 in the file give 55 + 80 - 20 - 50 =
    // 65.
    now.CommittedCredits = AddWrapped(now.CommittedCredits, static_cast<std::int64_t>(caller.account.CommittedCredits) -
                                                                pending - caller.stored.CommittedCredits);
    written = file.Write(index, now);
  }
  file.Close();
  if (!written) {
    if (interactive) KitPrint(state.kit, "\n\r`bright red`Unable to update your user record file.\n\r");
    KitLog(state.kit, "Unable to update your user record file");
    if (interactive) PressEnter(state.kit);
    return;
  }
  caller.index = index;
  caller.stored = now;
  caller.account = now;
  // Continuing the example, the snapshot holds 65 like the file, while the working copy shows 85,
  // with the pending costs held again.
  caller.account.CommittedCredits = AddWrapped(now.CommittedCredits, pending);
}

}  // namespace vs::door
