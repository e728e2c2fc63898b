#pragma once
// Files opened the DOS way: an access mode, a sharing mode kept with advisory
// flock() locks (so the suite's programs exclude each other as under DOS
// file sharing), and byte-range locks as POSIX open-file-description record
// locks, which other FidoNet software on Linux also honours.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vs::platform {

enum class Access { kRead, kWrite, kReadWrite };
enum class Share { kDenyNone, kDenyWrite, kDenyAll };

struct OpenFlags {
  Access access = Access::kRead;
  Share share = Share::kDenyNone;
  bool create = false;     // create when missing
  bool truncate = false;   // empty an existing file
  bool exclusive = false;  // fail with kDosFileExists when it exists
  bool append = false;     // every write goes to the end
  // Reading leaves the access time alone where the file is ours: a read that
  // stamps it writes the inode, which costs more than the read of a small file.
  bool keep_access_time = false;
};

// Writes all of buffer to fd at its position (offset < 0) or at offset,
// through short writes and interruptions. Result: 0 or the errno.
int WriteAll(int fd, const void* buffer, std::size_t size, std::int64_t offset = -1);

// The C library's fopen modes ("rb", "r+b", "a+b", "w", ...) as flags.
OpenFlags FlagsForMode(std::string_view fopen_mode, Share share = Share::kDenyNone);

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens a host path (already resolved). Result: 0 or a DosError; a
  // sharing conflict is kDosAccessDenied.
  int Open(const std::string& host_path, const OpenFlags& flags);
  // Resolves DOS path text first (an unmapped drive is kDosInvalidDrive).
  int OpenDos(std::string_view dos_path, const OpenFlags& flags);

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Reads up to size bytes; result is the count read (0 at end of file) or -1.
  long Read(void* buffer, std::size_t size);
  // Reads exactly size bytes or fails (short read at end of file is a failure).
  bool ReadExact(void* buffer, std::size_t size);
  // Writes all bytes or fails.
  bool Write(const void* buffer, std::size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  // As Read and Write, at offset; the file position stays where it was.
  long ReadAt(std::int64_t offset, void* buffer, std::size_t size);
  bool WriteAt(std::int64_t offset, const void* buffer, std::size_t size);
  bool Seek(std::int64_t offset);  // from the start
  bool SeekEnd();
  std::int64_t Tell() const;
  std::int64_t Size() const;
  // The file has lost its name (deleted, or another file renamed over it)
  // since it was opened.
  bool Unlinked() const;
  bool Truncate(std::int64_t size);
  bool Sync();  // data reaches the disk
  int Close();  // 0 or a DosError

  // Byte-range lock; fails at once with kDosLockViolation when another holds it.
  int TryLockRange(std::int64_t offset, std::int64_t length);
  // The poster's retry: up to tries attempts, pause_ms between refusals.
  int LockRange(std::int64_t offset, std::int64_t length, int tries = 150, int pause_ms = 100);
  int UnlockRange(std::int64_t offset, std::int64_t length);

  int last_error() const { return last_error_; }
  // The last Open failed because another process holds the file: the one
  // access-denied failure that waiting can cure.
  bool sharing_conflict() const { return sharing_conflict_; }

 private:
  int fd_ = -1;
  std::string path_;
  int last_error_ = 0;
  bool sharing_conflict_ = false;
  bool read_only_ = false;  // range locks are then read locks
};

// Opens with the 20-second access-denied retry of the door and the batch
// programs: while the open fails because another process holds the file and
// fewer than timeout_ms have passed, calls idle (may be empty) and tries
// again. Any other failure, also access denied by permissions or because the
// name is a directory, ends at once. Result: 0 or the last DosError.
int OpenShared(File& file, std::string_view dos_path, const OpenFlags& flags, const std::function<void()>& idle = {},
               int timeout_ms = 20000);

// The poster's open: while another process holds the file, retry, at most
// tries attempts. The tries are kRetryOpenPauseMs apart: on Linux an open
// takes microseconds, so tries made at once would give up while another
// poster is still saving its message.
inline constexpr int kOpenRetryCount = 150;
inline constexpr int kRetryOpenPauseMs = 20;
int OpenWithRetries(File& file, std::string_view dos_path, const OpenFlags& flags, int tries = kOpenRetryCount);
// The same for a host path found before (a run that opens one file often).
int OpenHostWithRetries(File& file, const std::string& host_path, const OpenFlags& flags, int tries = kOpenRetryCount);

// Exclusive whole-file lock for a read-modify-replace cycle of a file that is
// replaced by rename: blocks (waiting up to timeout_ms) until the lock is held
// on the file that the path names at that moment, creating it when missing.
// The File stays open while the lock is held; closing it releases the lock.
int LockForReplace(File& file, std::string_view dos_path, int timeout_ms = 60000,
                   const std::function<void()>& idle = {});

}  // namespace vs::platform
