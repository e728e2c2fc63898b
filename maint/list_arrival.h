#pragma once
// A received file that may be a remote system's new master list (binkd's
// exec, or vsdscan for a file named like one system's AllFilesName): it is
// known by the sender's address, unpacked when it is an archive, converted
// with the system's own switches into the system's list database, and kept
// in the directory of received lists.
#include <string>

#include "frame/frame.h"

namespace vs::maint {

// Exit codes of the ARRIVED command besides usage (1), the frame's (4, 5,
// 6) and a missing polyxarc (3).
inline constexpr int kExitNotAMasterList = 10;    // not this address's list; left where it is
inline constexpr int kExitArrivalRefused = 11;    // unsafe name or path, a link, not in an inbound
inline constexpr int kExitListUnreadable = 12;    // damaged archive, or no listing in it
inline constexpr int kExitListEmpty = 13;         // no file record in the listing
inline constexpr int kExitListNotConverted = 14;  // listing unreadable or database not written
// 15, SYSTEM.DAT unreadable: kExitNoSystems of master_lists.h
// 20, mostly no file lines: kExitListingRefused of convert.h
inline constexpr int kExitListNotKept = 16;       // the received-lists directory cannot take the file

// address: the sender ("2:250/200", also with "@domain"); file: a host path
// or DOS text naming a file in InboundDir or SecureInboundDir. Whenever the
// result is not 0 the old list database is unchanged.
int TakeArrivedList(frame::BatchFrame& frame, const std::string& address, const std::string& file);

// Where received lists are kept: ReceivedListsDir, else LISTS\ in the door
// directory.
std::string ReceivedListsDir(const frame::BatchFrame& frame);

}  // namespace vs::maint
