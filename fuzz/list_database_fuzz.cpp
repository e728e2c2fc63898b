// A list database (ListName.DAT) as the door browses it: in order, by number
// (the numbers a caller types), and the lookup by file name. Input: 8 bytes
// of a record number, then the file.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "fuzz/record_checks.h"
#include "records/list_database.h"

using namespace vs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const auto number = static_cast<std::int64_t>(static_cast<std::uint64_t>(platform::GetU32(data)) |
                                                static_cast<std::uint64_t>(platform::GetU32(data + 4)) << 32);
  const std::string_view bytes = fuzz::AsText(data + 8, size - 8);
  const std::string path = fuzz::ScratchPath("LIST.DAT");
  fuzz::WriteFile(path, bytes);

  records::ListDatabase database;
  if (database.Open(path) != 0) std::abort();
  const std::int64_t count = database.Count();
  std::int64_t read = 0;
  records::ListEntry entry;
  while (database.Next(entry)) {
    const records::ListEntry expected =
        fuzz::CheckRecordRoundTrip<records::ListEntry>(bytes.substr(static_cast<std::size_t>(read) * entry.kSize));
    if (!(entry == expected)) std::abort();
    ++read;
  }
  if (read != count) std::abort();
  const bool exists = number >= 1 && number <= count;
  if (database.ReadNumber(number, entry) != exists) std::abort();
  if (database.SeekNumber(number) && database.Next(entry) != exists) std::abort();
  if (count > 0) {
    database.ReadNumber(1, entry);
    const records::ListLookup lookup = records::FindListEntry(path, entry.FileName);
    if (!lookup.found) std::abort();
  }
  return 0;
}
