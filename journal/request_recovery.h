#pragma once
// The requests a door queued but did not live to write: the journal names
// each one and says whether it was written, so the next batch run writes
// each missing request once, and a request that cannot be written leaves
// the queue with its credit released and the caller told.
#include <string>
#include <vector>

#include "frame/frame.h"
#include "journal/pending_work.h"

namespace vs::journal {

// The caller's notice for requests that were taken back unsent: one line
// per "FILE from ADDRESS".
std::string UnsentNoticeText(const std::string& caller, const std::vector<std::string>& requests);

// Works off work's outstanding request items under the queue's lock.
// Result: how many items are kept for a later run (a queue or journal that
// cannot be written).
int RecoverRequests(frame::BatchFrame& frame, PendingWork& work, const PendingReports& reports);

}  // namespace vs::journal
