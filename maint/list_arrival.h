#pragma once
// A received file that may be a remote system's new master list (binkd's
// exec, or vsdscan for a file named like one system's AllFilesName): it is
// known by the sender's address, unpacked when it is an archive, converted
// with the system's own switches into the system's list database, and kept
// in the directory of received lists.
#include <string>

#include "frame/frame.h"
#include "maint/vsdmaint_exit_codes.h"

namespace vs::maint {

// address: the sender ("2:250/200", also with "@domain"); file: a host path
// or DOS text naming a file in InboundDir or SecureInboundDir. Whenever the
// result is not 0 the old list database is unchanged.
int TakeArrivedList(frame::BatchFrame& frame, const std::string& address, const std::string& file);

// Where received lists are kept: ReceivedListsDir, else LISTS\ in the door
// directory.
std::string ReceivedListsDir(const frame::BatchFrame& frame);

}  // namespace vs::maint
