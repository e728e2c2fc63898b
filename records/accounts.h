#pragma once
// VOSTRAND.USR access. Each operation opens the file deny-all (with the
// 20-second access-denied retry), so a find-and-append or a read-and-adjust
// is never interleaved with another node's.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "records/user_account.h"

namespace vs::records {

inline constexpr std::string_view kAccountsFileName = "VOSTRAND.USR";
inline constexpr std::int64_t kMaxDoorAccounts = 30000;

struct AccountLookup {
  int error = 0;    // DosError when the file could not be opened or written
  bool ok = false;  // account found or created
  bool created = false;
  bool full = false;  // kMaxDoorAccounts records and the caller not among them
  UserAccount account;
  std::int64_t index = -1;  // record number, from 0
};

// Door start-up: the first record whose UserName equals user_name exactly,
// else the first that equals it without regard to case (a BBS's drop files
// differ in case only: Synchronet's DORINFO1.DEF has "JOE CALLER" where the
// others have "Joe Caller"); a FreqDay other than today resets FreqsToday to 0 and stamps today (in the
// returned copy only). Without one, appends a fresh account (file created
// when missing).
AccountLookup FindOrCreateAccount(std::string_view dos_path, std::string_view user_name, std::int16_t today,
                                  const std::function<void()>& idle = {}, int timeout_ms = 20000);

enum class SaveAccountResult { kSaved, kCannotOpen, kCannotWrite };

// Door: writes the account back at index. When that record no longer carries
// the account's name (the setup program packed the file), the account is
// found again by name and index updated; when it is gone, kCannotWrite.
SaveAccountResult SaveAccount(std::string_view dos_path, const UserAccount& account, std::int64_t& index,
                              const std::function<void()>& idle = {}, int timeout_ms = 20000);

struct AdjustResult {
  int error = 0;       // DosError of the open or the write
  bool found = false;  // no match: nothing written, and that counts as done
};

// The batch programs' charges and releases (through the pending-work
// journal): finds the first account named user_name and lets `change` decide
// from the record as it stands: it returns the record to store, or nothing
// to leave the file as it is. A stored record is flushed to the disk before
// the file is released. A queue record holds 34 characters of the name: a
// 34-character user_name without an exact match finds the one account whose
// longer name begins with it.
using AccountChange = std::function<std::optional<UserAccount>(const UserAccount& current)>;
AdjustResult UpdateAccount(std::string_view dos_path, std::string_view user_name, const AccountChange& change,
                           const std::function<void()>& idle = {}, int timeout_ms = 20000);

// A 32-bit account field plus a change, wrapping as the record stores it,
// without the undefined overflow of signed addition.
std::int32_t AddWrapped(std::int32_t value, std::int64_t change);

}  // namespace vs::records
