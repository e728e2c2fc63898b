/*
 * Thin wrappers over the process environment, uname, the scheduler and getcwd. They return a
 * fallback value where the underlying call fails.
 */
#include "platform/environment.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/ascii_text.h"

namespace vs::platform {

std::string GetEnv(std::string_view name) {
  // getenv needs a NUL-terminated name, hence the copy into a string.
  const char* value = std::getenv(std::string(name).c_str());
  return value != nullptr ? value : std::string();
}

bool HasEnv(std::string_view name) { return std::getenv(std::string(name).c_str()) != nullptr; }

bool LocaleIsUtf8() {
  // An empty variable is skipped like an unset one. The first non-empty one decides, even when it
  // names no UTF-8.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::string value = LowerAscii(GetEnv(name));
    if (value.empty()) continue;
    return value.find("utf-8") != std::string::npos || value.find("utf8") != std::string::npos;
  }
  return false;
}

std::string HostDescription() {
  struct utsname u;
  if (uname(&u) != 0) return "Linux";
  int major = 0, minor = 0;
  // Only major.minor of the release is kept: "6.1.0-18-amd64" gives "Linux 6.1". A release that
  // does not parse gives the bare system name.
  if (std::sscanf(u.release, "%d.%d", &major, &minor) == 2) {
    return std::string(u.sysname) + " " + std::to_string(major) + "." + std::to_string(minor);
  }
  return u.sysname;
}

void ReleaseTimeSlice() { sched_yield(); }

std::string CurrentDirectory() {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) == nullptr) return "./";
  std::string dir = buffer;
  // getcwd ends in "/" only for the root, so the slash is added otherwise.
  if (dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace vs::platform
