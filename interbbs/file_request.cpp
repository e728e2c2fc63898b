#include "interbbs/file_request.h"

#include "interbbs/bso_request.h"

namespace vs::interbbs {

RequestOutcome WriteFileRequest(const records::SetupRecord& setup, std::string_view destination,
                                std::string_view file_name, const RequestFlags& flags,
                                const std::function<void()>& idle) {
  if (!setup.OutboundDir.empty()) {
    BsoRequest request;
    request.outbound_dir = setup.OutboundDir;
    formats::NetAddress site;
    formats::ParseNetAddress(setup.SiteAddress, site);
    request.own_zone = site.zone;
    request.destination = destination;
    request.file_name = file_name;
    request.crash = flags.crash;
    request.hold = flags.hold;
    return WriteBsoRequest(request, idle);
  }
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
