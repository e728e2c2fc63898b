#pragma once
// File requests in a BinkleyTerm-style outbound, the only thing binkd sends:
// one line per file in NNNNnnnn.REQ, an empty flow file of the request's
// flavour so the mailer calls, and the node's busy flag held meanwhile.
//
//   own zone     OUTBOUND/NNNNnnnn.req
//   other zone   OUTBOUND.zzz/NNNNnnnn.req     (zone in three hex digits)
//   point        .../NNNNnnnn.pnt/0000pppp.req
#include <functional>
#include <string>
#include <string_view>

#include "interbbs/netmail_request.h"
#include "formats/net_address.h"

namespace vs::interbbs {

struct BsoRequest {
  std::string outbound_dir;  // DOS path text of this zone's outbound
  std::uint16_t own_zone = 0;
  std::string destination;  // address text of the remote system
  std::string file_name;    // the file to request
  bool crash = false;
  bool hold = false;
};

// A busy flag older than this belongs to a process that died.
inline constexpr int kStaleBusySeconds = 3 * 3600;

// Takes the node's busy flag (host path) as binkd does: created exclusively,
// holding our process id; a stale one is broken, by one run only. Waits up
// to wait_ms for a live one, calling idle meanwhile (also once before a
// stale flag is broken). Result: true when held; the holder removes it.
bool TakeBusyFlag(const std::string& flag, const std::function<void()>& idle, int wait_ms);

// Where the node's files live: the directory (host path, created when
// missing) and the base name "NNNNnnnn" or "0000pppp", in binkd's lower case.
struct BsoLocation {
  std::string directory;
  std::string base_name;
};
// Result as WriteBsoRequest; fills location when 0.
int LocateNode(const std::string& outbound_host_dir, std::uint16_t own_zone, const formats::NetAddress& node,
               BsoLocation* location);

// Whether the node's request file lists the file (without regard to case).
bool BsoRequestPresent(const BsoRequest& request);

// Results keep the netmail writer's meanings: 0 written; 2 cannot be
// written (also a busy flag that stays for busy_wait_ms); 3 no destination
// address; 5 the outbound directory does not exist.
RequestOutcome WriteBsoRequest(const BsoRequest& request, const std::function<void()>& idle = {},
                               int busy_wait_ms = 20000);

}  // namespace vs::interbbs
