#include "platform/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/dos_path.h"
#include "platform/file.h"

namespace vs::platform {
namespace {

std::string HostDirOf(const std::string& host_path) {
  std::size_t slash = host_path.find_last_of('/');
  return slash == std::string::npos ? std::string("./") : host_path.substr(0, slash + 1);
}

// mkstemp in dir; fills path, returns the descriptor or -1.
int MakeTemp(const std::string& dir, const char* stem, std::string* path) {
  std::string pattern = dir;
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += stem;
  pattern += "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd >= 0) *path = buffer.data();
  return fd;
}

std::string BaseNameOf(const std::string& host_path) {
  std::size_t slash = host_path.find_last_of('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

constexpr const char* kOldStem = ".vsnew";
constexpr std::size_t kMaxStemName = 100;  // keeps the name within NAME_MAX

// ".vsnew-FREQFILE.DAT-": what mkstemp's six characters follow.
std::string StemFor(const std::string& host_path) {
  return std::string(kOldStem) + "-" + BaseNameOf(host_path).substr(0, kMaxStemName) + "-";
}

// The forms of earlier versions, not tied to a target: any abandoned one in
// the directory goes.
constexpr const char* kUntiedStems[] = {kOldStem, ".polyxarc-"};

bool HasStemAndMkstempSuffix(const std::string& name, const std::string& stem) {
  if (name.size() != stem.size() + 6 || name.compare(0, stem.size(), stem) != 0) return false;
  for (std::size_t i = stem.size(); i < name.size(); ++i) {
    if (!IsAsciiLetterOrDigit(name[i])) return false;
  }
  return true;
}

bool IsTemporaryOf(const std::string& name, const std::string& stem) {
  if (HasStemAndMkstempSuffix(name, stem)) return true;
  for (const char* untied : kUntiedStems) {
    if (HasStemAndMkstempSuffix(name, untied)) return true;
  }
  return false;
}

// Removes path when no process holds it and it was last written before
// not_after; the file is opened first so that the name removed is the file
// tested.
bool RemoveIfAbandoned(const std::string& path, std::time_t not_after) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool removed = false;
  struct stat held, named;
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_mtime <= not_after &&
      flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
      named.st_dev == held.st_dev) {
    removed = unlink(path.c_str()) == 0;
  }
  close(fd);
  return removed;
}

}  // namespace

int RemoveStaleTemporaries(const std::string& host_path, int min_age_seconds) {
  const std::string dir = HostDirOf(host_path);
  const std::string stem = StemFor(host_path);
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return 0;
  const std::time_t not_after = std::time(nullptr) - min_age_seconds;
  int removed = 0;
  while (dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (IsTemporaryOf(name, stem) && RemoveIfAbandoned(dir + name, not_after)) ++removed;
  }
  closedir(listing);
  return removed;
}

int CreateTemporaryFor(const std::string& host_target, std::string* path) {
  RemoveStaleTemporaries(host_target);
  int fd = MakeTemp(HostDirOf(host_target), StemFor(host_target).c_str(), path);
  // Held until closed, so that no other run takes it for stale.
  if (fd >= 0) (void)flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

std::string TemporaryFileFor(std::string_view dos_path) {
  HostPath host = ToHostPath(dos_path);
  if (!host.ok) return {};
  std::string path;
  const int fd = CreateTemporaryFor(host.path, &path);
  if (fd < 0) return {};
  close(fd);
  return path;
}

ReplacementFile::ReplacementFile(std::string_view dos_path) {
  HostPath host = ToHostPath(dos_path);
  if (!host.ok) {
    error_ = host.error;
    return;
  }
  target_ = host.path;
  fd_ = CreateTemporaryFor(target_, &temp_);
  if (fd_ < 0) Fail("cannot create a temporary file beside " + target_);
}

std::uint64_t ReplacementFile::inode() const {
  struct stat st;
  return fd_ >= 0 && fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) {
    close(fd_);
    unlink(temp_.c_str());
  }
}

void ReplacementFile::Fail(const std::string& what) {
  error_number_ = errno;
  error_ = what + ": " + std::strerror(error_number_);
}

bool ReplacementFile::Write(std::string_view bytes) {
  if (fd_ < 0 || failed_) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write " + temp_);
      failed_ = true;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // A large file reaches the disk while the rest is being made, so the sync
  // in Commit has little left to wait for.
  if (bytes.size() >= kEarlyWritebackSize)
    (void)sync_file_range(fd_, written_, static_cast<off_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
  written_ += static_cast<off_t>(bytes.size());
  return true;
}

bool ReplacementFile::Commit() {
  if (fd_ < 0 || failed_) return false;
  // mkstemp makes the file private; give it the old file's mode, or the
  // mode a plain create would have given.
  struct stat old_file;
  const mode_t mode = stat(target_.c_str(), &old_file) == 0 ? old_file.st_mode & 07777 : NewFileMode();
  (void)fchmod(fd_, mode);
  // A file an older version left 0644 heals here.
  ShareWithDirectoryGroup(fd_, target_);
  bool ok = true;
  if (fsync(fd_) != 0) {
    Fail("cannot flush " + temp_);
    ok = false;
  }
  // Renamed while still open and locked: a replace starting meanwhile never
  // sees it unlocked under its temporary name.
  if (ok && rename(temp_.c_str(), target_.c_str()) != 0) {
    Fail("cannot rename " + temp_ + " to " + target_);
    ok = false;
  }
  if (!ok) unlink(temp_.c_str());
  close(fd_);
  fd_ = -1;
  if (!ok) return false;
  SyncDirectoryOf(target_);
  return true;
}

void SyncDirectoryOf(const std::string& host_path) {
  const int dir_fd = open(HostDirOf(host_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  (void)fsync(dir_fd);
  close(dir_fd);
}

namespace {

int MoveIntoPlaceNoReplace(const std::string& temp, const std::string& host_target) {
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, host_target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the no-replace rename: a link fails the same way
  // when the target exists.
  if (link(temp.c_str(), host_target.c_str()) != 0) return errno;
  unlink(temp.c_str());
  return 0;
}

}  // namespace

int PublishNewFile(int fd, const std::string& temp, const std::string& host_target) {
  // mkstemp makes the file private.
  (void)fchmod(fd, NewFileMode());
  ShareWithDirectoryGroup(fd, host_target);
  if (fsync(fd) != 0) return errno;
  if (const int rc = MoveIntoPlaceNoReplace(temp, host_target); rc != 0) return rc;
  SyncDirectoryOf(host_target);
  return 0;
}

int PublishNewFile(const std::string& temp, const std::string& host_target) {
  const int fd = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  const int rc = PublishNewFile(fd, temp, host_target);
  close(fd);
  return rc;
}

int CreateNewFile(const std::string& host_target, std::string_view bytes) {
  std::string temp;
  const int fd = CreateTemporaryFor(host_target, &temp);
  if (fd < 0) return errno;
  int rc = WriteAll(fd, bytes.data(), bytes.size());
  if (rc == 0) rc = PublishNewFile(fd, temp, host_target);
  if (rc != 0) unlink(temp.c_str());
  close(fd);
  return rc;
}

bool ReplaceFileContents(std::string_view dos_path, std::string_view bytes, std::string* error) {
  ReplacementFile file(dos_path);
  bool ok = file.ok() && file.Write(bytes) && file.Commit();
  if (!ok && error != nullptr) *error = file.error();
  return ok;
}

}  // namespace vs::platform
