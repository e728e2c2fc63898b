#pragma once
// SYSTEM.DAT access.
#include <cstdint>
#include <string_view>
#include <vector>

#include "records/freq_system.h"

namespace vs::records {

inline constexpr std::string_view kSystemsFileName = "SYSTEM.DAT";

struct SystemsRead {
  int error = 0;                    // 0 or the DosError of the open
  std::vector<FreqSystem> systems;  // every whole record, file order
};

// Reads the file read-only without denying others.
SystemsRead ReadSystems(std::string_view dos_path);

// Rewrites one record in place (slot from 0). Result: 0 or a DosError.
int WriteSystem(std::string_view dos_path, std::int64_t slot, const FreqSystem& system);

// The setup program's opening: creates the file when missing and appends
// empty records until it holds kSystemSlots; records beyond stay untouched.
// Result: 0 or a DosError.
int PadSystemSlots(std::string_view dos_path);

}  // namespace vs::records
