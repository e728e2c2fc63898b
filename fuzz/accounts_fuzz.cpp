// VOSTRAND.USR: the door's find-or-create and save, and the batch programs'
// credit adjustment, on a damaged file. Input: a name byte count, the name
// (control bytes never come from a drop file, so they are left out), the file.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/record_checks.h"
#include "records/accounts.h"

using namespace vs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t name_size = data[0] % 40 < size - 1 ? data[0] % 40 : size - 1;
  std::string name;
  for (std::size_t i = 0; i < name_size; ++i) {
    const auto c = static_cast<unsigned char>(data[1 + i]);
    if (c >= 0x20 && c != 0x7F) name += static_cast<char>(c);
  }
  const std::string_view bytes = fuzz::AsText(data + 1 + name_size, size - 1 - name_size);
  for (std::size_t at = 0; at < bytes.size(); at += records::UserAccount::kSize)
    fuzz::CheckRecordRoundTrip<records::UserAccount>(bytes.substr(at));

  const std::string path = fuzz::ScratchPath("VOSTRAND.USR");
  fuzz::WriteFile(path, bytes);
  const std::int16_t today = 100;
  records::AccountLookup first = records::FindOrCreateAccount(path, name, today, {}, 0);
  if (first.error != 0) std::abort();
  if (first.ok) {
    // The same caller at the next call must find the same account.
    const records::AccountLookup second = records::FindOrCreateAccount(path, name, today, {}, 0);
    if (!second.ok || second.created || second.index != first.index) std::abort();
    first.account.Credits = records::AddWrapped(first.account.Credits, 5);
    if (records::SaveAccount(path, first.account, first.index, {}, 0) != records::SaveAccountResult::kSaved)
      std::abort();
  }
  const auto charge = [](const records::UserAccount& current) -> std::optional<records::UserAccount> {
    records::UserAccount changed = current;
    changed.Credits = records::AddWrapped(changed.Credits, -5);
    changed.CommittedCredits = records::AddWrapped(changed.CommittedCredits, 5);
    return changed;
  };
  const records::AdjustResult adjusted = records::UpdateAccount(path, name.substr(0, 34), charge, {}, 0);
  if (adjusted.error != 0) std::abort();
  return 0;
}
