#pragma once
// The scanner's run after the frame's start-up: arrived files matched
// against the open requests, moved, described, registered and announced,
// and the queue written back.
#include <string>
#include <vector>

#include "frame/frame.h"

namespace vs::scanner {

// Exit codes besides the frame's (and notice's kExitQueueUnavailable and
// kExitWorkKept).
inline constexpr int kExitSystemsMissing = 1;
// An arrived file could not be moved into ReceivedDir; it stays in the
// inbound for the next run (the log says why).
inline constexpr int kExitMoveFailed = 9;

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
