/*
 * Wraps platform::File for the message-base code. Every open is deny-none with retries, and each
 * result is a DOS error number. Opens by DOS path go through a per-thread cache of host paths that
 * were already resolved. The whole-file helpers open, transfer and close in a single call.
 * ReadUpTo repeats reads until it gets the full count or reaches end of file, and ReadAt and
 * ReadWholeBlock are built on it.
 */
#include "poster/file_access.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/environment.h"
#include "platform/find_files.h"
#include "platform/group_mode.h"
#include "platform/replace_file.h"

namespace vs::poster {

using platform::File;

namespace {

// Only the access mode and the create flag vary between opens; the share mode is always deny-none.
platform::OpenFlags Flags(platform::Access access, bool create) {
  platform::OpenFlags flags;
  flags.access = access;
  flags.share = platform::Share::kDenyNone;
  flags.create = create;
  return flags;
}

// Uses the error the file recorded, or the fallback when the file reports 0.
int ErrorOf(const File& file, int fallback) { return file.last_error() != 0 ? file.last_error() : fallback; }

// The host paths of the files opened so far, by drive map and DOS text.
// Finding a name without regard to case stats every directory of the path
// and may read them, and a run posts many messages into the same base, so
// each file is found once. A file that has gone since is found afresh. A
// relative text follows the current directory and is not kept.
thread_local std::unordered_map<std::string, std::string> known_files;

// A path counts as absolute when it starts with a drive letter and colon or with a slash or
// backslash. The key also holds the whole VOSTRAND_DRIVES text, so a changed drive map never
// reuses an old host path. An empty key means the path is not cached.
std::string KnownKey(std::string_view dos_path) {
  const bool absolute = (dos_path.size() >= 2 && dos_path[1] == ':') ||
                        (!dos_path.empty() && (dos_path[0] == '\\' || dos_path[0] == '/'));
  if (!absolute) return {};
  const std::string drives = platform::GetEnv("VOSTRAND_DRIVES");
  return drives + '\n' + std::string(dos_path);
}

// Tries the cached host path first. Only a not-found result drops that entry and falls back to a
// full DOS-path lookup, which may create the file. Any other error from the cached path is
// returned as it is.
int OpenFound(File& file, std::string_view dos_path, const platform::OpenFlags& flags) {
  const std::string key = KnownKey(dos_path);
  if (const auto known = key.empty() ? known_files.end() : known_files.find(key); known != known_files.end()) {
    platform::OpenFlags existing = flags;
    existing.create = false;  // a file that has gone is created under its name as written
    const int rc = platform::OpenHostWithRetries(file, known->second, existing, kRetryCount);
    if (rc != platform::kDosFileNotFound && rc != platform::kDosPathNotFound) return rc;
    known_files.erase(known);
  }
  const int rc = platform::OpenWithRetries(file, dos_path, flags, kRetryCount);
  // Only successful opens of absolute paths are remembered, under the host path that the file
  // actually opened.
  if (rc == platform::kDosOk && !key.empty()) known_files[key] = file.path();
  return rc;
}

}  // namespace

int OpenForReading(File& file, std::string_view dos_path) {
  return OpenFound(file, dos_path, Flags(platform::Access::kRead, false));
}

int OpenForWriting(File& file, std::string_view dos_path) {
  return OpenFound(file, dos_path, Flags(platform::Access::kReadWrite, false));
}

int OpenOrCreate(File& file, std::string_view dos_path) {
  return OpenFound(file, dos_path, Flags(platform::Access::kReadWrite, true));
}

int OpenHostForReading(File& file, const std::string& host_path, int tries) {
  platform::OpenFlags flags = Flags(platform::Access::kRead, false);
  flags.keep_access_time = true;
  return platform::OpenHostWithRetries(file, host_path, flags, tries);
}

// A partial read gives kDosReadFault even though the bytes that were read are in the buffer.
int ReadAt(File& file, std::int64_t offset, void* buffer, std::size_t size) {
  const long got = ReadUpTo(file, offset, buffer, size);
  if (got < 0) return ErrorOf(file, platform::kDosReadFault);
  return static_cast<std::size_t>(got) == size ? platform::kDosOk : platform::kDosReadFault;
}

// A single ReadAt may return fewer bytes than asked, so this loops. A return of 0 means end of
// file and ends the loop early. An error returns -1 and loses the count already read.
long ReadUpTo(File& file, std::int64_t offset, void* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const long n =
        file.ReadAt(offset + static_cast<std::int64_t>(got), static_cast<std::uint8_t*>(buffer) + got, size - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

// A zero size skips the write and succeeds.
int WriteAt(File& file, std::int64_t offset, const void* buffer, std::size_t size) {
  if (size != 0 && !file.WriteAt(offset, buffer, size)) return ErrorOf(file, platform::kDosWriteFault);
  return platform::kDosOk;
}

// The offset is taken after the seek to the end and before the write, so it is where the data
// starts. It is set even when the write then fails.
int Append(File& file, const void* buffer, std::size_t size, std::int64_t* offset) {
  if (!file.SeekEnd()) return ErrorOf(file, platform::kDosWriteFault);
  if (offset != nullptr) *offset = file.Tell();
  if (size != 0 && !file.Write(buffer, size)) return ErrorOf(file, platform::kDosWriteFault);
  return platform::kDosOk;
}

int LockRange(File& file, std::int64_t offset, std::int64_t length) {
  return file.LockRange(offset, length, kRetryCount, kLockPauseMs);
}

int UnlockRange(File& file, std::int64_t offset, std::int64_t length) { return file.UnlockRange(offset, length); }

void FlushHandle(File& file) { file.Sync(); }

// A missing file or directory becomes kNoSuchFile, apart from other open errors. The result of
// closing the file is not checked.
int ReadWholeBlock(std::string_view dos_path, void* buffer, std::size_t size, std::int64_t offset) {
  File file;
  int rc = OpenForReading(file, dos_path);
  if (rc == platform::kDosFileNotFound || rc == platform::kDosPathNotFound) return kNoSuchFile;
  if (rc != platform::kDosOk) return rc;
  rc = ReadAt(file, offset, buffer, size);
  file.Close();
  return rc;
}

// A write error takes precedence over a close error.
int WriteWholeBlock(std::string_view dos_path, const void* buffer, std::size_t size, std::int64_t offset) {
  File file;
  int rc = OpenOrCreate(file, dos_path);
  if (rc != platform::kDosOk) return rc;
  rc = WriteAt(file, offset, buffer, size);
  const int close_rc = file.Close();
  return rc != platform::kDosOk ? rc : close_rc;
}

// Never shrinks a file. Zeros go in pieces of up to 8000 bytes: growing from 0 to 20000 appends
// 8000, 8000, then 4000. A failed size query counts as a read fault.
int ExtendWithZeros(std::string_view dos_path, std::int64_t size) {
  File file;
  int rc = OpenOrCreate(file, dos_path);
  if (rc != platform::kDosOk) return rc;
  static const std::vector<std::uint8_t> kZeros(8000, 0);
  std::int64_t have = file.Size();
  if (have < 0) rc = ErrorOf(file, platform::kDosReadFault);
  while (rc == platform::kDosOk && have < size) {
    const std::size_t piece = static_cast<std::size_t>(size - have < 8000 ? size - have : 8000);
    rc = Append(file, kZeros.data(), piece);
    have += static_cast<std::int64_t>(piece);
  }
  const int close_rc = file.Close();
  return rc != platform::kDosOk ? rc : close_rc;
}

bool FileExists(std::string_view dos_path) { return platform::FileExists(dos_path); }

std::int64_t FileSize(std::string_view dos_path) { return platform::FileSize(dos_path); }

// Returns false when the DOS path does not map to a host path or the unlink fails.
bool DeleteFile(std::string_view dos_path) {
  platform::HostPath host = platform::ToHostPath(dos_path);
  return host.ok && ::unlink(host.path.c_str()) == 0;
}

std::string MakeTempFile(std::string_view dos_path) { return platform::TemporaryFileFor(dos_path); }

int RenameNoReplace(const std::string& host_from, const std::string& host_to) {
  const int rc = platform::PublishNewFile(host_from, host_to);
  return rc == 0 ? platform::kDosOk : platform::DosErrorFromErrno(rc);
}

// A null buffer is passed on as empty content whatever size says.
int CreateWholeFile(std::string_view dos_path, const void* buffer, std::size_t size) {
  if (FileExists(dos_path)) return platform::kDosFileExists;
  const platform::HostPath target = platform::ToHostPath(dos_path);
  if (!target.ok) return platform::kDosPathNotFound;
  const int rc =
      platform::CreateNewFile(target.path, std::string_view(static_cast<const char*>(buffer), buffer ? size : 0));
  return rc == 0 ? platform::kDosOk : platform::DosErrorFromErrno(rc);
}

// EEXIST counts as success only when the existing entry is a directory, so a plain file of that
// name gives kDosPathNotFound.
int MakeDirectory(std::string_view dos_dir) {
  const platform::HostPath host = platform::ToHostPath(dos_dir);
  if (!host.ok) return platform::kDosPathNotFound;
  const int rc = platform::MakeSharedDirectory(host.path);
  return rc == 0 || (rc == EEXIST && platform::DirectoryExists(dos_dir)) ? platform::kDosOk
                                                                         : platform::kDosPathNotFound;
}

// Directory entries are skipped. A relative host path loses a leading "./" and gets the current
// directory put in front of it.
FullNames FindFullNames(std::string_view dos_pattern) {
  FullNames result;
  platform::FindResult found = platform::FindFiles(dos_pattern, platform::kAttrReadOnly | platform::kAttrArchive,
                                                   platform::FindDetail::kNamesOnly);
  result.ok = found.ok;
  for (platform::FoundFile& file : found.files) {
    if (file.attributes & platform::kAttrDirectory) continue;
    std::string path = std::move(file.host_path);
    if (path.empty() || path.front() != '/') {
      if (path.rfind("./", 0) == 0) path.erase(0, 2);
      path = platform::CurrentDirectory() + path;
    }
    result.paths.push_back(std::move(path));
  }
  return result;
}

}  // namespace vs::poster
