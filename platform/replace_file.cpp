#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos_path.h"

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

}  // namespace

std::string UniqueTempFile(std::string_view dos_dir, bool keep_file) {
  HostPath dir = ToHostPath(WithTrailingBackslash(dos_dir.empty() ? std::string_view(".") : dos_dir));
  if (!dir.ok) return {};
  std::string path;
  int fd = MakeTemp(dir.path, "VS", &path);
  if (fd < 0) return {};
  close(fd);
  if (!keep_file) unlink(path.c_str());
  return path;
}

ReplacementFile::ReplacementFile(std::string_view dos_path) {
  HostPath host = ToHostPath(dos_path);
  if (!host.ok) {
    error_ = host.error;
    return;
  }
  target_ = host.path;
  fd_ = MakeTemp(HostDirOf(target_), ".vsnew", &temp_);
  if (fd_ < 0) error_ = "cannot create a temporary file beside " + target_ + ": " + std::strerror(errno);
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) {
    close(fd_);
    unlink(temp_.c_str());
  }
}

bool ReplacementFile::Write(std::string_view bytes) {
  if (fd_ < 0 || failed_) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = "cannot write " + temp_ + ": " + std::strerror(errno);
      failed_ = true;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReplacementFile::Commit() {
  if (fd_ < 0 || failed_) return false;
  // mkstemp makes the file private; give it the old file's mode, or the
  // mode a plain create would have given.
  struct stat old_file;
  mode_t mode;
  if (stat(target_.c_str(), &old_file) == 0) {
    mode = old_file.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  (void)fchmod(fd_, mode);
  bool ok = true;
  if (fsync(fd_) != 0) {
    error_ = "cannot flush " + temp_ + ": " + std::strerror(errno);
    ok = false;
  }
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 && ok) {
    error_ = "cannot close " + temp_ + ": " + std::strerror(errno);
    ok = false;
  }
  if (ok && rename(temp_.c_str(), target_.c_str()) != 0) {
    error_ = "cannot rename " + temp_ + " to " + target_ + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    unlink(temp_.c_str());
    return false;
  }
  // The rename reaches the disk with the directory.
  int dir_fd = open(HostDirOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    close(dir_fd);
  }
  return true;
}

bool ReplaceFileContents(std::string_view dos_path, std::string_view bytes, std::string* error) {
  ReplacementFile file(dos_path);
  bool ok = file.ok() && file.Write(bytes) && file.Commit();
  if (!ok && error != nullptr) *error = file.error();
  return ok;
}

}  // namespace vs::platform
