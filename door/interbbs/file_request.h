#pragma once
// The one entry point the door and the maintenance program use to ask a
// remote system for a file. It chooses how the request reaches the mailer
// from the setup record; today that is a netmail file request in NetmailDir.
#include <string_view>

#include "door/interbbs/netmail_request.h"
#include "records/setup_record.h"

namespace vs::interbbs {

struct RequestFlags {
  bool crash = false;
  bool hold = false;
};

// From SiteAddress to destination, "Vostrand" to "Sysop", file request and
// kill-sent on. Result codes as WriteNetmailRequest.
RequestOutcome WriteFileRequest(const records::SetupRecord& setup, std::string_view destination,
                                std::string_view file_name, const RequestFlags& flags);

}  // namespace vs::interbbs
