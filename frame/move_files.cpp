// MoveFiles and CopyAndRemove: the scanner's way of taking an arrived file
// from an inbound directory to the received-files directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/find_files.h"
#include "platform/group_mode.h"
#include "platform/replace_file.h"
#include "frame/frame.h"

namespace vs::frame {
namespace {

bool EndsInSeparator(std::string_view path) { return !path.empty() && (path.back() == '\\' || path.back() == '/'); }

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

// "Set the attributes to normal": gives the owner write permission back.
// Fails when there is no such file.
bool MakeWritable(const std::string& host_path) {
  struct stat st;
  if (lstat(host_path.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) return true;  // a link is replaced, never written through
  return chmod(host_path.c_str(), st.st_mode | S_IWUSR) == 0;
}

}  // namespace

std::string MoveFailureText(int error_number) {
  // The words a sysop looks for when the received-files disk is full.
  if (error_number == ENOSPC) return "no space left on the device";
  return SystemErrorText(error_number);
}

int CopyAndRemove(BatchFrame& frame, std::string_view source, std::string_view destination, int* error_number) {
  auto fail = [error_number](int error) {
    if (error_number != nullptr) *error_number = error;
    return 1;
  };
  platform::HostPath src = platform::ToHostPath(source);
  if (!src.ok) return fail(ENOENT);
  platform::File in;
  if (in.Open(src.path, platform::FlagsForMode("rb")) != 0) return fail(errno);

  // A replace of the destination: a run killed mid-copy leaves a temporary
  // that the next copy to the same name removes.
  platform::ReplacementFile out(destination);
  if (!out.ok()) return fail(out.error_number() != 0 ? out.error_number() : ENOENT);
  std::vector<char> buffer(16384);
  for (;;) {
    long n = in.Read(buffer.data(), buffer.size());
    if (n < 0) return fail(errno);
    if (n == 0) break;
    if (!out.Write(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return fail(out.error_number());
  }
  if (!out.Commit()) return fail(out.error_number());
  in.Close();
  if (unlink(src.path.c_str()) != 0) {
    std::string text = "\n\r \xFE Unable to remove " + std::string(source);
    frame.PrintError(text);
    frame.Log(text);
  }
  return 0;
}

int MoveFiles(BatchFrame& frame, std::string_view source_spec, std::string_view dest, std::string* failure) {
  // A file that could not be copied, with the reason of the copy.
  auto not_moved = [&](const std::string& source, const std::string& destination, int error) {
    const std::string why = MoveFailureText(error);
    frame.PrintError("\n\r \xFE Unable to copy " + source + " to " + destination + ": " + why + ". \n\r \xFE " +
                     source + " not moved.");
    frame.Log(" \xFE Unable to copy " + source + " to " + destination + ": " + why + ". " + source + " not moved.");
    if (failure != nullptr) *failure = why;
  };
  const bool names_directory = EndsInSeparator(dest);
  const std::string slashed = platform::WithTrailingBackslash(dest);
  const bool is_directory = platform::DirectoryExists(dest);
  const bool rename_mode = !names_directory && !is_directory;

  if (rename_mode) {
    if (HasWildcard(source_spec) || HasWildcard(platform::DosNamePart(dest))) {
      frame.PrintError("\n\r \xFE ? or * not allowed if file is to be renamed\n");
      frame.Log("\xFE ? or * not allowed if file is to be renamed\n");
      return kMoveWildcardRename;
    }
  } else if (!is_directory) {
    std::string text = "\xFE Cannot change directory to " + std::string(dest) + " ... quitting.";
    frame.PrintError("\n\r " + text);
    frame.Log(text);
    if (failure != nullptr) *failure = MoveFailureText(ENOENT);
    return kMoveNone;
  }

  const std::string prefix(platform::DosDirPart(source_spec));
  platform::FindResult found = platform::FindFiles(
      source_spec, platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem | platform::kAttrArchive);
  int moved = 0;
  for (const platform::FoundFile& file : found.files) {
    if (file.attributes & platform::kAttrDirectory) continue;
    const std::string source = prefix + file.name;
    if (!IsPlainFileName(file.name)) {
      frame.Log("\xFE Skipped unsafe file name " + source);
      continue;
    }
    // The directory text is the setup's (upper case already); the name is
    // made upper case as DOS would store it.
    const std::string destination =
        rename_mode ? std::string(platform::DosDirPart(dest)) + platform::UpperAscii(platform::DosNamePart(dest))
                    : slashed + platform::UpperAscii(file.name);
    platform::HostPath dst = platform::ToHostPath(destination);
    for (;;) {
      if (dst.ok && rename(file.host_path.c_str(), dst.path.c_str()) == 0) {
        platform::ShareWithDirectoryGroup(dst.path);
        ++moved;
        break;
      }
      // No file of that name to make writable and remove (or it cannot be
      // removed): the file is copied, across file systems as well.
      if (!dst.ok || !MakeWritable(dst.path) || unlink(dst.path.c_str()) != 0) {
        int error = 0;
        if (CopyAndRemove(frame, source, destination, &error) == 0) {
          ++moved;
        } else {
          not_moved(source, destination, error);
        }
        break;
      }
    }
  }
  return moved > 0 ? kMoveDone : kMoveNone;
}

}  // namespace vs::frame
