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
// An inbound, the received-files directory or the file database's directory
// is missing or cannot be read or written.
inline constexpr int kExitDirectoryUnusable = 10;
// VOSTRAND.CFG's AfterDelivery command failed for some file (not found,
// not started, or a code other than 0); the files are delivered and their
// callers told all the same. Codes 8, 9 and 10 take precedence.
inline constexpr int kExitAfterDeliveryFailed = 11;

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
