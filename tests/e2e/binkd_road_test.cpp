// A caller's request leaves through binkd: the door writes it into the
// outbound, binkd of this BBS (node A) polls node B, whose binkd answers the
// request through a small SRIF processor; the file arrives in A's inbound
// and vsdscan delivers it to the caller. Then vsdmaint FREQ asks B for its
// master list, binkd's exec hands the arrived ZIP to vsdmaint ARRIVED, and
// the caller finds a file that only the new list holds.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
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
  return "domain fidonet " + outbound + " 2\n"
         "address " + address + "@fidonet\n"
         "sysname \"Node " + address + "\"\nlocation \"Loopback\"\nsysop \"Test Sysop\"\n"
         "nodeinfo 115200,TCP,BINKP\n"
         "iport " + std::to_string(port) + "\n"
         "log " + dir + "/binkd.log\nloglevel 4\nconlog 0\n"
         "pid-file " + dir + "/binkd.pid\n"
         "inbound " + inbound + "\ninbound-nonsecure " + inbound + "\ntemp-inbound " + dir + "/tmp\n"
         "node " + peer + "@fidonet 127.0.0.1:" + std::to_string(peer_port) + " -\n"
         "try 1\n";
}

pid_t Start(const std::vector<std::string>& argv_words, const std::string& output) {
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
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
  WriteText(a + "/binkd.cfg",
            BinkdConfig(a, site.Host("OUTB"), site.Host("INB"), "2:250/100", port_a, "2:250/200", port_b));

  pid_t server = Start({binkd, "-s", b + "/binkd.cfg"}, b + "/console.txt");
  ASSERT_GT(server, 0);
  for (int i = 0; i < 100 && !Listening(port_b); ++i) platform::SleepMs(50);
  ASSERT_TRUE(Listening(port_b)) << ReadText(b + "/console.txt");

  // 3. Node A polls B: the request goes out, the file comes back.
  pid_t client = Start({binkd, "-p", a + "/binkd.cfg"}, a + "/console.txt");
  const int client_exit = WaitFor(client, 60000);
  kill(server, SIGTERM);
  WaitFor(server, 10000);
  ASSERT_EQ(client_exit, 0) << ReadText(a + "/binkd.log");
  ASSERT_EQ(site.Read("INB/HELLO.ZIP"), "the requested file\n") << ReadText(a + "/binkd.log")
                                                               << ReadText(b + "/binkd.log");
  EXPECT_FALSE(site.Exists("OUTB/00fa00c8.req"));  // sent and removed by binkd

  // 4. vsdscan moves it, registers it, posts the notice and charges.
  fs::create_symlink(std::string(VS_BIN_DIR) + "/vsdimprt", site.Host("BIN/vsdimprt"));
  ProcessResult scan =
      RunProcess(std::string(VS_BIN_DIR) + "/vsdscan", {},
                 {"VOSTRAND_DRIVES=C=" + site.path(), "Vostr=C:\\", "PATH=" + site.Host("BIN") + ":/usr/bin:/bin"},
                 site.Host("WORK"), site.Host("scan.txt"));
  ASSERT_EQ(scan.exit_code, 0) << scan.output;
  EXPECT_EQ(site.Read("RECV/HELLO.ZIP"), "the requested file\n");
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
  WriteText(b + "/files/ALLFILES.ZIP",
            Zip({{"ALLFILES.TXT", "HELLO.ZIP        1000  01-02-26  Greetings from node B\r\n"
                                  "FRESH.ZIP       54321  01-02-26  Only in the new list\r\n"}}));
  const std::vector<std::string> env = {"VOSTRAND_DRIVES=C=" + site.path(), "Vostr=C:\\",
                                        "PATH=" + site.Host("BIN") + ":/usr/bin:/bin"};
  ProcessResult freq = RunProcess(std::string(VS_BIN_DIR) + "/vsdmaint", {"FREQ"}, env, site.Host("WORK"),
                                  site.Host("freq.txt"));
  ASSERT_EQ(freq.exit_code, 0) << freq.output;
  EXPECT_EQ(site.Read("OUTB/00fa00c8.req"), "ALLFILES.ZIP\r\n");

  // 6. binkd brings it; its exec line runs vsdmaint ARRIVED with the address and the file.
  WriteText(a + "/arrived.sh", "#!/bin/sh\nexport VOSTRAND_DRIVES='C=" + site.path() + "' Vostr='C:\\' PATH='" +
                               VS_BIN_DIR + ":/usr/bin:/bin'\n"
                               "cd '" + site.Host("WORK") + "' && exec '" + VS_BIN_DIR + "/vsdmaint' ARRIVED \"$1\" \"$2\"\n");
  chmod((a + "/arrived.sh").c_str(), 0755);
  WriteText(a + "/binkd.cfg",
            BinkdConfig(a, site.Host("OUTB"), site.Host("INB"), "2:250/100", port_a, "2:250/200", port_b) +
                "exec \"" + a + "/arrived.sh *A0 *F\" *.zip *.ZIP\n");
  server = Start({binkd, "-s", b + "/binkd.cfg"}, b + "/console2.txt");
  ASSERT_GT(server, 0);
  for (int i = 0; i < 100 && !Listening(port_b); ++i) platform::SleepMs(50);
  ASSERT_TRUE(Listening(port_b)) << ReadText(b + "/console2.txt");
  client = Start({binkd, "-p", a + "/binkd.cfg"}, a + "/console2.txt");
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

}  // namespace
}  // namespace vs::testing
