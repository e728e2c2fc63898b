/*
 * Finds child programs and runs them. FindProgram searches the running program's own directory,
 * then the current directory, then each PATH entry, and in each one FindInDirectory matches the
 * name without regard to case, with or without ".EXE". RunProgram forks, execs the host path with
 * its arguments as separate argv words, and waits. A close-on-exec pipe lets it tell a failed
 * chdir or exec from a program that ran and exited.
 */
#include "platform/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ascii_text.h"
#include "platform/environment.h"

extern char** environ;

namespace vs::platform {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  // Only a regular file that the current user may execute counts, so a directory with execute bits
  // is passed over.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// "VSDIMPRT.EXE" and "vsdimprt" both name the Linux program vsdimprt.
std::string FindInDirectory(const std::string& dir, std::string_view wanted) {
  std::string bare(wanted);
  // A trailing ".EXE" in any case is removed, so "VSDIMPRT.EXE" becomes "VSDIMPRT".
  if (bare.size() > 4 && EqualsIgnoreCase(std::string_view(bare).substr(bare.size() - 4), ".EXE")) {
    bare.resize(bare.size() - 4);
  }
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    // For bare "VSDIMPRT", both "vsdimprt" and "VsdImprt.exe" match.
    const bool matches = EqualsIgnoreCase(name, bare) ||
                         (name.size() == bare.size() + 4 && EqualsIgnoreCase(name.substr(0, bare.size()), bare) &&
                          EqualsIgnoreCase(name.substr(bare.size()), ".EXE"));
    if (!matches) continue;
    std::string candidate = dir + "/" + std::string(name);
    // A later executable match overwrites an earlier one. Unless the exact-case name turns up, the
    // last one readdir lists is used, and matches that are not executable are passed over.
    if (IsExecutableFile(candidate)) {
      found = candidate;
      if (bare == name) break;  // the exact name wins
    }
  }
  closedir(d);
  return found;
}

}  // namespace

std::string OwnDirectory() {
  char buffer[4096];
  // One byte is kept spare. readlink does not NUL-terminate, so the string is built from the
  // length n.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<std::size_t>(n));
  // This cuts at the last slash: "/opt/vs/bin/vsdscan" gives "/opt/vs/bin".
  return path.substr(0, path.rfind('/'));
}

std::string FindProgram(std::string_view dos_name) {
  // A name that contains a slash is taken as a host path and is only checked, never searched for.
  if (dos_name.find('/') != std::string_view::npos) {
    std::string path(dos_name);
    return IsExecutableFile(path) ? path : std::string();
  }
  std::string found;
  for (const std::string& dir : {OwnDirectory(), std::string(".")}) {
    // An empty own directory, from a failed readlink, is skipped.
    if (!dir.empty()) found = FindInDirectory(dir, dos_name);
    if (!found.empty()) return found;
  }
  std::string path = GetEnv("PATH");
  std::size_t pos = 0;
  // Using pos <= size lets a trailing colon yield one last empty entry. Empty entries are skipped
  // instead of being read as the current directory.
  while (pos <= path.size()) {
    std::size_t end = path.find(':', pos);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(pos, end - pos);
    if (!dir.empty()) {
      found = FindInDirectory(dir, dos_name);
      if (!found.empty()) return found;
    }
    pos = end + 1;
  }
  return {};
}

SpawnResult RunProgram(const std::string& host_program, const std::vector<std::string>& args, const std::string& cwd) {
  SpawnResult result;
  std::vector<char*> argv;
  // argv[0] is the host path itself. The pointers stay valid because host_program and args outlive
  // the execv call.
  argv.push_back(const_cast<char*>(host_program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The child reports a failed chdir or exec through this pipe, so that a
  // program that could not be started is told from one that exited.
  int report[2];
  // With O_CLOEXEC, a successful execv closes the write end. The parent's read then sees end of
  // file (0) instead of an errno.
  if (pipe2(report, O_CLOEXEC) != 0) {
    result.error = errno;
    return result;
  }
  pid_t pid = fork();
  if (pid < 0) {
    result.error = errno;
    close(report[0]);
    close(report[1]);
    return result;
  }
  if (pid == 0) {
    close(report[0]);
    // execv returns only on failure. When chdir fails, exec is skipped and chdir's errno is
    // reported instead.
    if (cwd.empty() || chdir(cwd.c_str()) == 0) execv(host_program.c_str(), argv.data());
    int err = errno;
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
    // parent.
    _exit(127);
  }
  // The parent must close its own write end, or the read below would never see end of file.
  close(report[1]);
  int child_errno = 0;
  ssize_t n;
  do {
    n = read(report[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  int status = 0;
  // The child is reaped in both cases, so none is left behind even when it could not start.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  // A full errno-sized read means exec never happened, so the child's 127 status is ignored.
  if (n == static_cast<ssize_t>(sizeof child_errno)) {
    result.error = child_errno;
    return result;
  }
  result.started = true;
  // exit_code stays -1 for a killed child, and signal stays 0 for one that exited.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace vs::platform
