/*
 * Creates an empty JAM message base on disk. CreateJamBase first makes the base's directory when a
 * listing of it finds no files, reporting progress on the status bar. It then waits for a key and
 * hands over to CreateJamBaseFiles, which writes the four files; only the .jhr file gets the
 * 1024-byte header from JamBaseHeader. Every step collects failures as readable lines instead of
 * stopping, so a failed directory still leads to attempts on the files.
 */
#include "setup/jam_base.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/find_files.h"
#include "setup/toolkit/window.h"

namespace vs::setup {

// The string starts zero-filled, so byte 3 and every byte from offset 24 on stay zero without
// explicit writes; the time is cut to 32 bits by the cast.
std::string JamBaseHeader(std::time_t created) {
  std::string header(1024, '\0');
  auto* p = reinterpret_cast<platform::Byte*>(header.data());
  p[0] = 'J';
  p[1] = 'A';
  p[2] = 'M';
  platform::PutU32(p + 4, static_cast<std::uint32_t>(created));
  platform::PutU32(p + 8, 0);
  platform::PutU32(p + 12, 0);
  platform::PutU32(p + 16, 0xFFFFFFFFu);
  platform::PutU32(p + 20, 1);
  return header;
}

// Each '/' after index 0, and the end of the string, closes one prefix, so "/srv/bbs" tries "/srv"
// and then "/srv/bbs"; starting at 1 keeps the root's leading slash from yielding an empty prefix.
std::string MakeDirectories(std::string_view dos_dir) {
  const platform::HostPath host = platform::ToHostPath(dos_dir);
  // A DOS path outside the drive map returns ToHostPath's own error text as the reason.
  if (!host.ok) return host.error;
  const std::string& path = host.path;
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    struct stat st;
    // Existing directories are passed over, but an existing non-directory ends the walk;
    // directories made before a failure are left in place.
    if (::stat(part.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      return part + ": not a directory";
    }
    if (::mkdir(part.c_str(), 0777) != 0) return part + ": " + std::strerror(errno);
  }
  return {};
}

std::vector<std::string> CreateJamBase(toolkit::Ui& ui, std::string_view jam_base_name) {
  toolkit::Screen& screen = ui.screen();
  std::vector<std::string> failures;
  const std::string dir(platform::DosDirPart(jam_base_name));
  // An empty directory part, or a bare drive like "C:", has nothing to create.
  if (!dir.empty() && dir.back() != ':') {
    toolkit::StatusBar(screen, dir);
    const platform::FindResult found = platform::FindFiles(dir + "*.*");
    // A directory that exists but holds no files also reaches MakeDirectories, which then just
    // skips the parts already present.
    if (!found.ok || found.files.empty()) {
      toolkit::StatusBar(screen, "Creating New Path");
      const std::string reason = MakeDirectories(dir);
      if (!reason.empty()) failures.push_back("Cannot create " + reason);
    }
  }
  // The key wait and the file creation happen even after a directory failure, which then usually
  // adds four "Cannot create" lines of its own.
  toolkit::StatusBar(screen, "Creating Completed");
  ui.ReadKey();
  for (const std::string& failure : CreateJamBaseFiles(jam_base_name)) failures.push_back(failure);
  return failures;
}

std::vector<std::string> CreateJamBaseFiles(std::string_view jam_base_name) {
  std::vector<std::string> failures;
  // One timestamp is taken for the header; it is used only for the .jhr file.
  const std::string header = JamBaseHeader(platform::Now());
  platform::OpenFlags flags;
  flags.access = platform::Access::kWrite;
  flags.create = true;
  flags.truncate = true;
  // Truncating open leaves .jdt, .jdx and .jlr empty; each file is tried on its own, and a failed
  // open, write or close adds exactly one line.
  for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) {
    const std::string name = std::string(jam_base_name) + ext;
    platform::File file;
    const int rc = file.OpenDos(name, flags);
    bool ok = rc == 0;
    if (ok && std::strcmp(ext, ".jhr") == 0) ok = file.Write(header);
    if (ok) ok = file.Close() == 0;
    if (!ok) failures.push_back("Cannot create " + name);
  }
  return failures;
}

}  // namespace vs::setup
