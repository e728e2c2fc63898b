// A caller's request leaves through binkd: the door writes it into the
// outbound, binkd of this BBS (node A) polls node B, whose binkd answers the
// request through a small SRIF processor; the file arrives in A's inbound
// and binkd's exec runs vsdscan through the packaged wrapper after the
// session, which delivers it to the caller. binkd A runs as a user of its
// own (as Debian's binkd runs as ftn), a member of the group that owns the
// door directory, which is laid out as the guide says. Then vsdmaint FREQ
// asks B for its master list, binkd's exec hands the arrived ZIP to vsdmaint
// ARRIVED, and the caller finds a file that only the new list holds.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "tests/door/door_fixture.h"
#include "tests/scanner/scan_fixture.h"
#include "tests/tools/test_archive.h"

namespace vs::testing {
namespace {

namespace fs = std::filesystem;

std::string FindBinkd() {
  for (const char* path : {"/usr/sbin/binkd", "/usr/bin/binkd", "/usr/local/sbin/binkd"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return {};
}

// A port on 127.0.0.1 that nobody listens on right now.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string BinkdConfig(const std::string& dir, const std::string& outbound, const std::string& inbound,
                        const std::string& address, int port, const std::string& peer, int peer_port) {
  return "domain fidonet " + outbound +
         " 2\n"
         "address " +
         address +
         "@fidonet\n"
         "sysname \"Node " +
         address +
         "\"\nlocation \"Loopback\"\nsysop \"Test Sysop\"\n"
         "nodeinfo 115200,TCP,BINKP\n"
         "iport " +
         std::to_string(port) +
         "\n"
         "log " +
         dir +
         "/binkd.log\nloglevel 4\nconlog 0\n"
         "pid-file " +
         dir +
         "/binkd.pid\n"
         "inbound " +
         inbound + "\ninbound-nonsecure " + inbound + "\ntemp-inbound " + dir +
         "/tmp\n"
         "node " +
         peer + "@fidonet 127.0.0.1:" + std::to_string(peer_port) +
         " -\n"
         "try 1\n";
}

// The user binkd runs as; none: the test's own.
struct RunAs {
  uid_t uid = 0;
  gid_t gid = 0;
  gid_t extra_group = 0;
  bool other_user = false;
};

pid_t Start(const std::vector<std::string>& argv_words, const std::string& output, const RunAs& as = {}) {
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
    dup2(fd, 1);
    dup2(fd, 2);
    if (as.other_user) {
      // What binkd.service and the packaged drop-in give binkd.
      const gid_t groups[] = {as.extra_group};
      if (setgroups(1, groups) != 0 || setgid(as.gid) != 0 || setuid(as.uid) != 0) _exit(126);
      umask(002);
    }
    std::vector<char*> argv;
    for (const auto& w : argv_words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for the child; kills it (by its own pid) after timeout_ms.
int WaitFor(pid_t pid, int timeout_ms) {
  const long long start = platform::MonotonicMs();
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (platform::MonotonicMs() - start > timeout_ms) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    platform::SleepMs(50);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Listening(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

// A system user and group made for one test, removed afterwards.
class TestUsers {
 public:
  TestUsers() {
    if (getuid() != 0) return;  // only root may make users and switch to them
    const std::string suffix = std::to_string(getpid());
    group_ = "vsbbs" + suffix;
    user_ = "vsftn" + suffix;
    if (Shell("groupadd --system " + group_ + " && useradd --system --no-create-home --shell /usr/sbin/nologin " +
              user_) != 0)
      return;
    const passwd* pw = getpwnam(user_.c_str());
    const group* gr = getgrnam(group_.c_str());
    if (pw == nullptr || gr == nullptr) return;
    as_ = {pw->pw_uid, pw->pw_gid, gr->gr_gid, true};
  }
  ~TestUsers() {
    if (!user_.empty()) Shell("userdel " + user_ + " 2>/dev/null; groupdel " + group_ + " 2>/dev/null");
  }
  const RunAs& binkd() const { return as_; }
  const std::string& bbs_group() const { return group_; }

 private:
  std::string user_, group_;
  RunAs as_;
};

// Node B's request processor: answers every requested name found in its
// file directory, as binkd's exec of *.req expects (SRIF in, response out).
const char* kSrifProcessor = R"SH(#!/bin/sh
srif="$1"
files="$(dirname "$0")/files"
req=$(sed -n 's/^RequestList[ 	]*//p' "$srif" | tr -d '\r')
rsp=$(sed -n 's/^ResponseList[ 	]*//p' "$srif" | tr -d '\r')
: > "$rsp"
tr -d '\r' < "$req" | while read -r name rest; do
  for f in "$files"/*; do
    base=$(basename "$f")
    if [ "$(echo "$base" | tr a-z A-Z)" = "$(echo "$name" | tr a-z A-Z)" ]; then
      echo "+$f" >> "$rsp"
    fi
  done
done
)SH";

TEST(BinkdRoad, RequestGoesOutThroughBinkdAndTheFileIsDelivered) {
  const std::string binkd = FindBinkd();
  if (binkd.empty()) GTEST_SKIP() << "binkd is not installed (scripts/install-deps installs it)";

  // This BBS, node A 2:250/100, with its outbound in the door's drive.
  DoorFixture site;
  site.setup.OutboundDir = "C:\\OUTB\\";
  site.PrepareDelivery();
  site.Standard({Entry("HELLO.ZIP", 1, "Greetings from node B", "a small file")});
  records::UserAccount caller;
  caller.UserName = "John Caller";
  caller.Credits = 100;
  site.WriteAccounts({caller});
  for (const char* dir : {"OUTB", "A/tmp"}) fs::create_directories(site.Host(dir));

  // 1. The caller tags HELLO.ZIP in node B's list and generates.
  {
    auto door = site.Start();
    ToMenu(*door);
    door->Send("v");
    ASSERT_TRUE(door->Expect("Enter File # to tag, [0] to STOP or [ENTER] to continue> "));
    door->Send("1\r");
    ASSERT_TRUE(door->Expect("Added"));
    ASSERT_TRUE(door->Expect("Enter File # to tag, [0] to STOP or [ENTER] to continue> "));
    door->Send("0\r");
    AtMenu(*door);
    door->Send("m");
    ASSERT_TRUE(door->Expect("All Done"));
    door->Send(" ");
    AtMenu(*door);
    door->Send("q");
    EXPECT_EQ(door->Wait(), 10);  // back to the BBS
  }
  EXPECT_EQ(site.Read("OUTB/00fa00c8.req"), "HELLO.ZIP\r\n");
  EXPECT_TRUE(site.Exists("OUTB/00fa00c8.flo"));
  EXPECT_TRUE(site.Netmail().empty());  // no *.MSG when the outbound is set
  auto queued = site.Queue();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].State, records::kStateSent);

  // 2. Node B, 2:250/200, serves files through its request processor.
  const int port_a = FreePort(), port_b = FreePort();
  ASSERT_NE(port_a, port_b);
  const std::string b = site.Host("B");
  fs::create_directories(b + "/outb");
  fs::create_directories(b + "/inb");
  fs::create_directories(b + "/tmp");
  WriteText(b + "/files/HELLO.ZIP", "the requested file\n");
  WriteText(b + "/srif.sh", kSrifProcessor);
  chmod((b + "/srif.sh").c_str(), 0755);
  WriteText(b + "/binkd.cfg", BinkdConfig(b, b + "/outb", b + "/inb", "2:250/200", port_b, "2:250/100", port_a) +
                                  "exec \"" + b + "/srif.sh *S\" *.req\n");
  const std::string a = site.Host("A");
  // binkd's exec runs the packaged wrapper once after the session, with the
  // environment file the wrapper reads in place of /etc/default/vostrand.
  WriteText(a + "/vostrand.env", "VOSTRAND_DRIVES=C=" + site.path() + "\nVostr='C:\\'\nVOSTRAND_WORK=" +
                                     site.Host("WORK") + "\nVSDSCAN=" + VS_BIN_DIR + "/vsdscan\n");
  const std::string wrapper = std::string(VS_SOURCE_DIR) + "/doc/examples/vsdscan-after-session";
  WriteText(a + "/binkd.cfg",
            BinkdConfig(a, site.Host("OUTB"), site.Host("INB"), "2:250/100", port_a, "2:250/200", port_b) +
                "exec \"/bin/sh " + wrapper + " " + a + "/vostrand.env\" *.*\n");

  // The door directory belongs to the BBS; binkd A runs as another user in
  // its group, on directories laid out as the guide says.
  const TestUsers users;
  if (users.binkd().other_user) {
    const std::string dir = site.path();
    ASSERT_EQ(Shell("chgrp -R " + users.bbs_group() + " " + dir + " && chmod -R g+rwX " + dir + " && find " + dir +
                    " -type d -exec chmod g+s {} +"),
              0);
  }

  pid_t server = Start({binkd, "-s", b + "/binkd.cfg"}, b + "/console.txt");
  ASSERT_GT(server, 0);
  for (int i = 0; i < 100 && !Listening(port_b); ++i) platform::SleepMs(50);
  ASSERT_TRUE(Listening(port_b)) << ReadText(b + "/console.txt");

  // 3. Node A polls B: the request goes out, the file comes back, and
  // 4. vsdscan, run by binkd as its user after the session, moves it,
  // registers it, posts the notice and charges.
  pid_t client = Start({binkd, "-p", a + "/binkd.cfg"}, a + "/console.txt", users.binkd());
  const int client_exit = WaitFor(client, 60000);
  kill(server, SIGTERM);
  WaitFor(server, 10000);
  ASSERT_EQ(client_exit, 0) << ReadText(a + "/binkd.log");
  EXPECT_FALSE(site.Exists("OUTB/00fa00c8.req"));  // sent and removed by binkd
  ASSERT_EQ(site.Read("RECV/HELLO.ZIP"), "the requested file\n")
      << ReadText(a + "/binkd.log") << site.Log() << ReadText(b + "/binkd.log");
  if (users.binkd().other_user) {
    // What vsdscan wrote as binkd's user stays the BBS's to write.
    for (const char* name : {"FREQFILE.DAT", "MSG/FREQ.JHR", "RECV/HELLO.ZIP", "VSD001.LOG"}) {
      struct stat st;
      ASSERT_EQ(stat(site.Host(name).c_str(), &st), 0) << name;
      EXPECT_EQ(st.st_gid, users.binkd().extra_group) << name;
      EXPECT_NE(st.st_mode & S_IWGRP, 0u) << name;
    }
  }
  EXPECT_FALSE(site.Exists("INB/HELLO.ZIP"));
  const std::string jhr = site.Read("MSG/FREQ.JHR"), jdt = site.Read("MSG/FREQ.JDT");
  EXPECT_EQ(platform::GetU32(reinterpret_cast<const platform::Byte*>(jhr.data()) + 12), 1u);
  EXPECT_NE(jhr.find("John Caller"), std::string::npos);
  EXPECT_NE(jdt.find("HELLO.ZIP"), std::string::npos);
  auto account = site.Accounts().at(0);
  EXPECT_EQ(account.Credits, 100 - queued[0].Cost);
  EXPECT_EQ(account.CommittedCredits, 0);
  auto done = site.Queue();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].State, records::kStateDeleted);

  // 5. B's master list, a ZIP; vsdmaint FREQ on A requests it into the outbound.
  records::FreqSystem b_system = System("TEST", "2:250/200", "Test System");
  b_system.AllFilesName = "ALLFILES.ZIP";
  site.WriteSystems({b_system});
  WriteText(b + "/files/ALLFILES.ZIP", Zip({{"ALLFILES.TXT",
                                             "HELLO.ZIP        1000  01-02-26  Greetings from node B\r\n"
                                             "FRESH.ZIP       54321  01-02-26  Only in the new list\r\n"}}));
  const std::vector<std::string> env = {"VOSTRAND_DRIVES=C=" + site.path(), "Vostr=C:\\",
                                        "PATH=" + site.Host("BIN") + ":/usr/bin:/bin"};
  ProcessResult freq =
      RunProcess(std::string(VS_BIN_DIR) + "/vsdmaint", {"FREQ"}, env, site.Host("WORK"), site.Host("freq.txt"));
  ASSERT_EQ(freq.exit_code, 0) << freq.output;
  EXPECT_EQ(site.Read("OUTB/00fa00c8.req"), "ALLFILES.ZIP\r\n");

  // 6. binkd brings it; its exec line runs vsdmaint ARRIVED with the address and the file.
  WriteText(a + "/arrived.sh",
            "#!/bin/sh\nexport VOSTRAND_DRIVES='C=" + site.path() + "' Vostr='C:\\' PATH='" + VS_BIN_DIR +
                ":/usr/bin:/bin'\n"
                "cd '" +
                site.Host("WORK") + "' && exec '" + VS_BIN_DIR + "/vsdmaint' ARRIVED \"$1\" \"$2\"\n");
  chmod((a + "/arrived.sh").c_str(), 0755);
  WriteText(a + "/binkd.cfg",
            BinkdConfig(a, site.Host("OUTB"), site.Host("INB"), "2:250/100", port_a, "2:250/200", port_b) + "exec \"" +
                a + "/arrived.sh *A0 *F\" *.zip *.ZIP\n");
  server = Start({binkd, "-s", b + "/binkd.cfg"}, b + "/console2.txt");
  ASSERT_GT(server, 0);
  for (int i = 0; i < 100 && !Listening(port_b); ++i) platform::SleepMs(50);
  ASSERT_TRUE(Listening(port_b)) << ReadText(b + "/console2.txt");
  client = Start({binkd, "-p", a + "/binkd.cfg"}, a + "/console2.txt", users.binkd());
  const int second_exit = WaitFor(client, 60000);
  kill(server, SIGTERM);
  WaitFor(server, 10000);
  ASSERT_EQ(second_exit, 0) << ReadText(a + "/binkd.log");
  EXPECT_FALSE(site.Exists("INB/ALLFILES.ZIP")) << ReadText(a + "/binkd.log") << site.Log();
  EXPECT_TRUE(site.Exists("LISTS/ALLFILES.ZIP"));
  EXPECT_NE(site.Log().find("New file list of Test System: 2 file record(s) in "), std::string::npos) << site.Log();

  // 7. A caller finds the file only the new list holds.
  auto door = site.Start();
  ToMenu(*door);
  door->Send("v");
  EXPECT_TRUE(door->Expect("FRESH.ZIP"));
}

// The packaged lines to change, applied to Debian's stock binkd.cfg as the
// example says (with its /srv/bbs in a scratch directory), parse without
// error; vsdscan runs after the session, not per file ([Imm]).
TEST(BinkdExamples, StockDebianConfigTakesTheLinesToChange) {
  const std::string binkd = FindBinkd();
  if (binkd.empty() || access("/etc/binkd/binkd.cfg", R_OK) != 0)
    GTEST_SKIP() << "Debian's binkd is not installed (scripts/install-deps installs it)";
  DoorFixture scratch;
  const std::string root = scratch.Host("srv-bbs");
  for (const char* dir : {"binkd/inbound/secure", "binkd/outbound", "binkd/temp"})
    fs::create_directories(root + "/" + dir);
  const std::string example = std::string(VS_SOURCE_DIR) + "/doc/examples/binkd.cfg.sed";
  WriteText(scratch.Host("vostrand.sed"), "s|/srv/bbs|" + root + "|g\n");
  ASSERT_EQ(Shell("sed -f " + scratch.Host("vostrand.sed") + " " + example + " > " + scratch.Host("binkd.sed") +
                  " && sed -f " + scratch.Host("binkd.sed") + " /etc/binkd/binkd.cfg > " + scratch.Host("binkd.cfg")),
            0);
  ProcessResult dump = RunProcess(binkd, {"-d", scratch.Host("binkd.cfg")}, {"PATH=/usr/bin:/bin"}, scratch.path(),
                                  scratch.Host("dump.txt"));
  EXPECT_EQ(dump.exit_code, 0) << dump.output;
  EXPECT_EQ(dump.output.find("error"), std::string::npos) << dump.output;
  for (const std::string& line : std::vector<std::string>{
           "    fidonet " + root + "/binkd/outbound 2\n", "    2:250/100@fidonet\n",
           "inbound                  \"" + root + "/binkd/inbound/secure\"\n",
           "inbound-nonsecure        \"" + root + "/binkd/inbound\"\n",
           std::string("exec                     \n    \"/usr/local/bin/vsdscan-after-session\" on \"*.*\"\n")}) {
    EXPECT_NE(dump.output.find(line), std::string::npos) << line << dump.output;
  }
  EXPECT_EQ(dump.output.find("[Imm]"), std::string::npos);
}

// The wrapper ends with vsdscan's exit status, whatever logger does.
TEST(BinkdExamples, WrapperEndsWithTheExitStatusOfVsdscan) {
  DoorFixture scratch;
  fs::create_directories(scratch.Host("work"));
  WriteText(scratch.Host("vsdscan"), "#!/bin/sh\necho \"scan in $(pwd)\"\nexit 5\n");
  chmod(scratch.Host("vsdscan").c_str(), 0755);
  WriteText(scratch.Host("vostrand.env"),
            "VOSTRAND_WORK=" + scratch.Host("work") + "\nVSDSCAN=" + scratch.Host("vsdscan") + "\n");
  const std::string wrapper = std::string(VS_SOURCE_DIR) + "/doc/examples/vsdscan-after-session";
  ProcessResult run = RunProcess("/bin/sh", {wrapper, scratch.Host("vostrand.env")}, {"PATH=/usr/bin:/bin"},
                                 scratch.path(), scratch.Host("out.txt"));
  EXPECT_EQ(run.exit_code, 5) << run.output;
}

}  // namespace
}  // namespace vs::testing
