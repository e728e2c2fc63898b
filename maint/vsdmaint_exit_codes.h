#pragma once
// Every exit code of vsdmaint, as vsdmaint(8) lists them. The frame's and
// the pending work's codes are shared with vsdscan and named here as well,
// so this is the one list to read and to add to.
#include "frame/frame.h"
#include "journal/pending_work.h"

namespace vs::maint {

inline constexpr int kExitUsage = 1;              // no command, an unknown one, or wrong arguments
inline constexpr int kExitConvertCannotOpen = 2;  // listing or database
inline constexpr int kExitProgramMissing = frame::kExitProgramMissing;        // 3: vsdimprt or polyxarc
inline constexpr int kExitSetupUnreadable = frame::kExitSetupUnreadable;      // 4
inline constexpr int kExitLogUnavailable = frame::kExitLogUnavailable;        // 5
inline constexpr int kExitDriveUnmapped = frame::kExitDriveUnmapped;          // 6
inline constexpr int kExitQueueUnavailable = journal::kExitQueueUnavailable;  // 7: PACK
inline constexpr int kExitWorkKept = journal::kExitWorkKept;                  // 8: PACK
inline constexpr int kExitConvertEmptyListing = 9;
// ARRIVED:
inline constexpr int kExitNotAMasterList = 10;    // not this address's list; left where it is
inline constexpr int kExitArrivalRefused = 11;    // unsafe name or path, a link, not in an inbound
inline constexpr int kExitListUnreadable = 12;    // damaged archive, or no listing in it
inline constexpr int kExitListEmpty = 13;         // no file record in the listing
inline constexpr int kExitListNotConverted = 14;  // listing unreadable or database not written
// ARRIVED, FREQ and PACK's requests: SYSTEM.DAT cannot be read.
inline constexpr int kExitNoSystems = 15;
inline constexpr int kExitListNotKept = 16;  // ARRIVED: the received-lists directory cannot take the file
// A master-list request not written, or not noted in LISTREQ.VSD, SYSTEM.DAT's
// dates of it not stamped, or the rescan semaphore not made.
inline constexpr int kExitListRequestFailed = 17;
// 18-19 kept for the master-list commands.
// CONVERT and ARRIVED without layout switches: read by its own layout, the
// listing holds no file line; the old database is kept.
inline constexpr int kExitListingRefused = 20;
// FREQ, PACK: the directory the requests go into (OutboundDir, else
// NetmailDir) is missing or cannot be written.
inline constexpr int kExitRequestDirectoryUnusable = 21;
inline constexpr int kExitStatsNotWritten = 22;    // STATS: the bulletin could not be written
inline constexpr int kExitHistoryUnreadable = 23;  // STATS: the history is there but cannot be read

}  // namespace vs::maint
