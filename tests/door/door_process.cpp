/*
 * Runs the door program as a child whose standard input and output are pipes, so a test can type
 * keys and wait for text. The constructor spawns the child in its own process group with a merged
 * environment, and Send writes to the input pipe. Expect and Wait pull output through Pump into
 * output_, which only grows, while cursor_ marks how far Expect has consumed, so each Expect
 * searches only after the previous match. exit_code_ stays -2 until the child is reaped; the
 * destructor and KillGroup check it to decide whether a kill is still needed. Failures go to one
 * process-wide handler that tests can replace.
 */
#include "door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include <functional>
#include <iostream>

extern char** environ;

namespace vs::testing {
namespace {

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Makes bytes visible in failure messages. A newline shows as \n followed by a real line break, CR
// as \r, and any other byte below 0x20 or from 0x7F up as hex, so byte 0xFE becomes <FE>.
std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n')
      out += "\\n\n";
    else if (c == '\r')
      out += "\\r";
    else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    } else
      out += static_cast<char>(c);
  }
  return out;
}

// A function-local static, so the default handler exists before any test replaces it, and one
// handler serves every DoorProcess.
std::function<void(const std::string&)>& FailureHandler() {
  static std::function<void(const std::string&)> handler = [](const std::string& text) { std::cerr << text << "\n"; };
  return handler;
}

void Fail(const std::string& text) { FailureHandler()(text); }

}  // namespace

void DoorProcess::SetFailureHandler(std::function<void(const std::string&)> handler) {
  FailureHandler() = std::move(handler);
}

DoorProcess::DoorProcess(const std::string& cwd, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, const std::string& program_path) {
  int to_child[2], from_child[2];
  // On this early return pid_, input_fd_ and output_fd_ all stay -1, so Send does nothing and Wait
  // returns -1.
  if (pipe(to_child) != 0 || pipe(from_child) != 0) {
    Fail("pipe failed");
    return;
  }
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = name == "Vostr";
    // An inherited variable is copied unless env has an entry with the same name. The env entries
    // are then appended, so a supplied name replaces the inherited one instead of duplicating it.
    for (const std::string& extra : env) replaced = replaced || extra.substr(0, extra.find('=')) == name;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> envp;
  // envp and argv point into the strings of environment and argv_text, which must not change until
  // posix_spawn has returned.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // argv[0] is the program path itself.
  std::string program = program_path.empty() ? std::string(VS_BIN_DIR) + "/vostrand" : program_path;
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output and standard error share one pipe, so output_ holds both, interleaved as the
  // door wrote them.
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 2);
  // The child drops the parent's pipe ends, so the door sees end of input once the parent closes
  // input_fd_.
  posix_spawn_file_actions_addclose(&actions, to_child[1]);
  posix_spawn_file_actions_addclose(&actions, from_child[0]);
  // addchdir_np is a non-portable extension that changes the child's working directory before the
  // program starts.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  // A group of its own, as a BBS node's door has, so that a test can end
  // the door with everything it started.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's own pid its group id, which is why KillGroup can signal -pid_.
  posix_spawnattr_setpgroup(&attributes, 0);
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // Without these closes the output pipe would never reach end of file after the door exits,
  // because the parent would still hold a writing end.
  close(to_child[0]);
  close(from_child[1]);
  input_fd_ = to_child[1];
  output_fd_ = from_child[0];
  if (rc != 0) {
    Fail("cannot start " + program + ": " + std::strerror(rc));
    pid_ = -1;
  }
  // Ignored for the whole test process, so writing keys after the door has exited makes write fail
  // in Send instead of ending the test.
  signal(SIGPIPE, SIG_IGN);
}

DoorProcess::~DoorProcess() {
  // Only a child that was never reaped is killed, and only that pid, not its group.
  if (pid_ > 0 && exit_code_ == -2) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (input_fd_ >= 0) close(input_fd_);
  if (output_fd_ >= 0) close(output_fd_);
}

void DoorProcess::Send(std::string_view keys) {
  if (input_fd_ < 0) return;
  std::size_t sent = 0;
  while (sent < keys.size()) {
    const ssize_t n = write(input_fd_, keys.data() + sent, keys.size() - sent);
    // A failed or zero write drops the remaining keys without a report; a later Expect then
    // reports the missing screen.
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

void DoorProcess::CloseInput() {
  if (input_fd_ >= 0) close(input_fd_);
  input_fd_ = -1;
}

bool DoorProcess::Pump(int timeout_ms) {
  if (output_ended_ || output_fd_ < 0) return false;
  struct pollfd p {
    output_fd_, POLLIN, 0
  };
  // A timeout or poll error counts as still running: the call returns true with nothing read.
  if (poll(&p, 1, timeout_ms) <= 0) return true;
  char buffer[65536];
  const ssize_t n = read(output_fd_, buffer, sizeof buffer);
  // Zero bytes means every writer has closed the pipe, the door and anything it started that kept
  // it; after that Pump always returns false.
  if (n <= 0) {
    output_ended_ = true;
    return false;
  }
  output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool DoorProcess::Expect(std::string_view text, int timeout_ms) {
  const long long deadline = NowMs() + timeout_ms;
  for (;;) {
    const std::size_t at = output_.find(text, cursor_);
    if (at != std::string::npos) {
      cursor_ = at + text.size();
      return true;
    }
    const long long left = deadline - NowMs();
    // Waits in slices of at most 200 ms so the deadline is checked between reads; with 450 ms
    // left, Pump waits up to 200 ms.
    if (left <= 0 || !Pump(static_cast<int>(std::min<long long>(left, 200)))) {
      if (output_.find(text, cursor_) != std::string::npos) continue;
      // Shows at most 3000 bytes of unconsumed output and leaves cursor_ unchanged, so a later
      // Expect can still match that text.
      Fail("screen text not seen: \"" + Printable(text) + "\"\nafter:\n" +
           Printable(output_.substr(cursor_).substr(0, 3000)));
      return false;
    }
  }
}

void DoorProcess::KillGroup() {
  if (pid_ <= 0 || exit_code_ != -2) return;
  // The negative pid signals the whole group made at spawn, so processes the door started die too.
  // 128 + SIGKILL matches what Wait reports for a killed child.
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  exit_code_ = 128 + SIGKILL;
}

int DoorProcess::Wait(int timeout_ms) {
  // -1 for a child that never started; a finished child returns its stored code on every later
  // call.
  if (pid_ <= 0) return -1;
  if (exit_code_ != -2) return exit_code_;
  const long long deadline = NowMs() + timeout_ms;
  int status = 0;
  for (;;) {
    // Keeps draining output while polling for the exit, so a door blocked on a full pipe can still
    // finish.
    Pump(20);
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (NowMs() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      Fail("door did not end; screen:\n" + Printable(output_.substr(cursor_).substr(0, 3000)));
      exit_code_ = -1;
      return -1;
    }
  }
  // After the exit, reads until end of file on the pipe, so the final screen is in output_ before
  // the code is returned.
  while (Pump(50)) {
  }
  // A normal exit gives its status and a signal gives 128 plus the signal number, so SIGKILL gives
  // 137.
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return exit_code_;
}

}  // namespace vs::testing
