/*
 * Writes file requests into an outbound directory and checks the results. The request file and
 * flow file names come from the destination address, relative to own zone 2. Existing request
 * files are appended to, and the flavour picks the flow file. A busy flag is waited on, or broken
 * when it is stale. Address and directory faults get their own result codes. WriteFileRequest
 * sends the request to the outbound directory or to netmail, depending on the setup record.
 */
#include "interbbs/bso_request.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "interbbs/file_request.h"
#include "platform/clock.h"
#include "tests/platform/temp_dir.h"

namespace vs::interbbs {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh TempDir holding a lower-case outb directory, which every address without
// its own zone directory writes into.
class BsoRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "outb"); }

  // The outbound path is given upper case with a DOS trailing backslash, so every test also checks
  // that it resolves to the lower-case directory. busy_wait_ms defaults to 20 seconds; tests pass
  // 200 when they want a held flag to end in refusal quickly.
  RequestOutcome Request(const std::string& destination, const std::string& file, bool crash = false, bool hold = false,
                         int busy_wait_ms = 20000) {
    BsoRequest r;
    r.outbound_dir = dir_ / "OUTB\\";  // DOS text; the directory is lower case
    r.own_zone = 2;
    r.destination = destination;
    r.file_name = file;
    r.crash = crash;
    r.hold = hold;
    return WriteBsoRequest(r, {}, busy_wait_ms);
  }

  testing::TempDir dir_;
};

// Net and node become four hex digits each: 2:250/101 gives 00fa (250) and 0065 (101). Zone 1
// differs from own zone 2, so it gets outb.001. Zone 21 gets outb.015, the zone in three hex
// digits. Point 7 goes under 00fa0065.pnt as 00000007. Each request line ends in CRLF, and the
// flow file is left empty.
TEST_F(BsoRequestTest, NamesForOwnZoneOtherZoneAndPoint) {
  struct Case {
    const char* destination;
    const char* request_file;
    const char* flow_file;
  } cases[] = {
      {"2:250/101", "outb/00fa0065.req", "outb/00fa0065.flo"},
      {"1:100/200", "outb.001/006400c8.req", "outb.001/006400c8.flo"},
      {"2:250/101.7", "outb/00fa0065.pnt/00000007.req", "outb/00fa0065.pnt/00000007.flo"},
      {"21:1/65535", "outb.015/0001ffff.req", "outb.015/0001ffff.flo"},
  };
  for (const Case& c : cases) {
    RequestOutcome out = Request(c.destination, "FILES.ZIP");
    EXPECT_EQ(out.result, kRequestWritten) << c.destination;
    EXPECT_EQ(dir_.Read(c.request_file), "FILES.ZIP\r\n") << c.destination;
    EXPECT_TRUE(fs::exists(dir_ / c.flow_file)) << c.destination;
    EXPECT_EQ(fs::file_size(dir_ / c.flow_file), 0u);
  }
  // No busy flag is left behind.
  for (auto& e : fs::recursive_directory_iterator(dir_.path())) {
    EXPECT_NE(e.path().extension(), ".bsy") << e.path();
  }
}

// Upper-case files already on disk are found and appended to, so no lower-case twin is made. The
// existing flow file line is kept as it was.
TEST_F(BsoRequestTest, AppendsToExistingFilesWhateverTheirCase) {
  dir_.Write("outb/00FA0065.REQ", "FIRST.ZIP\r\n");
  dir_.Write("outb/00FA0065.FLO", "^/srv/files/outgoing.pkt\n");
  ASSERT_EQ(Request("2:250/101", "SECOND.ZIP").result, kRequestWritten);
  ASSERT_EQ(Request("2:250/101", "THIRD.ZIP").result, kRequestWritten);
  EXPECT_EQ(dir_.Read("outb/00FA0065.REQ"), "FIRST.ZIP\r\nSECOND.ZIP\r\nTHIRD.ZIP\r\n");
  EXPECT_EQ(dir_.Read("outb/00FA0065.FLO"), "^/srv/files/outgoing.pkt\n");
  EXPECT_FALSE(fs::exists(dir_ / "outb/00fa0065.req"));
  EXPECT_FALSE(fs::exists(dir_ / "outb/00fa0065.flo"));
}

// crash writes a .clo flow file and hold writes a .hlo. The crash case must not also make a plain
// .flo.
TEST_F(BsoRequestTest, FlavourChoosesTheFlowFile) {
  ASSERT_EQ(Request("2:250/1", "A.ZIP", /*crash=*/true).result, kRequestWritten);
  ASSERT_EQ(Request("2:250/2", "B.ZIP", false, /*hold=*/true).result, kRequestWritten);
  EXPECT_TRUE(fs::exists(dir_ / "outb/00fa0001.clo"));
  EXPECT_TRUE(fs::exists(dir_ / "outb/00fa0002.hlo"));
  EXPECT_FALSE(fs::exists(dir_ / "outb/00fa0001.flo"));
}

