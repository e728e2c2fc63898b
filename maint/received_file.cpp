/*
 * Checks a file path handed in from outside before it is taken, parses a sender address, and sorts
 * mail names from file names. CheckReceivedFile runs the cheap text checks first (empty, control
 * bytes, ".." components), then converts to a host path, checks the last component, lstats it, and
 * finally compares the resolved directory with each resolved inbound directory. On any refusal it
 * sets why and returns false, leaving received possibly half filled.
 */
#include "maint/received_file.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>

#include "frame/frame.h"
#include "platform/ascii_text.h"
#include "platform/dos_path.h"

namespace vs::maint {
namespace {

bool HasControlBytes(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool HasParentComponent(std::string_view path) {
  std::size_t start = 0;
  // The loop runs while start <= size, so the empty component after a trailing separator is also
  // examined.
  while (start <= path.size()) {
    // Both separators count, since the path may still be DOS-style; "a\..\b" yields "a", "..", "b"
    // and is refused at the second component.
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// The directory with every link resolved; empty when it does not exist.
std::string RealDirectory(const std::string& host_dir) {
  char resolved[PATH_MAX];
  return realpath(host_dir.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

}  // namespace

bool CheckReceivedFile(const records::SetupRecord& setup, const std::string& file, ReceivedFile& received,
                       std::string& why) {
  if (file.empty() || HasControlBytes(file) || HasParentComponent(file)) {
    why = "unsafe path";
    return false;
  }
  const platform::HostPath host = platform::ToHostPath(file);
  if (!host.ok) {
    why = host.error;
    return false;
  }
  const std::size_t cut = host.path.find_last_of('/');
  received.host_path = host.path;
  received.name = cut == std::string::npos ? host.path : host.path.substr(cut + 1);
  if (!frame::IsPlainFileName(received.name) || received.name.find_first_of("*?") != std::string::npos) {
    why = "unsafe file name";
    return false;
  }
  struct stat st;
  // lstat rather than stat, so a symbolic link to a regular file is seen as a link and refused.
  if (lstat(host.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "no ordinary file (a link, a directory or missing)";
    return false;
  }
  // Only the directory is resolved. Equal resolved directories mean the file lies directly in an
  // inbound, not in a subdirectory of one.
  const std::string dir = RealDirectory(cut == std::string::npos ? "." : cut == 0 ? "/" : host.path.substr(0, cut));
  for (const std::string* inbound : {&setup.InboundDir, &setup.SecureInboundDir}) {
    if (inbound->empty()) continue;
    const platform::HostPath inbound_host = platform::ToHostPath(*inbound);
    // An inbound that does not convert or resolve never matches; an unresolvable file directory
    // never matches either.
    if (inbound_host.ok && !dir.empty() && RealDirectory(inbound_host.path) == dir) return true;
  }
  why = "not in an inbound directory";
  return false;
}

bool ParseSender(std::string_view text, formats::NetAddress& address) {
  if (HasControlBytes(text)) return false;
  const std::size_t at = text.find('@');
  // The domain after '@' is dropped; with no '@', find gives npos and substr keeps the whole text.
  return formats::ParseNetAddress(text.substr(0, at), address) >= 3;
}

bool IsMailFile(const std::string& name) {
  const std::string upper = platform::UpperAscii(name);
  const std::size_t dot = upper.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = upper.substr(dot + 1);
  if (ext == "PKT" || ext == "REQ" || ext == "TIC") return true;
  static const char* const kBundleDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  // Bundle pattern: eight hex digits, a dot, three characters whose first two are a day, so both
  // "0A1B2C3D.MO5" and "0A1B2C3D.MON" match.
  if (dot != 8 || ext.size() != 3) return false;
  for (std::size_t i = 0; i < dot; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(upper[i]))) return false;
  }
  for (const char* day : kBundleDays) {
    if (ext.compare(0, 2, day) == 0) return true;
  }
  return false;
}

}  // namespace vs::maint
