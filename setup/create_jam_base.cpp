/*
 * Makes the directory a JAM base name points into, then the base's files. A base that already has
 * any of its files is never touched. Failures come back as readable lines and are not shown here.
 */
#include "setup/create_jam_base.h"

#include <cerrno>
#include <cstring>

#include "formats/new_jam_base.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/find_files.h"
#include "platform/group_mode.h"
#include "setup/toolkit/window.h"

namespace vs::setup {
namespace {

// Falls back to the DOS text when the drive map gives no host form, so a failure line still names
// the file.
std::string HostName(std::string_view dos_path) {
  const platform::HostPath host = platform::ToHostPath(dos_path);
  return host.ok ? host.path : std::string(dos_path);
}

}  // namespace

std::string MakeDirectories(std::string_view dos_dir) {
  const platform::HostPath host = platform::ToHostPath(dos_dir);
  if (!host.ok) return host.error;
  std::string part;
  const int rc = platform::MakeSharedDirectories(host.path, &part);
  // ENOTDIR means part names an existing component that is not a directory, so the line says that
  // instead of strerror's wording.
  if (rc == ENOTDIR) return part + ": not a directory";
  return rc == 0 ? std::string() : part + ": " + std::strerror(rc);
}

std::vector<std::string> CreateJamBase(toolkit::Ui& ui, std::string_view jam_base_name) {
  toolkit::Screen& screen = ui.screen();
  std::vector<std::string> failures;
  const std::string dir(platform::DosDirPart(jam_base_name));
  // A bare name (empty directory part) or a bare drive such as "C:" has no directory to create.
  if (!dir.empty() && dir.back() != ':') {
    toolkit::StatusBar(screen, dir);
    const platform::FindResult found = platform::FindFiles(dir + "*.*");
    if (!found.ok || found.files.empty()) {
      toolkit::StatusBar(screen, "Creating New Path");
      const std::string reason = MakeDirectories(dir);
      if (!reason.empty()) failures.push_back("Cannot create " + reason);
    }
  }
  toolkit::StatusBar(screen, "Creating Completed");
  // The key is awaited before the base files are looked at, so the sysop sees the status even when
  // the next step fails.
  ui.ReadKey();
  const formats::JamBaseFiles files = formats::FindJamBaseFiles(jam_base_name);
  if (!files.present.empty()) {
    failures.push_back("A JAM base is there already (" + HostName(files.present.front()) + "); left as it is");
    return failures;
  }
  const int rc = formats::CreateJamBaseFiles(jam_base_name, static_cast<std::uint32_t>(platform::Now()));
  if (rc != platform::kDosOk) {
    failures.push_back("Cannot create " + HostName(std::string(jam_base_name) + ".jhr") + " (DOS error " +
                       std::to_string(rc) + ")");
  }
  return failures;
}

}  // namespace vs::setup
