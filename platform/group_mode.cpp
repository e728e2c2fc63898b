#include "platform/group_mode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vs::platform {
namespace {

// The directory that holds host_path, a directory's own trailing slash aside.
std::string ParentDirOf(const std::string& host_path) {
  std::string path = host_path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// An open that a dangling symbolic link keeps from ever telling "made" from
// "was there" gives up the test after this many turns.
constexpr int kCreateTurns = 4;

}  // namespace

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

mode_t GroupSharedMode(mode_t made, mode_t dir_mode, bool is_directory) {
  if ((dir_mode & S_IWGRP) == 0) return made;
  mode_t mode = made | S_IRGRP | S_IWGRP;
  if (is_directory || (made & S_IXUSR) != 0) mode |= S_IXGRP;
  if (is_directory) mode |= dir_mode & S_ISGID;
  return mode;
}

void ShareWithDirectoryGroup(int fd, const std::string& host_path) {
  struct stat dir, own;
  if (stat(ParentDirOf(host_path).c_str(), &dir) != 0 || fstat(fd, &own) != 0) return;
  if ((dir.st_mode & S_IWGRP) == 0) return;
  // Without a setgid directory the file has this user's own group.
  if (own.st_gid != dir.st_gid) (void)fchown(fd, static_cast<uid_t>(-1), dir.st_gid);
  const mode_t made = own.st_mode & 07777;
  const mode_t wanted = GroupSharedMode(made, dir.st_mode, S_ISDIR(own.st_mode));
  if (wanted != made) (void)fchmod(fd, wanted);
}

void ShareWithDirectoryGroup(const std::string& host_path) {
  const int fd = open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  ShareWithDirectoryGroup(fd, host_path);
  close(fd);
}

int OpenCreatingShared(const std::string& host_path, int oflags) {
  for (int turn = 0; turn < kCreateTurns; ++turn) {
    const int made = open(host_path.c_str(), oflags | O_CREAT | O_EXCL, 0666);
    if (made >= 0) {
      ShareWithDirectoryGroup(made, host_path);
      return made;
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST || (oflags & O_EXCL) != 0) return -1;
    const int existing = open(host_path.c_str(), oflags & ~O_CREAT);
    // Gone between the two opens: make it again.
    if (existing >= 0 || (errno != ENOENT && errno != EINTR)) return existing;
  }
  int fd;
  do {
    fd = open(host_path.c_str(), oflags | O_CREAT, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int MakeSharedDirectory(const std::string& host_path) {
  if (mkdir(host_path.c_str(), 0777) != 0) return errno;
  const int fd = open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    ShareWithDirectoryGroup(fd, host_path);
    close(fd);
  }
  return 0;
}

int MakeSharedDirectories(const std::string& host_path, std::string* failed_part) {
  for (std::size_t i = 1; i <= host_path.size(); ++i) {
    if (i < host_path.size() && host_path[i] != '/') continue;
    const std::string part = host_path.substr(0, i);
    struct stat st;
    if (stat(part.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      if (failed_part != nullptr) *failed_part = part;
      return ENOTDIR;
    }
    const int rc = MakeSharedDirectory(part);
    // Another program may make it at the same moment.
    if (rc != 0 && !(rc == EEXIST && stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
      if (failed_part != nullptr) *failed_part = part;
      return rc;
    }
  }
  return 0;
}

}  // namespace vs::platform
