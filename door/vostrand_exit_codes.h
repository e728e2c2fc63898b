#pragma once
// Every exit code of vostrand, as vostrand(1) lists them. The kit's codes
// (the caller's line and clock end the door there) are named here as well,
// so this is the one list to read and to add to.
#include "doorkit/kit.h"

namespace vs::door {

inline constexpr int kExitAccountsUnusable = 1;                        // VOSTRAND.USR cannot be used
inline constexpr int kExitUsage = 2;                                   // an unknown option
inline constexpr int kExitCarrierLost = doorkit::kKitExitCarrierLost;  // 3
inline constexpr int kExitTimeLimit = doorkit::kKitExitTimeLimit;      // 4
inline constexpr int kExitInactivity = doorkit::kKitExitInactivity;    // 5
inline constexpr int kExitNoDropFile = doorkit::kKitExitInitFailure;   // 6: drop file missing or broken
inline constexpr int kExitQuit = 10;                                   // the caller chose Q
inline constexpr int kExitLogOff = 11;                                 // the caller chose G
// No setup record, no SYSTEM.DAT, no system for the caller, or a drive that
// is not mapped.
inline constexpr int kExitNotSetUp = 13;
inline constexpr int kExitOutOfMemory = 255;

}  // namespace vs::door
