#include "records/accounts.h"

#include "platform/ascii_text.h"
#include "platform/dos_error.h"
#include "records/record_file.h"

namespace vs::records {

namespace {

constexpr std::size_t kNameChars = 35;
constexpr std::size_t kQueueNameChars = 34;  // QueuedRequest's UserName field

// Whole-file exclusive use for one find, append or adjust.
platform::OpenFlags ExclusiveFlags(bool create) {
  platform::OpenFlags flags;
  flags.access = platform::Access::kReadWrite;
  flags.share = platform::Share::kDenyAll;
  flags.create = create;
  return flags;
}

// The name as the field stores it; a longer BBS name would otherwise never
// find its own account again and get a new one at every call.
std::string_view StoredName(std::string_view name) { return name.substr(0, kNameChars); }

// Index of the first account with that exact name, or -1; count gets the
// number of records read.
std::int64_t FindByName(RecordFile<UserAccount>& file, std::string_view name, UserAccount& found, std::int64_t& count) {
  count = 0;
  if (!file.Seek(0)) return -1;
  UserAccount account;
  while (file.ReadNext(account)) {
    if (account.UserName == name) {
      found = account;
      return count;
    }
    ++count;
  }
  return -1;
}

// Index of the first account whose name is that name without regard to case
// (DORINFOn.DEF writes names in capitals), or -1.
std::int64_t FindByNameAnyCase(RecordFile<UserAccount>& file, std::string_view name, UserAccount& found) {
  if (!file.Seek(0)) return -1;
  UserAccount account;
  for (std::int64_t index = 0; file.ReadNext(account); ++index) {
    if (platform::EqualsIgnoreCase(account.UserName, name)) {
      found = account;
      return index;
    }
  }
  return -1;
}

// The first account with that exact name; failing that, when the name is as
// long as a queue record holds (a longer caller name was cut there), the one
// account whose name begins with it. Several such accounts: none, since the
// queue cannot tell them apart.
std::int64_t FindByQueueName(RecordFile<UserAccount>& file, std::string_view name, UserAccount& found) {
  std::int64_t count = 0;
  const std::int64_t exact = FindByName(file, name, found, count);
  if (exact >= 0 || name.size() != kQueueNameChars || !file.Seek(0)) return exact;
  std::int64_t match = -1;
  UserAccount account;
  for (std::int64_t index = 0; file.ReadNext(account); ++index) {
    if (account.UserName.size() <= name.size() || account.UserName.compare(0, name.size(), name) != 0) continue;
    if (match >= 0) return -1;
    match = index;
    found = account;
  }
  return match;
}

}  // namespace

AccountLookup FindOrCreateAccount(std::string_view dos_path, std::string_view user_name, std::int16_t today,
                                  const std::function<void()>& idle, int timeout_ms) {
  AccountLookup result;
  RecordFile<UserAccount> file;
  result.error = file.Open(dos_path, ExclusiveFlags(true), idle, timeout_ms);
  if (result.error != platform::kDosOk) return result;
  const std::string_view name = StoredName(user_name);
  std::int64_t count = 0;
  result.index = FindByName(file, name, result.account, count);
  if (result.index < 0) result.index = FindByNameAnyCase(file, name, result.account);
  if (result.index >= 0) {
    if (result.account.FreqDay != today) {
      result.account.FreqDay = today;
      result.account.FreqsToday = 0;
    }
    result.ok = true;
    return result;
  }
  if (count >= kMaxDoorAccounts) {
    result.full = true;
    return result;
  }
  result.account = UserAccount{};
  result.account.UserName = name;
  result.account.FreqDay = today;
  if (!file.Write(count, result.account)) {
    result.error = platform::kDosWriteFault;
    return result;
  }
  result.index = count;
  result.ok = true;
  result.created = true;
  return result;
}

SaveAccountResult SaveAccount(std::string_view dos_path, const UserAccount& account, std::int64_t& index,
                              const std::function<void()>& idle, int timeout_ms) {
  RecordFile<UserAccount> file;
  if (file.Open(dos_path, ExclusiveFlags(false), idle, timeout_ms) != platform::kDosOk)
    return SaveAccountResult::kCannotOpen;
  UserAccount stored;
  if (!file.Read(index, stored) || stored.UserName != account.UserName) {
    std::int64_t count = 0;
    const std::int64_t found = FindByName(file, account.UserName, stored, count);
    if (found < 0) return SaveAccountResult::kCannotWrite;
    index = found;
  }
  return file.Write(index, account) ? SaveAccountResult::kSaved : SaveAccountResult::kCannotWrite;
}

std::int32_t AddWrapped(std::int32_t value, std::int64_t change) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(change));
}

AdjustResult UpdateAccount(std::string_view dos_path, std::string_view user_name, const AccountChange& change,
                           const std::function<void()>& idle, int timeout_ms) {
  AdjustResult result;
  RecordFile<UserAccount> file;
  result.error = file.Open(dos_path, ExclusiveFlags(false), idle, timeout_ms);
  if (result.error != platform::kDosOk) return result;
  UserAccount account;
  const std::int64_t index = FindByQueueName(file, StoredName(user_name), account);
  if (index < 0) return result;
  result.found = true;
  const std::optional<UserAccount> changed = change(account);
  if (changed && (!file.Write(index, *changed) || !file.file().Sync())) result.error = platform::kDosWriteFault;
  return result;
}

}  // namespace vs::records
