/*
 * Wraps a host file descriptor as a DOS-style file handle. Open takes a whole-file flock that
 * stands in for DOS sharing modes and handles create, truncate and access-time choices. Each
 * failure it meets is stored as a DOS error in last_error_. Reads and writes retry interrupted
 * calls, and byte ranges are locked with open-file-description locks. OpenShared, OpenWithRetries
 * and LockForReplace retry while Open reports a sharing conflict. LockForReplace also checks that
 * the locked file is still the one its name points at.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/group_mode.h"

namespace vs::platform {
namespace {

// Deny-all, and deny-write on a file opened for writing, exclude every other
// open; the rest may share. This keeps the suite's programs apart the way
// DOS file sharing did.
int FlockOperation(const OpenFlags& flags) {
  // Write and read-write access both count as writing.
  const bool writes = flags.access != Access::kRead;
  // Deny-all always takes the exclusive lock, but deny-write takes it only when this open writes.
  // A reader that denies writes therefore shares the file with other readers.
  if (flags.share == Share::kDenyAll || (flags.share == Share::kDenyWrite && writes)) return LOCK_EX;
  return LOCK_SH;
}

struct FileFacts {
  bool ok = false;
  unsigned mode = 0;
  std::int64_t size = 0;
  std::uint64_t links = 0;
};

// The type, size and link count of an open file, the fields of mask asked for
// alone: a stat that includes the times makes the kernel (multigrain
// timestamps, 6.13 on) stamp the next write with a fine-grained time, which
// costs a journal entry on every write of a file asked its size between
// writes. fstat where statx is refused (old kernels, some sandboxes).
FileFacts FactsOf(int fd, unsigned mask) {
  if (fd < 0) return {};
  struct statx found {};
  // The statx result is used only when the kernel filled every field asked for; otherwise fstat
  // supplies the facts.
  if (statx(fd, "", AT_EMPTY_PATH, mask, &found) == 0 && (found.stx_mask & mask) == mask) {
    return {true, found.stx_mode, static_cast<std::int64_t>(found.stx_size), found.stx_nlink};
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) return {};
  return {true, st.st_mode, static_cast<std::int64_t>(st.st_size), st.st_nlink};
}

int OpenRetryingInterrupts(const std::string& host_path, int oflags) {
  int fd;
  do {
    // Only EINTR is retried, and any other failure leaves errno for the caller to map.
    fd = ::open(host_path.c_str(), oflags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int RangeLock(int fd, short type, std::int64_t offset, std::int64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  // F_OFD_SETLK locks belong to the open file description, so closing another descriptor of the
  // same file in this process does not drop them. The call never waits.
  while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    // A range held elsewhere comes back as EAGAIN or EACCES, and both are reported as a lock
    // violation.
    if (errno == EAGAIN || errno == EACCES) return kDosLockViolation;
    return DosErrorFromErrno(errno);
  }
  return kDosOk;
}

}  // namespace

int WriteAll(int fd, const void* buffer, std::size_t size, std::int64_t offset) {
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    // A negative offset writes at the current position. Otherwise pwrite writes at offset plus
    // done and leaves the position unchanged.
    const ssize_t n = offset < 0 ? ::write(fd, in + done, size - done)
                                 : ::pwrite(fd, in + done, size - done, offset + static_cast<std::int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A write of zero bytes would loop forever, so it is reported as EIO.
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  // The result is an errno, not a DOS error; callers map it themselves.
  return 0;
}

// The flags follow fopen modes: "r+" reads and writes without creating, "w" creates and truncates,
// "a" creates and appends. An empty mode reads.
OpenFlags FlagsForMode(std::string_view mode, Share share) {
  OpenFlags f;
  f.share = share;
  const bool plus = mode.find('+') != std::string_view::npos;
  switch (mode.empty() ? 'r' : mode.front()) {
    case 'w':
      f.access = plus ? Access::kReadWrite : Access::kWrite;
      f.create = true;
      f.truncate = true;
      break;
    case 'a':
      f.access = plus ? Access::kReadWrite : Access::kWrite;
      f.create = true;
      f.append = true;
      break;
    default: f.access = plus ? Access::kReadWrite : Access::kRead; break;
  }
  return f;
}

File::~File() { Close(); }

// The moved-from file gets fd -1, so its destructor closes nothing.
File::File(File&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), last_error_(other.last_error_), read_only_(other.read_only_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // This file's own descriptor, and the locks on it, are released before the other's is taken.
    Close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    last_error_ = other.last_error_;
    read_only_ = other.read_only_;
    other.fd_ = -1;
  }
  return *this;
}

int File::Open(const std::string& host_path, const OpenFlags& flags) {
  // Reopening closes any earlier descriptor first, dropping its locks.
  Close();
  sharing_conflict_ = false;
  int oflags = O_CLOEXEC;
  switch (flags.access) {
    case Access::kRead: oflags |= O_RDONLY; break;
    case Access::kWrite: oflags |= O_WRONLY; break;
    case Access::kReadWrite: oflags |= O_RDWR; break;
  }
  // exclusive adds O_EXCL, so the open fails with file exists when the name is taken, and it also
  // takes the creating branch below.
  if (flags.exclusive) oflags |= O_EXCL;
  if (flags.append) oflags |= O_APPEND;
  int fd = -1;
  if (flags.create || flags.exclusive) {
    fd = OpenCreatingShared(host_path, oflags | O_CREAT);
  } else {
    // O_NOATIME is refused (EPERM) on a file of another owner.
    if (flags.keep_access_time) fd = OpenRetryingInterrupts(host_path, oflags | O_NOATIME);
    // The plain open runs when O_NOATIME was not wanted or was refused with EPERM.
    if (!flags.keep_access_time || (fd < 0 && errno == EPERM)) fd = OpenRetryingInterrupts(host_path, oflags);
  }
  if (fd < 0) return last_error_ = DosErrorFromErrno(errno);
  // A directory can be opened for reading, but DOS refuses it, so the descriptor is closed and
  // access denied is returned.
  if (const FileFacts facts = FactsOf(fd, STATX_TYPE); facts.ok && S_ISDIR(facts.mode)) {
    ::close(fd);
    return last_error_ = kDosAccessDenied;
  }
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK. Only that failure sets
  // sharing_conflict_, which the retry helpers wait on.
  if (flock(fd, FlockOperation(flags) | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    sharing_conflict_ = err == EWOULDBLOCK;
    return last_error_ = DosErrorFromErrno(err);
  }
  // Truncate only once the sharing lock is ours.
  if (flags.truncate && ftruncate(fd, 0) != 0) {
    // Closing after a failed truncate also drops the flock just taken.
    const int err = errno;
    ::close(fd);
    return last_error_ = DosErrorFromErrno(err);
  }
  fd_ = fd;
  path_ = host_path;
  // read_only_ makes TryLockRange take a read lock, because fcntl's write lock needs a descriptor
  // open for writing.
  read_only_ = flags.access == Access::kRead;
  return last_error_ = kDosOk;
}

int File::OpenDos(std::string_view dos_path, const OpenFlags& flags) {
  HostPath host = ToHostPath(dos_path);
  // An unmapped drive becomes invalid drive, and the readable reason from HostPath is not kept.
  if (!host.ok) return last_error_ = kDosInvalidDrive;
  return Open(host.path, flags);
}

long File::Read(void* buffer, std::size_t size) {
  if (fd_ < 0) {
    last_error_ = kDosInvalidHandle;
    return -1;
  }
  ssize_t n;
  do {
    // This returns 0 at end of file and passes on a short count as it is.
    n = ::read(fd_, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    last_error_ = DosErrorFromErrno(errno);
    return -1;
  }
  return static_cast<long>(n);
}

bool File::ReadExact(void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    long n = Read(out + done, size - done);
    // End of file before size bytes is reported as a read fault, while a read error keeps what
    // Read stored. Bytes already read stay in the buffer.
    if (n <= 0) {
      if (n == 0) last_error_ = kDosReadFault;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool File::Write(const void* buffer, std::size_t size) {
  if (fd_ < 0) {
    last_error_ = kDosInvalidHandle;
    return false;
  }
  const int error = WriteAll(fd_, buffer, size, -1);
  if (error != 0) last_error_ = DosErrorFromErrno(error);
  return error == 0;
}

// pread leaves the file position unchanged, so ReadAt and WriteAt can mix with Read and Write.
long File::ReadAt(std::int64_t offset, void* buffer, std::size_t size) {
  if (fd_ < 0) {
    last_error_ = kDosInvalidHandle;
    return -1;
  }
  ssize_t n;
  do {
    n = ::pread(fd_, buffer, size, offset);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    last_error_ = DosErrorFromErrno(errno);
    return -1;
  }
  return static_cast<long>(n);
}

bool File::WriteAt(std::int64_t offset, const void* buffer, std::size_t size) {
  if (fd_ < 0) {
    last_error_ = kDosInvalidHandle;
    return false;
  }
  const int error = WriteAll(fd_, buffer, size, offset);
  if (error != 0) last_error_ = DosErrorFromErrno(error);
  return error == 0;
}

bool File::Seek(std::int64_t offset) {
  if (fd_ < 0 || lseek(fd_, offset, SEEK_SET) < 0) {
    last_error_ = fd_ < 0 ? kDosInvalidHandle : DosErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool File::SeekEnd() {
  if (fd_ < 0 || lseek(fd_, 0, SEEK_END) < 0) {
    last_error_ = fd_ < 0 ? kDosInvalidHandle : DosErrorFromErrno(errno);
    return false;
  }
  return true;
}

// Tell is const, so it stores no error. It returns -1 when the file is closed or lseek fails.
std::int64_t File::Tell() const { return fd_ < 0 ? -1 : lseek(fd_, 0, SEEK_CUR); }

std::int64_t File::Size() const {
  const FileFacts facts = FactsOf(fd_, STATX_SIZE);
  return facts.ok ? facts.size : -1;
}

// Unlinked is true once the open file has no name left, for example after another program deleted
// it or renamed a file over it.
bool File::Unlinked() const {
  const FileFacts facts = FactsOf(fd_, STATX_NLINK);
  return facts.ok && facts.links == 0;
}

bool File::Truncate(std::int64_t size) {
  if (fd_ < 0 || ftruncate(fd_, size) != 0) {
    last_error_ = fd_ < 0 ? kDosInvalidHandle : DosErrorFromErrno(errno);
    return false;
  }
  return true;
}

// Sync returns false when the file is closed or fsync fails, and stores no error.
bool File::Sync() { return fd_ >= 0 && fsync(fd_) == 0; }

int File::Close() {
  if (fd_ < 0) return kDosOk;
  // The descriptor is forgotten even when close fails, so a second Close returns OK.
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0 ? kDosOk : DosErrorFromErrno(errno);
}

int File::TryLockRange(std::int64_t offset, std::int64_t length) {
  if (fd_ < 0) return last_error_ = kDosInvalidHandle;
  // For fcntl a length of 0 means up to the end of the file and beyond, so (0, 0) locks the whole
  // file.
  return last_error_ = RangeLock(fd_, read_only_ ? F_RDLCK : F_WRLCK, offset, length);
}

int File::LockRange(std::int64_t offset, std::int64_t length, int tries, int pause_ms) {
  int rc = kDosLockViolation;
  // Makes up to tries attempts, pausing pause_ms between them but not after the last. Any result
  // other than a lock violation ends the loop at once. With tries 0 or less, the result is a lock
  // violation without any attempt.
  for (int attempt = 0; attempt < tries; ++attempt) {
    rc = TryLockRange(offset, length);
    if (rc != kDosLockViolation) return rc;
    if (attempt + 1 < tries) SleepMs(pause_ms);
  }
  return rc;
}

int File::UnlockRange(std::int64_t offset, std::int64_t length) {
  if (fd_ < 0) return last_error_ = kDosInvalidHandle;
  return last_error_ = RangeLock(fd_, F_UNLCK, offset, length);
}

int OpenShared(File& file, std::string_view dos_path, const OpenFlags& flags, const std::function<void()>& idle,
               int timeout_ms) {
  // The timeout counts from the first try on the monotonic clock.
  const long long start = MonotonicMs();
  for (;;) {
    int rc = file.OpenDos(dos_path, flags);
    // Any result other than a sharing conflict, success or failure, returns at once. When time
    // runs out, the last try's error is returned; a 200 ms timeout allows about five tries 50 ms
    // apart.
    if (!file.sharing_conflict() || MonotonicMs() - start >= timeout_ms) return rc;
    // idle lets the caller keep working between tries.
    if (idle) idle();
    SleepMs(50);
  }
}

namespace {

// Tries open until it meets no sharing conflict, kRetryOpenPauseMs apart.
template <typename OpenOnce>
int RetryOpen(File& file, int tries, OpenOnce open_once) {
  // This value is returned only when tries is 0 or less.
  int rc = kDosAccessDenied;
  for (int attempt = 0; attempt < tries; ++attempt) {
    rc = open_once();
    // A conflict on the last try returns that try's error.
    if (!file.sharing_conflict()) return rc;
    if (attempt + 1 < tries) SleepMs(kRetryOpenPauseMs);
  }
  return rc;
}

}  // namespace

int OpenWithRetries(File& file, std::string_view dos_path, const OpenFlags& flags, int tries) {
  return RetryOpen(file, tries, [&] { return file.OpenDos(dos_path, flags); });
}

int OpenHostWithRetries(File& file, const std::string& host_path, const OpenFlags& flags, int tries) {
  return RetryOpen(file, tries, [&] { return file.Open(host_path, flags); });
}

int LockForReplace(File& file, std::string_view dos_path, int timeout_ms, const std::function<void()>& idle) {
  // The path is converted here so that an unmapped drive fails before any waiting. OpenShared
  // converts it again itself.
  HostPath host = ToHostPath(dos_path);
  if (!host.ok) return kDosInvalidDrive;
  OpenFlags flags;
  // Read-write access makes TryLockRange take a write lock, and create makes a missing file so
  // there is something to lock.
  flags.access = Access::kReadWrite;
  flags.create = true;
  const long long start = MonotonicMs();
  for (;;) {
    int rc = OpenShared(file, dos_path, flags, idle, timeout_ms);
    if (rc != kDosOk) return rc;
    // This asks for a write lock on the whole file and does not wait.
    rc = file.TryLockRange(0, 0);
    if (rc == kDosOk) {
      // The lock counts only if nobody replaced the file while we waited.
      struct stat held, named;
      // The inode held open is compared with the one the name points at now. If another program
      // renamed a new file over the name, the lock guards the old file, so it is dropped and the
      // name reopened.
      if (fstat(file.fd(), &held) == 0 && stat(file.path().c_str(), &named) == 0 && held.st_ino == named.st_ino &&
          held.st_dev == named.st_dev) {
        return kDosOk;
      }
      file.Close();
      // The loop reopens at once, without a pause or a timeout check.
      continue;
    }
    // The attempt is closed before waiting, and an error other than a lock violation is returned
    // at once.
    file.Close();
    if (rc != kDosLockViolation) return rc;
    // The timeout counts from the first try, and each OpenShared call may wait up to timeout_ms
    // more on its own.
    if (MonotonicMs() - start >= timeout_ms) return kDosLockViolation;
    if (idle) idle();
    // Lock attempts come 20 ms apart, against the 50 ms between OpenShared's open tries.
    SleepMs(20);
  }
}

}  // namespace vs::platform
