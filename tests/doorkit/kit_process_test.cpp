// A small door built on the kit (kit_probe), run as a process: every way the
// door can end runs the before-exit hook once and ends with the right code;
// the log file line for line; local mode in a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

#include "doorkit/drop_file.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "tests/platform/temp_dir.h"

namespace vs::doorkit {
namespace {

constexpr long long kDec12At090507 = 1797066307;  // Sat 12 Dec 2026 09:05:07 UTC
constexpr long long kDec12At143000 = 1797085800;

constexpr int kDropSocketFd = 200;

std::string Door32(int minutes) {
  return "0\n0\n38400\nTest BBS\n1\nJane Caller\njane\n30\n" + std::to_string(minutes) + "\n1\n7\n";
}

// For Probe's pty_slave: standard input from /dev/null (as WWIV starts its
// socket doors), output on a pipe.
constexpr int kStdinNull = -2;

// The probe started in dir, on pipes (or on the slave side of a pty).
class Probe {
 public:
  // socket >= 0: handed to the probe as descriptor kDropSocketFd, for a
  // DOOR32.SYS to name. env: NAME=value pairs set in the probe.
  Probe(const testing::TempDir& dir, std::vector<std::string> args, int pty_slave = -1, int pty_master = -1,
        int socket = -1, std::vector<std::string> env = {}) {
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2];
    if (pty_slave < 0) {
      EXPECT_EQ(pipe(in), 0);
      EXPECT_EQ(pipe(out), 0);
    }
    if (pty_slave == kStdinNull) {
      close(in[0]);
      in[0] = open("/dev/null", O_RDONLY);
    }
    EXPECT_EQ(pipe(err), 0);
    pid_ = fork();
    if (pid_ == 0) {
      if (pty_slave >= 0) {
        // Not the terminal's session leader: its end must not hang the
        // terminal up before the test has looked at its modes.
        dup2(pty_slave, 0);
        dup2(pty_slave, 1);
        setenv("LANG", "C.UTF-8", 1);
      } else {
        dup2(in[0], 0);
        dup2(out[1], 1);
        unsetenv("LANG");
      }
      dup2(err[1], 2);
      if (socket >= 0) dup2(socket, kDropSocketFd);
      for (int fd = 3; fd < 256; ++fd) {
        if (fd != kDropSocketFd || socket < 0) close(fd);
      }
      for (std::string& e : env) putenv(e.data());
      if (chdir(dir.path().c_str()) != 0) _exit(99);
      unsetenv("LC_ALL");
      unsetenv("LC_CTYPE");
      setenv("TZ", "UTC", 1);
      std::vector<char*> argv{const_cast<char*>(VS_KIT_PROBE)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(VS_KIT_PROBE, argv.data());
      _exit(98);
    }
    if (pty_slave >= 0) {
      to_ = from_ = pty_master;
      owns_line_ = false;
    } else {
      close(in[0]);
      close(out[1]);
      to_ = in[1];
      from_ = out[0];
    }
    close(err[1]);
    err_ = err[0];
  }
  ~Probe() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (owns_line_) {
      close(to_);
      close(from_);
    }
    close(err_);
  }

