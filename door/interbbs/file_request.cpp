/*
 * Copies the setup's netmail directory and site address, the destination, the file name as subject
 * and the crash and hold flags into a NetmailRequest, then writes it.
 */
#include "door/interbbs/file_request.h"

namespace vs::interbbs {

RequestOutcome WriteFileRequest(const records::SetupRecord& setup, std::string_view destination,
                                std::string_view file_name, const RequestFlags& flags) {
  NetmailRequest request;
  request.netmail_dir = setup.NetmailDir;
  request.origin = setup.SiteAddress;
  request.destination = destination;
  request.subject = file_name;
  request.crash = flags.crash;
  request.hold = flags.hold;
  return WriteNetmailRequest(request);
}

}  // namespace vs::interbbs
