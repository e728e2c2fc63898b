#pragma once
// Unique temporary names, whole-file replacement and creation that never
// expose a half-written file: write a temporary file in the same directory,
// flush it, rename it over the old one (or, for a new file, into a name that
// must not exist yet). The temporary file is named after its target
// (".vsnew-FREQFILE.DAT-XXXXXX") and held under an flock while in use, so a
// later replace of the same file can tell the leftovers of a killed run from
// a replace in progress and remove them.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/group_mode.h"

namespace vs::platform {

// Creates an empty temporary file that is to become dos_path, in the form of
// CreateTemporaryFor below (so a later run removes it when a kill strands
// it), closes it and returns its host path; empty when that fails. For
// writers that fill and rename it at once, by path (the poster's formats).
// The file is not held once returned: that is safe because stale temporaries
// are removed only a minute after their last write, far longer than such a
// writer takes; a writer that may pause longer uses CreateTemporaryFor.
std::string TemporaryFileFor(std::string_view dos_path);

class ReplacementFile {
 public:
  // Writes of at least this size are sent on to the disk at once.
  static constexpr std::size_t kEarlyWritebackSize = 1 << 20;

  // Removes the stale temporaries of dos_path, then prepares a fresh one
  // beside it. ok() tells whether it exists.
  explicit ReplacementFile(std::string_view dos_path);
  ~ReplacementFile();  // removes the temporary file unless committed
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  // The errno of the failure, 0 when none (or not a system call's).
  int error_number() const { return error_number_; }
  bool Write(std::string_view bytes);
  // The temporary file's inode: the replaced file's identity once committed.
  std::uint64_t inode() const;
  // Flushes, keeps the old file's permissions with the group rule added
  // (platform/group_mode.h), renames over the target.
  // On failure the target is unchanged and error() says why.
  bool Commit();

 private:
  void Fail(const std::string& what);  // error() and error_number() from errno

  int fd_ = -1;
  std::string target_;
  std::string temp_;
  std::string error_;
  int error_number_ = 0;
  bool failed_ = false;
  off_t written_ = 0;
};

// Creates the temporary file that is to become host_target, in the form
// above and held until closed, after removing the stale ones of host_target.
// Returns the descriptor (path gets its name), or -1 with errno set. For
// writers that need more than ReplacementFile offers; rename before close.
int CreateTemporaryFor(const std::string& host_target, std::string* path);

// Removes the temporaries of a replace of host_path that no live process
// holds and that are older than min_age_seconds; also those of the older
// forms not tied to a target (".vsnewXXXXXX", ".polyxarc-XXXXXX") in the
// same directory. Result: how many.
int RemoveStaleTemporaries(const std::string& host_path, int min_age_seconds = 60);

// Puts a finished temporary file (from CreateTemporaryFor beside the target)
// in place as a new file, never over an existing one: the mode of a plain
// create with the group rule, a sync, one no-replace rename (a link where
// the file system has none), a sync of the directory. Result: 0, or the
// errno (EEXIST when host_target exists); on failure the temporary file
// stays, for the caller to try another name or remove it.
int PublishNewFile(int fd, const std::string& temp, const std::string& host_target);
// The same for a temporary file that is closed already.
int PublishNewFile(const std::string& temp, const std::string& host_target);

// Creates host_target holding bytes by way of a temporary file and
// PublishNewFile; on failure nothing is left under either name. Result: 0
// or the errno (EEXIST when host_target exists).
int CreateNewFile(const std::string& host_target, std::string_view bytes);

// Makes a rename into host_path's directory durable (syncs the directory).
// The rename has happened either way, so a failure here is not reported.
void SyncDirectoryOf(const std::string& host_path);

// Replaces a whole file with the given bytes atomically. error gets the
// reason on failure.
bool ReplaceFileContents(std::string_view dos_path, std::string_view bytes, std::string* error = nullptr);

}  // namespace vs::platform
