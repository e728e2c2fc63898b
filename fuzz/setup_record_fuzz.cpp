// VSDSETUP.CFG as the door and the batch programs load it (any length, the
// missing bytes zero for the door), and the mailer configuration a new
// record is seeded from. Input: the record file, separator, SETUP.FD bytes.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "fuzz/record_checks.h"
#include "records/setup_file.h"

using namespace vs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::SplitParts(fuzz::AsText(data, size), 2);
  fuzz::CheckRecordRoundTrip<records::SetupRecord>(parts[0]);

  fuzz::WriteFile(fuzz::ScratchPath("VSDSETUP.CFG"), parts[0]);
  records::SetupRecord door;
  if (records::LoadSetupForDoor(fuzz::ScratchPath("VSDSETUP.CFG"), door) != records::SetupLoad::kLoaded) std::abort();
  records::SetupRecord batch;
  const records::SetupLoad load = records::LoadSetupForBatch(fuzz::ScratchDir(), batch);
  const bool whole = parts[0].size() >= records::SetupRecord::kSize;
  if (load != (whole ? records::SetupLoad::kLoaded : records::SetupLoad::kShortRead)) std::abort();
  if (whole && !(batch == door)) std::abort();
  records::BatchDoorDirectory(batch, fuzz::ScratchDir());
  if (whole) records::LockedBpsValid(data + 809);

  records::SetupRecord seeded;
  records::SeedFromMailer(parts[1], "VOSTRAND.RSN", seeded);
  std::array<platform::Byte, records::SetupRecord::kSize> raw{};
  seeded.Encode(raw.data());
  return 0;
}
