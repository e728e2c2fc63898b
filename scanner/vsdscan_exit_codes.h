#pragma once
// Every exit code of vsdscan, as vsdscan(8) lists them. The frame's and the
// pending work's codes are shared with vsdmaint and named here as well, so
// this is the one list to read and to add to.
#include "frame/frame.h"
#include "notice/pending_work.h"

namespace vs::scanner {

inline constexpr int kExitSystemsMissing = 1;  // files were moved, but SYSTEM.DAT cannot be opened
inline constexpr int kExitUsage = 2;           // an argument was given
inline constexpr int kExitProgramMissing = frame::kExitProgramMissing;        // 3: vsdimprt or polyxarc
inline constexpr int kExitSetupUnreadable = frame::kExitSetupUnreadable;      // 4
inline constexpr int kExitLogUnavailable = frame::kExitLogUnavailable;        // 5
inline constexpr int kExitDriveUnmapped = frame::kExitDriveUnmapped;          // 6
inline constexpr int kExitQueueUnavailable = notice::kExitQueueUnavailable;  // 7
inline constexpr int kExitWorkKept = notice::kExitWorkKept;                  // 8
// An arrived file could not be moved into ReceivedDir; it stays in the
// inbound for the next run (the log says why).
inline constexpr int kExitMoveFailed = 9;

}  // namespace vs::scanner
