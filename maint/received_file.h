#pragma once
// A file named from outside (binkd's exec, vsdscan): where it may be taken
// from, who sent it, and whether it is mail rather than a file.
#include <string>
#include <string_view>

#include "formats/net_address.h"
#include "records/setup_record.h"

namespace vs::maint {

struct ReceivedFile {
  std::string host_path;
  std::string name;  // last component, as on disk
};

// Only an ordinary file lying directly in InboundDir or SecureInboundDir is
// taken: no link, no "..", no control byte, no separator or wildcard in the
// name. why says what was wrong.
bool CheckReceivedFile(const records::SetupRecord& setup, const std::string& file, ReceivedFile& received,
                       std::string& why);

// The sender as binkd's *A0 gives it ("2:250/200@fidonet"): at least zone,
// net and node.
bool ParseSender(std::string_view text, formats::NetAddress& address);

// Mail a system sends along (packets, ARCmail bundles, requests, TIC files)
// is never a file list, whatever request is open.
bool IsMailFile(const std::string& name);

}  // namespace vs::maint
