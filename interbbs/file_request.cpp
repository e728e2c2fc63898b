/*
 * Sends a file request, or a check for one, to the outbound writer when the setup names an
 * outbound directory, and otherwise to the netmail writer. Each writer's request is built from the
 * setup record, the destination, the file name and the flags.
 */
#include "interbbs/file_request.h"

#include "interbbs/bso_request.h"

namespace vs::interbbs {

namespace {

BsoRequest AsBso(const records::SetupRecord& setup, std::string_view destination, std::string_view file_name,
                 const RequestFlags& flags) {
  BsoRequest request;
  request.outbound_dir = setup.OutboundDir;
  formats::NetAddress site;
  formats::ParseNetAddress(setup.SiteAddress, site);
  // The own zone comes from SiteAddress; LocateNode compares it with the destination's zone to
  // choose the outbound directory.
  request.own_zone = site.zone;
  request.destination = destination;
  request.file_name = file_name;
  // Only crash and hold reach the outbound; the serial has no meaning there.
  request.crash = flags.crash;
  request.hold = flags.hold;
  return request;
}

NetmailRequest AsNetmail(const records::SetupRecord& setup, std::string_view destination, std::string_view file_name,
                         const RequestFlags& flags) {
  NetmailRequest request;
  request.netmail_dir = setup.NetmailDir;
  request.origin = setup.SiteAddress;
  request.destination = destination;
  request.subject = file_name;
  request.crash = flags.crash;
  request.hold = flags.hold;
  request.serial = flags.serial;
  return request;
}

}  // namespace

RequestOutcome WriteFileRequest(const records::SetupRecord& setup, std::string_view destination,
                                std::string_view file_name, const RequestFlags& flags,
                                const std::function<void()>& idle) {
  // The outbound writer's default busy wait applies, with idle called while it waits.
  if (!setup.OutboundDir.empty()) return WriteBsoRequest(AsBso(setup, destination, file_name, flags), idle);
  return WriteNetmailRequest(AsNetmail(setup, destination, file_name, flags));
}

bool FileRequestPresent(const records::SetupRecord& setup, std::string_view destination, std::string_view file_name,
                        const RequestFlags& flags) {
  if (!setup.OutboundDir.empty()) return BsoRequestPresent(AsBso(setup, destination, file_name, flags));
  return NetmailRequestPresent(AsNetmail(setup, destination, file_name, flags));
}

}  // namespace vs::interbbs
