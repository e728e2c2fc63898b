/*
 * Reads, updates and pads SYSTEM.DAT through RecordFile<FreqSystem>. Each function opens the file
 * itself and returns a DosError code instead of throwing.
 */
#include "records/systems_file.h"

#include "platform/dos_error.h"
#include "records/record_file.h"

namespace vs::records {

SystemsRead ReadSystems(std::string_view dos_path) {
  SystemsRead result;
  RecordFile<FreqSystem> file;
  // On an open error, systems stays empty and error carries the code.
  result.error = file.Open(dos_path, platform::OpenFlags{}, {}, 0);
  if (result.error == platform::kDosOk) result.systems = file.ReadRest();
  return result;
}

int WriteSystem(std::string_view dos_path, std::int64_t slot, const FreqSystem& system) {
  RecordFile<FreqSystem> file;
  platform::OpenFlags flags;
  flags.access = platform::Access::kReadWrite;
  const int rc = file.Open(dos_path, flags);
  if (rc != platform::kDosOk) return rc;
  // A failed write is reported as kDosWriteFault, whatever its cause.
  return file.Write(slot, system) ? platform::kDosOk : platform::kDosWriteFault;
}

int PadSystemSlots(std::string_view dos_path) {
  RecordFile<FreqSystem> file;
  platform::OpenFlags flags;
  flags.access = platform::Access::kReadWrite;
  flags.create = true;
  const int rc = file.Open(dos_path, flags);
  if (rc != platform::kDosOk) return rc;
  // Starts at the current record count: a file with 3 records gets slots 3 through kSystemSlots -
  // 1 written as default FreqSystem records; the first failed write stops the loop and keeps the
  // slots already added.
  for (std::int64_t slot = file.Count(); slot < kSystemSlots; ++slot)
    if (!file.Write(slot, FreqSystem{})) return platform::kDosWriteFault;
  return platform::kDosOk;
}

}  // namespace vs::records
