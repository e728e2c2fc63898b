#pragma once
// Telling a caller that a requested file has arrived: the notice text, the
// poster run, the account charge and RemoteAccess's online messages.
#include <string>
#include <string_view>
#include <vector>

#include "records/list_entry.h"
#include "records/queued_request.h"
#include "records/setup_record.h"
#include "frame/frame.h"
#include "journal/pending_work.h"
#include "scanner/registration.h"

namespace vs::scanner {

// True when callers pay for requests and files are protected by a password.
bool ProtectedMode(const records::SetupRecord& setup);

// The notice for the caller of request told about the file of delivered,
// described by entry; password empty when none is given out.
std::string NoticeText(const records::SetupRecord& setup, const records::QueuedRequest& delivered,
                       const records::QueuedRequest& told, const records::ListEntry& entry, std::string_view password);

// Posts the notice through the poster (host path) and logs the run. False
// when the poster could not be started or did not post it.
bool PostNotice(frame::BatchFrame& frame, const std::string& poster, const std::string& text,
                std::string_view user_name);

// The charge of a delivered request: cost taken from Credits and
// CommittedCredits, as an item of the run's pending work.
journal::PendingItem ChargeItem(const records::QueuedRequest& delivered);

// The scanner's way with its pending work (notices, charges, registrations
// in the form given, online messages), and its words for it, wherever it is
// done.
journal::PendingReports ScannerReports(frame::BatchFrame& frame, const std::string& poster, FilesBbsForm form);

// "File(s) Request by you ...": the text of NODEn.RA.
std::string OnlineMessageText(int message_area);

// When the caller of a delivered request is logged on according to
// RemoteAccess's USERON.BBS, writes NODEn.RA for each node he is on.
void SendOnlineMessage(frame::BatchFrame& frame, std::string_view user);

}  // namespace vs::scanner
