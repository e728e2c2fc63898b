#pragma once
// Requests for the remote systems' master file lists (AllFilesName in
// SYSTEM.DAT): all at once (FREQ) or by each system's schedule (the first
// half of PACK).
#include <ctime>
#include <string>

#include "records/freq_system.h"
#include "frame/frame.h"
#include "maint/vsdmaint_exit_codes.h"

namespace vs::maint {

// Whether the requests' directory can take them; says why not when it
// cannot.
bool RequestDirectoryUsable(frame::BatchFrame& frame);

// Whether the system's schedule asks for its master list today: the first
// rule that holds decides (weekly, bi-weekly, monthly), each only on the
// selected weekdays. A bi-weekly list is due 14 days or more after the last
// one (not only on exactly the 14th day, so a missed run or a new year does
// not stop the schedule for good; the days count across the year end).
bool ListRequestDue(const records::FreqSystem& system, const std::tm& today);

// FREQ: a request to every system that names a master list; the rescan
// semaphore when at least one was written. Result: 0 or one of the exit
// codes above.
int RequestAllLists(frame::BatchFrame& frame);

// PACK: requests to the systems that are due today, each stamped in place
// with today's day and month; the rescan semaphore in any case. Result: as
// RequestAllLists.
int RequestDueLists(frame::BatchFrame& frame);

}  // namespace vs::maint
