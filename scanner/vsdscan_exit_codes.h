#pragma once
// Every exit code of vsdscan, as vsdscan(8) lists them. The frame's and the
// pending work's codes are shared with vsdmaint and named here as well, so
// this is the one list to read and to add to.
#include "frame/frame.h"
#include "journal/pending_work.h"

namespace vs::scanner {

inline constexpr int kExitSystemsMissing = 1;  // files were moved, but SYSTEM.DAT cannot be opened
inline constexpr int kExitUsage = 2;           // an argument was given
inline constexpr int kExitProgramMissing = frame::kExitProgramMissing;        // 3: vsdimprt or polyxarc
inline constexpr int kExitSetupUnreadable = frame::kExitSetupUnreadable;      // 4
inline constexpr int kExitLogUnavailable = frame::kExitLogUnavailable;        // 5
inline constexpr int kExitDriveUnmapped = frame::kExitDriveUnmapped;          // 6
inline constexpr int kExitQueueUnavailable = journal::kExitQueueUnavailable;  // 7
inline constexpr int kExitWorkKept = journal::kExitWorkKept;                  // 8
// An arrived file could not be moved into ReceivedDir; it stays in the
// inbound for the next run (the log says why).
inline constexpr int kExitMoveFailed = 9;
// An inbound, the received-files directory or the file database's directory
// (RemoteAccess: with its hdr, idx and txt folders) is missing or cannot be
// read or written.
inline constexpr int kExitDirectoryUnusable = 10;
// VOSTRAND.CFG's AfterDelivery command failed for some file (not found,
// not started, or a code other than 0); the files are delivered and their
// callers told all the same. Codes 8, 9 and 10 take precedence.
inline constexpr int kExitAfterDeliveryFailed = 11;

}  // namespace vs::scanner
