#pragma once
// The one entry point the door and the maintenance program use to ask a
// remote system for a file. It chooses how the request reaches the mailer
// from the setup record: a line in the BinkleyTerm-style outbound when
// OutboundDir is set (binkd reads nothing else), otherwise a netmail file
// request in NetmailDir.
#include <cstdint>
#include <functional>
#include <string_view>

#include "interbbs/netmail_request.h"
#include "records/setup_record.h"

namespace vs::interbbs {

struct RequestFlags {
  bool crash = false;
  bool hold = false;
  std::uint32_t serial = 0;  // the netmail's MSGID serial; 0 for a fresh one
};

// From SiteAddress to destination, "Vostrand" to "Sysop", file request and
// kill-sent on. Result codes as WriteNetmailRequest. idle runs while the
// outbound's busy flag of the node is waited on.
RequestOutcome WriteFileRequest(const records::SetupRecord& setup, std::string_view destination,
                                std::string_view file_name, const RequestFlags& flags,
                                const std::function<void()>& idle = {});

// Whether the mailer's outbound still holds that request: the netmail
// message with flags.serial, or the file's line in the node's request file.
bool FileRequestPresent(const records::SetupRecord& setup, std::string_view destination, std::string_view file_name,
                        const RequestFlags& flags);

}  // namespace vs::interbbs
