/*
 * Writes file requests into a binkd-style outbound and checks whether one is already there.
 * LocateNode turns an address into the node's directory and base name, creating the zone and point
 * directories when they are missing. WriteBsoRequest then takes the node's busy flag, appends the
 * file name to the .req file, makes sure a flow file of the chosen flavour exists, and removes the
 * flag. Names pass through ExistingOrNew, so an existing file in any case is reused and a new one
 * gets the lower case built here.
 */
#include "interbbs/bso_request.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "platform/ascii_text.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/group_mode.h"

namespace vs::interbbs {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of dir named like wanted without regard to case (an exact name
// first); wanted itself when there is none, so new names keep binkd's case.
std::string ExistingOrNew(const std::string& dir, const std::string& wanted) {
  struct stat st;
  // lstat also sees a dangling link under the exact name, so that name is kept without scanning
  // the directory.
  if (lstat((dir + wanted).c_str(), &st) == 0) return wanted;
  std::string found = wanted;
  // A directory that cannot be opened leaves wanted unchanged.
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (platform::EqualsIgnoreCase(e->d_name, wanted)) {
        found = e->d_name;
        break;
      }
    }
    closedir(d);
  }
  return found;
}

std::string Hex(unsigned value, int digits) {
  char buffer[16];
  // Formats lower-case hex, zero-padded to at least digits. Example: net 5 with 4 digits gives
  // "0005".
  std::snprintf(buffer, sizeof buffer, "%0*x", digits, value);
  return buffer;
}

// An existing directory counts as success, so a failed create is an error only when nothing is
// there.
bool EnsureDirectory(const std::string& path) { return platform::MakeSharedDirectory(path) == 0 || IsDirectory(path); }

bool IsStale(const std::string& flag) {
  struct stat st;
  // A flag is stale when it was last modified more than kStaleBusySeconds ago. A missing flag is
  // not stale.
  return stat(flag.c_str(), &st) == 0 && platform::Now() - st.st_mtime > kStaleBusySeconds;
}

// Removes the flag if it is stale. Two runs that found the same stale flag
// would otherwise both remove "it", the second removing the fresh flag the
// first had just taken; so they take turns on the directory's lock and look
// again under it, where a flag taken meanwhile is fresh and stays. Result:
// false when a stale flag stays (it cannot be removed).
bool BreakStaleBusyFlag(const std::string& flag) {
  const std::size_t slash = flag.find_last_of('/');
  // The lock is taken on the flag's directory, or on "." for a bare name.
  const std::string dir = slash == std::string::npos ? std::string(".") : flag.substr(0, slash + 1);
  const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return false;
  bool gone = false;
  // flock blocks while another run holds the lock. A flag that is no longer stale under the lock
  // was freshly taken by another run, so it counts as gone and stays. Closing dir_fd releases the
  // lock.
  if (flock(dir_fd, LOCK_EX) == 0) gone = !IsStale(flag) || unlink(flag.c_str()) == 0;
  close(dir_fd);
  return gone;
}

}  // namespace

bool TakeBusyFlag(const std::string& flag, const std::function<void()>& idle, int wait_ms) {
  const long long start = platform::MonotonicMs();
  for (;;) {
    // O_EXCL makes creating the file the test, so only one process gets an fd. If the pid cannot
    // be written in full, the flag is removed and the call fails.
    int fd = platform::OpenCreatingShared(flag, O_WRONLY | O_EXCL | O_CLOEXEC);
    if (fd >= 0) {
      std::string pid = std::to_string(getpid()) + "\n";
      ssize_t written = write(fd, pid.data(), pid.size());
      close(fd);
      if (written == static_cast<ssize_t>(pid.size())) return true;
      unlink(flag.c_str());
      return false;
    }
    // Any error other than an existing flag ends the attempt.
    if (errno != EEXIST) return false;
    if (IsStale(flag)) {
      if (idle) idle();
      // Once the stale flag is removed, or found replaced, creation is tried again at once.
      if (BreakStaleBusyFlag(flag)) continue;
    }
    // The deadline uses the monotonic clock and is checked only after a try, so a wait_ms of 0
    // still makes one attempt.
    if (platform::MonotonicMs() - start >= wait_ms) return false;
    if (idle) idle();
    platform::SleepMs(100);
  }
}

