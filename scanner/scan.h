#pragma once
// The scanner's run after the frame's start-up: arrived files matched
// against the open requests, moved, described, registered and announced,
// and the queue written back.
#include <string>
#include <vector>

#include "frame/frame.h"
#include "scanner/vsdscan_exit_codes.h"

namespace vs::scanner {

inline constexpr std::size_t kInboundTableSize = 100;
inline constexpr std::size_t kOpenRequestTableSize = 100;

struct InboundFile {
  std::string name;  // as on disk, a plain name of at most 12 characters
  std::string dir;   // InboundDir or SecureInboundDir, as in the setup record
};

// Both inbound directories, in order, at most kInboundTableSize files.
std::vector<InboundFile> ScanInbound(frame::BatchFrame& frame);

// The whole run; returns the exit code.
int RunScanner(frame::BatchFrame& frame);

}  // namespace vs::scanner
