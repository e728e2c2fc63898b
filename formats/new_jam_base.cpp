/*
 * Creates an empty JAM message base, but only when none of its four files exists. FindJamBaseFiles
 * sorts the four names into present and missing. CreateJamBaseFiles refuses when any file is
 * present. It then creates the three data files empty and exclusively, and makes the header last
 * through CreateNewFile, removing what it made if any step fails.
 */
#include "formats/new_jam_base.h"

#include <unistd.h>

#include "formats/jam_header.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/find_files.h"
#include "platform/replace_file.h"

namespace vs::formats {
namespace {

std::string FileName(std::string_view base_name, const char* extension) { return std::string(base_name) + extension; }

// The header is made whole under a temporary name and appears under its
// own in one step that never replaces a file another program made meanwhile.
int CreateHeaderFile(const std::string& host_path, std::uint32_t date_created) {
  JamBaseHeader header;
  header.date_created = date_created;
  // Apart from the creation date the header keeps its defaults: no active messages, base number 1,
  // password CRC kNoCrc.
  std::uint8_t bytes[jam::kBaseHeaderSize];
  header.Encode(bytes);
  const int rc =
      platform::CreateNewFile(host_path, std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
  // A nonzero result from CreateNewFile is an errno value, turned into a DOS error code.
  return rc == 0 ? platform::kDosOk : platform::DosErrorFromErrno(rc);
}

}  // namespace

JamBaseFiles FindJamBaseFiles(std::string_view base_name) {
  JamBaseFiles files;
  for (const char* extension : kJamExtensions) {
    const std::string name = FileName(base_name, extension);
    (platform::FileExists(name) ? files.present : files.missing).push_back(name);
  }
  return files;
}

int CreateJamBaseFiles(std::string_view base_name, std::uint32_t date_created) {
  // The up-front check adds no file to an existing partial base; the exclusive opens below also
  // refuse a file that appears after this check.
  if (!FindJamBaseFiles(base_name).present.empty()) return platform::kDosFileExists;
  std::vector<std::string> made;
  // Deletes by the host path each opened File reported, so only files this call created are
  // removed, then passes the error code through.
  auto undo = [&made](int rc) {
    for (const std::string& path : made) ::unlink(path.c_str());
    return rc;
  };
  platform::OpenFlags flags;
  flags.access = platform::Access::kWrite;
  flags.create = true;
  flags.exclusive = true;
  // ".jhr" is left out here and made last, so it appears only beside the other three.
  for (const char* extension : {".jdt", ".jdx", ".jlr"}) {
    platform::File file;
    const int rc = file.OpenDos(FileName(base_name, extension), flags);
    if (rc != platform::kDosOk) return undo(rc);
    // Recorded before Close, so a failing close still gets the file removed.
    made.push_back(file.path());
    if (const int close_rc = file.Close(); close_rc != platform::kDosOk) return undo(close_rc);
  }
  const platform::HostPath header = platform::ToHostPath(FileName(base_name, ".jhr"));
  // A base name with no host path is reported as path not found, and the three files already made
  // are removed.
  if (!header.ok) return undo(platform::kDosPathNotFound);
  const int rc = CreateHeaderFile(header.path, date_created);
  return rc == platform::kDosOk ? rc : undo(rc);
}

}  // namespace vs::formats