namespace {

bool AppendLine(const std::string& path, const std::string& line) {
  int fd = platform::OpenCreatingShared(path, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  // A short write or a failed close counts as failure. O_APPEND puts the line at the file's
  // current end.
  bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  if (close(fd) != 0) ok = false;
  return ok;
}

// Creates the flow file when missing; an existing one lists files to send
// and is left exactly as it is.
bool TouchFlowFile(const std::string& path) {
  // There is no O_TRUNC, so an existing flow file's content stays.
  int fd = platform::OpenCreatingShared(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  return close(fd) == 0;
}

}  // namespace

int LocateNode(const std::string& outbound_host_dir, std::uint16_t own_zone, const formats::NetAddress& node,
               BsoLocation* location) {
  std::string base = outbound_host_dir;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (!IsDirectory(base)) return kRequestNoNetmailDir;

  std::string dir = base + "/";
  // A zone of 0 is taken as the own zone.
  if (node.zone != 0 && node.zone != own_zone) {
    const std::size_t slash = base.find_last_of('/');
    const std::string parent = slash == std::string::npos ? std::string("./") : base.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? base : base.substr(slash + 1);
    dir = parent + ExistingOrNew(parent, leaf + "." + Hex(node.zone, 3)) + "/";
    if (!EnsureDirectory(dir)) return kRequestCannotCreate;
  }
  std::string name = Hex(node.net, 4) + Hex(node.node, 4);
  if (node.point != 0) {
    dir += ExistingOrNew(dir, name + ".pnt") + "/";
    if (!EnsureDirectory(dir)) return kRequestCannotCreate;
    // Inside the .pnt directory, the file name carries the point number. Example: point 3 gives
    // "00000003".
    name = "0000" + Hex(node.point, 4);
  }
  location->directory = dir;
  location->base_name = name;
  return kRequestWritten;
}

bool BsoRequestPresent(const BsoRequest& request) {
  formats::NetAddress node;
  const platform::HostPath outbound = platform::ToHostPath(request.outbound_dir);
  BsoLocation where;
  // Also false when the address has fewer than three parts or the node's directories cannot be
  // found or made. LocateNode can create them even here.
  if (request.destination.empty() || formats::ParseNetAddress(request.destination, node) < 3 || !outbound.ok ||
      LocateNode(outbound.path, request.own_zone, node, &where) != kRequestWritten)
    return false;
  // A missing request file yields no lines, so the result is false.
  std::ifstream in(where.directory + ExistingOrNew(where.directory, where.base_name + ".req"), std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    // Lines are written with CRLF, and getline keeps the CR, so it is dropped before comparing.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (platform::EqualsIgnoreCase(line, request.file_name)) return true;
  }
  return false;
}

RequestOutcome WriteBsoRequest(const BsoRequest& request, const std::function<void()>& idle, int busy_wait_ms) {
  RequestOutcome outcome;
  formats::NetAddress node;
  if (request.destination.empty() || formats::ParseNetAddress(request.destination, node) < 3) {
    outcome.result = kRequestNoAddress;
    return outcome;
  }
  platform::HostPath outbound = platform::ToHostPath(request.outbound_dir);
  if (!outbound.ok) {
    outcome.result = kRequestNoNetmailDir;
    return outcome;
  }
  BsoLocation where;
  outcome.result = LocateNode(outbound.path, request.own_zone, node, &where);
  if (outcome.result != kRequestWritten) return outcome;

  const std::string& dir = where.directory;
  // The flag is held across both writes and is removed whatever they return.
  const std::string busy = dir + ExistingOrNew(dir, where.base_name + ".bsy");
  if (!TakeBusyFlag(busy, idle, busy_wait_ms)) {
    outcome.result = kRequestCannotCreate;
    return outcome;
  }
  // crash wins over hold when both are set.
  const char* flavour = request.crash ? ".clo" : request.hold ? ".hlo" : ".flo";
  const std::string req = dir + ExistingOrNew(dir, where.base_name + ".req");
  const bool ok =
      AppendLine(req, request.file_name + "\r\n") && TouchFlowFile(dir + ExistingOrNew(dir, where.base_name + flavour));
  unlink(busy.c_str());
  outcome.result = ok ? kRequestWritten : kRequestCannotCreate;
  if (ok) outcome.host_path = req;
  return outcome;
}

}  // namespace vs::interbbs
