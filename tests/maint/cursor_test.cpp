// vsdmaint on a terminal: the cursor is hidden while it runs and shown
// again, with the screen given back, when it ends or is interrupted.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/maint/maint_site.h"

namespace vs::testing {
namespace {

constexpr std::string_view kHidden = "\x1b[?25l";
constexpr std::string_view kGivenBack =
    "\x1b[?25h\x1b[0m\x1b"
    "7\x1b[r\x1b"
    "8";

struct TerminalRun {
  std::string output;
  int status = 0;
};

// Runs vsdmaint on a pty. With signal_number set, the signal is sent once
// the setup record is being read, in the middle of the run.
TerminalRun RunOnTerminal(const MaintSite& site, const std::vector<std::string>& args, int signal_number) {
  int master = -1;
  int slave = -1;
  TerminalRun run;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  const std::string program = std::string(VS_BIN_DIR) + "/vsdmaint";
  const std::vector<std::string> env = site.Environment();
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    if (chdir((site / "WORK").c_str()) != 0) _exit(126);
    ExecWithEnvironment(program, args, env);
  }
  close(slave);
  bool signalled = signal_number == 0;
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 10000) <= 0) break;  // a hung run fails below
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the program has ended
    run.output.append(buffer, static_cast<std::size_t>(n));
    if (!signalled && run.output.find("Reading Configuration File") != std::string::npos) {
      kill(pid, signal_number);
      signalled = true;
    }
  }
  if (!signalled) kill(pid, SIGKILL);
  waitpid(pid, &run.status, 0);
  close(master);
  return run;
}

bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(MaintTerminal, CursorComesBackAtTheEndAndOnInterrupt) {
  struct Case {
    const char* what;
    int signal_number;
  };
  for (const Case& c : {Case{"usage screen", 0}, Case{"SIGINT", SIGINT}, Case{"SIGTERM", SIGTERM}}) {
    SCOPED_TRACE(c.what);
    MaintSite site;
    site.WriteSetup();
    // The listing is a FIFO without a writer: CONVERT waits in its open
    // until the signal comes.
    ASSERT_EQ(mkfifo((site / "WORK/LIST.TXT").c_str(), 0600), 0);
    const std::vector<std::string> args = c.signal_number == 0 ? std::vector<std::string>{"HELP"}
                                                               : std::vector<std::string>{"CONVERT", "LIST.TXT", "OUT"};
    TerminalRun run = RunOnTerminal(site, args, c.signal_number);
    const std::size_t hidden = run.output.find(kHidden);
    ASSERT_NE(hidden, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(kGivenBack, hidden), std::string::npos) << run.output;
    // The usage screen stops inside a line: the prompt is to start on the next.
    const std::string end = std::string(kGivenBack) + (c.signal_number == 0 ? "\r\r\n" : "");
    EXPECT_TRUE(EndsWith(run.output, end)) << run.output;
    if (c.signal_number == 0) {
      EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1);
    } else {
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal_number) << run.status;
    }
  }
}

}  // namespace
}  // namespace vs::testing