  void Send(std::string_view keys) { ASSERT_EQ(write(to_, keys.data(), keys.size()), ssize_t(keys.size())); }
  void CloseInput() {
    close(to_);
    to_ = -1;
  }
  void CloseOutput() {
    close(from_);
    from_ = -1;
  }
  // Reads the probe's output until text has appeared (true) or 10 s pass.
  bool WaitFor(std::string_view text) {
    const long long until = platform::MonotonicMs() + 10000;
    while (seen_.find(text) == std::string::npos) {
      if (platform::MonotonicMs() > until || !ReadSome(100)) return seen_.find(text) != std::string::npos;
    }
    return true;
  }
  // One read of output within timeout_ms; false at its end.
  bool ReadSome(int timeout_ms) {
    if (from_ < 0) return false;
    struct pollfd p {
      from_, POLLIN, 0
    };
    if (poll(&p, 1, timeout_ms) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(from_, buf, sizeof buf);
    if (n <= 0) return false;
    seen_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  // Exit code, after collecting the rest of the output; -1 for a signal or hang.
  int Wait() {
    int status = 0;
    const long long until = platform::MonotonicMs() + 15000;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (platform::MonotonicMs() > until) return -1;
      ReadSome(10);
    }
    pid_ = -1;
    for (struct pollfd p{from_, POLLIN, 0}; from_ >= 0 && poll(&p, 1, 0) > 0 && ReadSome(0);) {
    }
    char buf[4096];
    for (ssize_t n; (n = read(err_, buf, sizeof buf)) > 0;) stderr_.append(buf, static_cast<std::size_t>(n));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Signal(int sig) { kill(pid_, sig); }
  const std::string& output() const { return seen_; }
  const std::string& errors() const { return stderr_; }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1, err_ = -1;
  bool owns_line_ = true;
  std::string seen_, stderr_;
};

std::vector<std::string> LogLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "log ends without CR LF";
  return lines;
}

TEST(KitProcess, LogFileLineForLine) {
  testing::TempDir dir;
  dir.Write("door32.sys", Door32(60));
  for (const long long now : {kDec12At090507, kDec12At143000}) {
    // The alias by default, the real name by option.
    std::vector<std::string> args{"--now", std::to_string(now)};
    if (now == kDec12At143000) args.push_back("--realname");
    Probe probe(dir, args);
    ASSERT_TRUE(probe.WaitFor("Ready"));
    probe.Send("q");
    EXPECT_EQ(probe.Wait(), 10);
  }
  const std::string drop_line = "Drop file " + (dir / "door32.sys") + ", caller on standard input/output";
  EXPECT_EQ(LogLines(dir.Read("PROBE7.LOG")), (std::vector<std::string>{
                                                  "",
                                                  "----------  Sat 12 Dec 26, Probe(TM) V1.01",
                                                  ">  9:05:07  jane entering door",
                                                  ">  9:05:07  " + drop_line,
                                                  ">  9:05:07  User requested to return to the board",
                                                  ">  9:05:07  hook ran",
                                                  ">  9:05:07  Exiting door with errorlevel 10",
                                                  "",
                                                  "----------  Sat 12 Dec 26, Probe(TM) V1.01",
                                                  "> 14:30:00  Jane Caller entering door",
                                                  "> 14:30:00  " + drop_line,
                                                  "> 14:30:00  User requested to return to the board",
                                                  "> 14:30:00  hook ran",
                                                  "> 14:30:00  Exiting door with errorlevel 10",
                                              }));
}

// Every way out: the hook runs once, the code and the last log line fit.
TEST(KitProcess, EveryExitRunsTheHookOnce) {
  enum Action { kKeys, kEof, kBrokenPipe, kSignalInPrompt, kWait };
  struct Case {
    const char* name;
    Action action;
    const char* keys;
    int signal;
    int minutes;
    const char* config;
    std::vector<std::string> args;
    int code;
    const char* last_log;
    const char* caller_sees;
  } cases[] = {
      {"quit", kKeys, "q", 0, 60, "", {}, 10, "Exiting door with errorlevel 10", "Updating File Requests"},
      {"log off", kKeys, "g", 0, 60, "", {}, 11, "Exiting door with errorlevel 11", "Updating File Requests"},
      {"exit inside the hook", kKeys, "x", 0, 60, "", {}, 12, "hook ran", "Updating File Requests"},
      {"end of input", kEof, "", 0, 60, "", {}, kKitExitCarrierLost, "Carrier lost, exiting door", ""},
      {"broken pipe", kBrokenPipe, "k", 0, 60, "", {}, kKitExitCarrierLost, "Carrier lost, exiting door", ""},
      {"SIGHUP in a prompt",
       kSignalInPrompt,
       "a",
       SIGHUP,
       60,
       "",
       {},
       kKitExitCarrierLost,
       "Carrier lost, exiting door",
       "Updating File Requests"},
      {"SIGTERM in a prompt",
       kSignalInPrompt,
       "a",
       SIGTERM,
       60,
       "",
       {},
       kKitExitCarrierLost,
       "Carrier lost, exiting door",
       "Updating File Requests"},
      {"time limit",
       kWait,
       "",
       0,
       1,
       "",
       {"--scale", "120"},
       kKitExitTimeLimit,
       "User time expired, exiting door",
       "only 1 minute(s) left"},
      {"time limit while busy",
       kKeys,
       "b",
       0,
       1,
       "",
       {"--scale", "120"},
       kKitExitTimeLimit,
       "User time expired, exiting door",
       "time for this call is used up"},
      {"MaximumDoorTime",
       kWait,
       "",
       0,
       60,
       "MaximumDoorTime 1",
       {"--scale", "120"},
       kKitExitTimeLimit,
       "User time expired, exiting door",
       "time for this call is used up"},
      {"inactivity",
       kWait,
       "",
       0,
       60,
       "InactivityTimeout 60",
       {"--scale", "60"},
       kKitExitInactivity,
       "Inactivity timeout, exiting door",
       "Are you still there?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    dir.Write("door32.sys", Door32(c.minutes));
    dir.Write("VOSTRAND.CFG", std::string(c.config) + "\r\nCharset CP437");  // no charset question to wait out
    Probe probe(dir, c.args);
    ASSERT_TRUE(probe.WaitFor("Ready"));
    switch (c.action) {
      case kKeys: probe.Send(c.keys); break;
      case kEof: probe.CloseInput(); break;
      case kBrokenPipe:
        probe.CloseOutput();
        probe.Send(c.keys);  // the echo of the key meets a closed pipe
        break;
      case kSignalInPrompt:
        probe.Send(c.keys);
        ASSERT_TRUE(probe.WaitFor("Choice? "));
        probe.Signal(c.signal);
        break;
      case kWait: break;
    }
    EXPECT_EQ(probe.Wait(), c.code);
    EXPECT_EQ(dir.Read("HOOK.TXT"), "hook\n");
    const std::vector<std::string> log = LogLines(dir.Read("PROBE7.LOG"));
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find(c.last_log), std::string::npos) << log.back();
    EXPECT_NE(probe.output().find(c.caller_sees), std::string::npos) << probe.output();
    if (c.code == kKitExitTimeLimit || c.code == kKitExitInactivity) {
      // Why the call ended stays on screen: it comes after the hook's clear.
      const std::string last_screen = probe.output().substr(probe.output().rfind("\x1b[2J"));
      EXPECT_NE(last_screen.find(c.code == kKitExitTimeLimit ? "used up" : "for too long"), std::string::npos)
          << last_screen;
    }
    EXPECT_EQ(probe.errors(), "");
    // "Local console" lines never reach a caller.
    EXPECT_EQ(probe.output().find("LOG FILE name"), std::string::npos);
  }
}

TEST(KitProcess, CreditWrittenBackAtExit) {
  testing::TempDir dir;
  std::string exitinfo(1006, '\0');
  auto* p = reinterpret_cast<platform::Byte*>(exitinfo.data());
  platform::PutPascal(p + kExitInfoName, 35, "Erin Exit");
  platform::PutU16(p + kExitInfoClassic.credit, 10);
  platform::PutU16(p + kExitInfoClassic.minutes_left, 30);
  for (std::size_t i = 0; i < exitinfo.size(); ++i) {
    if (i < kExitInfoName || i > kExitInfoClassic.minutes_left + 1) p[i] = static_cast<platform::Byte>(i * 7);
  }
  platform::PutU16(p + kExitInfoBaud, 2400);
  dir.Write("EXITINFO.BBS", exitinfo);
  Probe probe(dir, {});
  ASSERT_TRUE(probe.WaitFor("Ready"));
  probe.Send("ccq");
  EXPECT_EQ(probe.Wait(), 10);
  platform::PutU16(p + kExitInfoClassic.credit, 20);
  EXPECT_EQ(dir.Read("EXITINFO.BBS"), exitinfo);
  EXPECT_EQ(dir.Read("HOOK.TXT"), "hook\n");
}

TEST(KitProcess, BrokenDropFileEndsWithClearError) {
  struct Case {
    const char* file;
    std::string bytes;
    const char* error;
  } cases[] = {
      {nullptr, "", "No drop file (EXITINFO.BBS, DOOR32.SYS, DOOR.SYS or DORINFOn.DEF) found"},
      // What reaches the caller before the terminal is known is plain ASCII.
      {"DOOR32.SYS", "0\n0\n0\nX\n1\nJ\n\n10\n10\n\xFE\xDB\n1\n", "line 10 (emulation) is \"??\""},
      {"DOOR32.SYS", "2\n5\n", "Drop file DOOR32.SYS: has 2 lines, 11 are needed"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    if (c.file != nullptr) dir.Write(c.file, c.bytes);
    Probe probe(dir, {});
    EXPECT_EQ(probe.Wait(), kKitExitInitFailure);
    EXPECT_NE(probe.errors().find(c.error), std::string::npos) << probe.errors();
    for (const char ch : probe.errors()) EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << probe.errors();
    EXPECT_EQ(probe.output(), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "HOOK.TXT"));
  }
}

std::string Door32Socket(int handle, const std::string& software = "Test BBS", int comm_type = 2) {
  return std::to_string(comm_type) + "\n" + std::to_string(handle) + "\n38400\n" + software +
         "\n1\nJane Caller\njane\n30\n60\n1\n7\n";
}

// Up to 10 s of what arrives on fd until text is in it; "" at end of input.
std::string ReadUntil(int fd, std::string_view text, bool* ended = nullptr) {
  std::string seen;
  const long long until = platform::MonotonicMs() + 10000;
  while (seen.find(text) == std::string::npos && platform::MonotonicMs() < until) {
    struct pollfd p {
      fd, POLLIN, 0
    };
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
      if (ended != nullptr) *ended = true;
      break;
    }
    seen.append(buf, static_cast<std::size_t>(n));
  }
  return seen;
}

// A BBS that relays the call through a pty but leaves its socket open in the
// door (Magicka) must not have the door read the socket too.
TEST(KitProcess, OneConnectionChosenSoundly) {
  struct Case {
    const char* what;
    bool pty;
    bool socket_named;
    std::vector<std::string> args;
    bool on_socket;
  } cases[] = {
      {"pty, DOOR32.SYS names an open socket", true, true, {}, false},
      {"pty, no socket", true, false, {}, false},
      {"pipes, DOOR32.SYS names an open socket", false, true, {}, true},
      {"pty, socket forced", true, true, {"--socket"}, true},
      {"pipes, stdio forced", false, true, {"--stdio"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    dir.Write("door32.sys", c.socket_named ? Door32Socket(kDropSocketFd) : Door32(60));
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int master = -1, slave = -1;
    if (c.pty) {
      ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    }
    {
      Probe probe(dir, c.args, slave, master, c.socket_named ? pair[1] : -1);
      if (c.on_socket) {
        EXPECT_NE(ReadUntil(pair[0], "Ready").find("Ready"), std::string::npos);
        ASSERT_EQ(write(pair[0], "q", 1), 1);
      } else {
        ASSERT_TRUE(probe.WaitFor("Ready"));
        probe.Send("q");
      }
      EXPECT_EQ(probe.Wait(), 10);
      if (c.on_socket) {
        EXPECT_EQ(probe.output().find("Ready"), std::string::npos) << "standard output got output too";
      } else {
        struct pollfd p {
          pair[0], POLLIN, 0
        };
        EXPECT_EQ(poll(&p, 1, 0), 0) << "the socket got output too";
      }
      const std::string log = dir.Read("PROBE7.LOG");
      EXPECT_NE(log.find(c.on_socket ? ", caller on socket 200" : ", caller on standard input/output"),
                std::string::npos)
          << log;
    }
    close(pair[0]);
    close(pair[1]);
    if (c.pty) {
      close(master);
      close(slave);
    }
  }
  testing::TempDir dir;
  dir.Write("door32.sys", Door32(60));
  Probe probe(dir, {"--socket"});
  EXPECT_EQ(probe.Wait(), kKitExitInitFailure);
  EXPECT_NE(probe.errors().find("names no open socket"), std::string::npos) << probe.errors();
}

// G asks the BBS to end the call: Synchronet's hangup.now in SBBSNODE, and the
// DOOR32.SYS socket shut down also when the call comes through a pty.
TEST(KitProcess, LogOffEndsTheCallTheBbsWay) {
  for (const char* key : {"g", "q"}) {
    SCOPED_TRACE(key);
    testing::TempDir dir;
    std::filesystem::create_directory(dir / "node1");
    dir.Write("door32.sys", Door32Socket(kDropSocketFd));
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
      Probe probe(dir, {}, slave, master, pair[1], {"SBBSNODE=" + (dir / "node1") + "/"});
      ASSERT_TRUE(probe.WaitFor("Ready"));
      probe.Send(key);
      const bool logoff = std::string(key) == "g";
      EXPECT_EQ(probe.Wait(), logoff ? 11 : 10);
      EXPECT_EQ(std::filesystem::exists(dir / "node1/hangup.now"), logoff);
      // The test still holds the socket: only a shutdown ends its input.
      bool ended = false;
      struct pollfd p {
        pair[0], POLLIN, 0
      };
      if (poll(&p, 1, 0) > 0) ReadUntil(pair[0], "never", &ended);
      EXPECT_EQ(ended, logoff);
      const std::string log = dir.Read("PROBE7.LOG");
      EXPECT_EQ(log.find("Asked the BBS to end the call (" + (dir / "node1") + "/hangup.now)") != std::string::npos,
                logoff)
          << log;
    }
    close(pair[0]);
    close(pair[1]);
    close(master);
    close(slave);
  }
}

// Whether the socket the test holds (its other end is in the probe) was shut
// down: its input ends although the test keeps both ends open.
bool SocketShutDown(int fd) {
  bool ended = false;
  struct pollfd p {
    fd, POLLIN, 0
  };
  if (poll(&p, 1, 0) > 0) ReadUntil(fd, "never", &ended);
  return ended;
}

// WWIV writes comm type 0 for both exec modes. "DOOR32 (Socket)" gives the
// door /dev/null as standard input: the socket is the line. "STDIO" relays
// the call through a pty: the pty is the line, and G shuts the socket down.
// Line 9 is seconds: 60 is one minute.
TEST(KitProcess, WwivSocketIsTheLineWhateverTheCommType) {
  for (const bool pty : {false, true}) {
    SCOPED_TRACE(pty ? "STDIO" : "DOOR32 (Socket)");
    testing::TempDir dir;
    dir.Write("door32.sys", Door32Socket(kDropSocketFd, "WWIV 5.9.0", 0));
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int master = -1, slave = kStdinNull;
    if (pty) {
      ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    }
    {
      Probe probe(dir, {}, slave, master, pair[1]);
      if (pty) {
        ASSERT_TRUE(probe.WaitFor("jane 1 min"));
        probe.Send("g");
      } else {
        EXPECT_NE(ReadUntil(pair[0], "jane 1 min").find("jane 1 min"), std::string::npos);
        ASSERT_EQ(write(pair[0], "g", 1), 1);
      }
      EXPECT_EQ(probe.Wait(), 11);
      EXPECT_TRUE(SocketShutDown(pair[0]));
      EXPECT_NE(dir.Read("PROBE7.LOG").find(pty ? ", caller on standard input/output" : ", caller on socket 200"),
                std::string::npos);
    }
    close(pair[0]);
    close(pair[1]);
    if (pty) {
      close(master);
      close(slave);
    }
  }
}

// Magicka runs a socket door inside the caller's node process, which ends
// without its clean-up when the socket is shut down, and the caller could not
// log in again: G leaves the line open and tells the caller to log off at
// the BBS. Its stdio doors (a pty) end the call by the socket, cleanly.
TEST(KitProcess, MagickaSocketDoorLeavesTheCallToMagicka) {
  for (const bool pty : {false, true}) {
    SCOPED_TRACE(pty ? "stdio entry" : "socket entry");
    testing::TempDir dir;
    dir.Write("door32.sys", Door32Socket(kDropSocketFd, "Magicka 0.15"));
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int master = -1, slave = -1;
    if (pty) {
      ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    }
    {
      Probe probe(dir, pty ? std::vector<std::string>{} : std::vector<std::string>{"--socket"}, slave, master, pair[1]);
      if (pty) {
        ASSERT_TRUE(probe.WaitFor("Ready"));
        probe.Send("g");
      } else {
        ReadUntil(pair[0], "Ready");
        ASSERT_EQ(write(pair[0], "g", 1), 1);
      }
      EXPECT_EQ(probe.Wait(), 11);
      const std::string log = dir.Read("PROBE7.LOG");
      if (pty) {
        EXPECT_TRUE(SocketShutDown(pair[0]));
      } else {
        EXPECT_NE(ReadUntil(pair[0], "log off there.\r\n").find("Back to the BBS: this door cannot end the call"),
                  std::string::npos);
        EXPECT_FALSE(SocketShutDown(pair[0]));
        EXPECT_NE(log.find("Line left open: Magicka 0.15 ends the call itself when the caller logs off there"),
                  std::string::npos)
            << log;
      }
      EXPECT_NE(log.find("Exiting door with errorlevel 11"), std::string::npos) << log;
    }
    close(pair[0]);
    close(pair[1]);
    if (pty) {
      close(master);
      close(slave);
    }
  }
}

TEST(KitProcess, LocalModeInATerminal) {
  testing::TempDir dir;
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios before {};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  {
    Probe probe(dir, {"--local"}, slave, master);
    ASSERT_TRUE(probe.WaitFor("Please Enter Your Name [Enter to Sysop] > "));
    EXPECT_NE(probe.output().find("\xE2\x96\xA0 Running Local Mode"), std::string::npos);  // 0xFE as UTF-8
    probe.Send("S\xC3\xA4m Sysop\r");  // typed in UTF-8, kept in CP437
    // Local console lines show here; colours and CP437 come out as ANSI and UTF-8.
    ASSERT_TRUE(probe.WaitFor("\x1b[0;1;33;40mReady \xE2\x96\xA0\x1b[0;37;40m S\xC3\xA4m Sysop 60 min"))
        << probe.output();
    EXPECT_NE(probe.output().find("\xE2\x96\xA0 LOG FILE name PROBE0.LOG"), std::string::npos);
    // The local status: the terminal's title, in the RemoteAccess style.
    EXPECT_NE(probe.output().find("\x1b]2;S\xC3\xA4m Sysop  Sec: 255  Time: 60  Probe(TM) V1.01\x07"),
              std::string::npos);
    struct termios raw {};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // Raw keys: no echo by the terminal, no line buffering, cursor keys decoded.
    probe.Send("z\x1b[D\xC3\xA9");  // "é" typed in UTF-8 is CP437 0x82
    ASSERT_TRUE(probe.WaitFor("key 122\n\rkey 0\n\rkey 75\n\rkey 130\n\r"));
    probe.Send("q");
    EXPECT_EQ(probe.Wait(), 10);
  }
  struct termios after {};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  close(slave);
  close(master);
  EXPECT_EQ(dir.Read("HOOK.TXT"), "hook\n");
  EXPECT_NE(dir.Read("PROBE0.LOG").find("m Sysop entering door"), std::string::npos);
}

// A stdio door under a pseudo-terminal: the caller's screen answers the
// cursor question through it; the UTF-8 locale the BBS hands down does not
// decide for the caller.
TEST(KitProcess, CharsetProbeThroughATerminal) {
  struct Case {
    const char* answer;
    const char* ready;
  };
  const Case cases[] = {{"\x1b[3;2R", "Ready \xE2\x96\xA0"}, {"\x1b[3;3R", "Ready \xFE"}};
  testing::TempDir dir;
  dir.Write("door32.sys", Door32(60));
  for (const Case& c : cases) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
      Probe probe(dir, {}, slave, master);
      ASSERT_TRUE(probe.WaitFor("\r\x1b[0;8;30;40m\xC3\xA9\x1b[6n"));
      probe.Send(c.answer);
      EXPECT_TRUE(probe.WaitFor(c.ready)) << probe.output();
      probe.Send("q");
      EXPECT_EQ(probe.Wait(), 10);
    }
    close(slave);
    close(master);
  }
}

}  // namespace
}  // namespace vs::doorkit
