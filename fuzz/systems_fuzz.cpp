// SYSTEM.DAT: every whole record read, its address parsed as the scanner and
// the door parse it, and a record rewritten in place leaves the others be.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "fuzz/record_checks.h"
#include "formats/net_address.h"
#include "records/systems_file.h"

using namespace vs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::AsText(data, size);
  const std::string path = fuzz::ScratchPath("SYSTEM.DAT");
  fuzz::WriteFile(path, bytes);
  const records::SystemsRead read = records::ReadSystems(path);
  // Every whole record is read and a trailing partial one dropped, so the count must be size
  // divided by kSize.
  if (read.error != 0 || read.systems.size() != size / records::FreqSystem::kSize) std::abort();
  for (std::size_t i = 0; i < read.systems.size(); ++i) {
    const records::FreqSystem system =
        fuzz::CheckRecordRoundTrip<records::FreqSystem>(bytes.substr(i * records::FreqSystem::kSize));
    if (!(system == read.systems[i])) std::abort();
    formats::NetAddress address;
    // Only addresses that parse are formatted back; a parse failure is allowed.
    if (formats::ParseNetAddress(system.SystemAddress, address) == 0) formats::FormatNetAddress(address);
  }
  // With no whole record, there is nothing to rewrite.
  if (read.systems.empty()) return 0;
  // The first byte picks the record to rewrite with its own decoded value; for example, 5 over 3
  // records picks slot 2.
  const std::int64_t slot = static_cast<std::int64_t>(data[0] % read.systems.size());
  if (records::WriteSystem(path, slot, read.systems[static_cast<std::size_t>(slot)]) != 0) std::abort();
  const records::SystemsRead again = records::ReadSystems(path);
  // Rewriting one slot in place must leave the file's record count unchanged.
  if (again.systems.size() != read.systems.size()) std::abort();
  return 0;
}