// A fresh foreign flag outlasts the 200 ms wait and gives kRequestCannotCreate, with nothing
// written. Removing the flag after 300 ms lets the default 20 s wait succeed. A flag dated
// kStaleBusySeconds plus 60 s in the past is taken at once and removed after writing.
TEST_F(BsoRequestTest, BusyFlagIsWaitedOnAndAStaleOneTaken) {
  dir_.Write("outb/00fa0065.bsy", "12345\n");
  EXPECT_EQ(Request("2:250/101", "A.ZIP", false, false, 200).result, kRequestCannotCreate);
  EXPECT_FALSE(fs::exists(dir_ / "outb/00fa0065.req"));
  EXPECT_TRUE(fs::exists(dir_ / "outb/00fa0065.bsy"));  // someone else's flag stays

  std::thread mailer_done([&] {
    platform::SleepMs(300);
    fs::remove(dir_ / "outb/00fa0065.bsy");
  });
  EXPECT_EQ(Request("2:250/101", "A.ZIP").result, kRequestWritten);
  mailer_done.join();
  EXPECT_EQ(dir_.Read("outb/00fa0065.req"), "A.ZIP\r\n");

  dir_.Write("outb/00fa0065.bsy", "99999\n");
  // utimes takes access and modification time in that order. Both are set the same age so the flag
  // reads as stale either way.
  struct timeval old_times[2] = {{platform::Now() - kStaleBusySeconds - 60, 0},
                                 {platform::Now() - kStaleBusySeconds - 60, 0}};
  utimes((dir_ / "outb/00fa0065.bsy").c_str(), old_times);
  EXPECT_EQ(Request("2:250/101", "B.ZIP", false, false, 200).result, kRequestWritten);
  EXPECT_FALSE(fs::exists(dir_ / "outb/00fa0065.bsy"));
}

// Runs that find the same stale flag at once: one breaks it, and no run
// removes the flag another has meanwhile taken, so each holder keeps its own
// flag for as long as it holds it.
TEST_F(BsoRequestTest, StaleBusyFlagIsBrokenForOneRunOnly) {
  const std::string flag = dir_ / "outb/00fa0065.bsy";
  constexpr int kRuns = 6;
  // The race is run three rounds, each starting again from a freshly aged flag.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    dir_.Write("outb/00fa0065.bsy", "99999\n");
    const struct timeval old_times[2] = {{platform::Now() - kStaleBusySeconds - 60, 0},
                                         {platform::Now() - kStaleBusySeconds - 60, 0}};
    ASSERT_EQ(utimes(flag.c_str(), old_times), 0);
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> runs;
    for (int i = 0; i < kRuns; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        // The child closes its copy of the write end. Otherwise its own open descriptor would keep
        // read from ever seeing end of file.
        close(start[1]);
        char go;
        (void)!read(start[0], &go, 1);  // every run starts when the pipe closes
        // The pause between finding the flag stale and breaking it is where
        // another run may break it and take a fresh one.
        if (!TakeBusyFlag(
                flag, [] { platform::SleepMs(20); }, 10000))
          _exit(2);
        // Holding the flag 30 ms gives a run that wrongly broke it time to overwrite it. The pid
        // check then sees the loss: exit 1 means the flag was lost, and exit 2 means it was never
        // taken.
        platform::SleepMs(30);
        const bool still_ours = dir_.Read("outb/00fa0065.bsy") == std::to_string(getpid()) + "\n";
        unlink(flag.c_str());
        _exit(still_ours ? 0 : 1);
      }
      runs.push_back(pid);
    }
    // Closing the write end here makes every child's read return end of file together. With each
    // run holding the flag about 30 ms, the 10 s wait leaves room for all six in turn.
    close(start[0]);
    close(start[1]);
    for (const pid_t pid : runs) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
  }
}

// Empty text, text that is no address, and an address without a node all give kRequestNoAddress. A
// missing outb gives kRequestNoNetmailDir.
TEST_F(BsoRequestTest, ResultCodes) {
  EXPECT_EQ(Request("", "A.ZIP").result, kRequestNoAddress);
  EXPECT_EQ(Request("garbage", "A.ZIP").result, kRequestNoAddress);
  EXPECT_EQ(Request("2:250", "A.ZIP").result, kRequestNoAddress);
  fs::remove_all(dir_ / "outb");
  EXPECT_EQ(Request("2:250/101", "A.ZIP").result, kRequestNoNetmailDir);
}

// With OutboundDir set, the request goes to outb and netmail stays empty. With OutboundDir
// cleared, the same request becomes message 1.msg in the netmail directory, reported as number 1.
TEST_F(BsoRequestTest, SetupRecordChoosesTheWay) {
  records::SetupRecord setup;
  setup.SiteAddress = "2:250/1";
  setup.NetmailDir = dir_ / "NETMAIL\\";
  fs::create_directories(dir_ / "netmail");
  setup.OutboundDir = dir_ / "OUTB\\";
  EXPECT_EQ(WriteFileRequest(setup, "2:250/101", "A.ZIP", {}).result, kRequestWritten);
  EXPECT_TRUE(fs::exists(dir_ / "outb/00fa0065.req"));
  EXPECT_TRUE(fs::is_empty(dir_ / "netmail"));

  setup.OutboundDir.clear();
  RequestOutcome out = WriteFileRequest(setup, "2:250/101", "A.ZIP", {});
  EXPECT_EQ(out.result, kRequestWritten);
  EXPECT_EQ(out.number, 1u);
  EXPECT_TRUE(fs::exists(dir_ / "netmail/1.msg"));
}

}  // namespace
}  // namespace vs::interbbs
