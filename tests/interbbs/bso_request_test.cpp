#include "interbbs/bso_request.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <filesystem>
#include <thread>

#include "interbbs/file_request.h"
#include "platform/clock.h"
#include "tests/platform/temp_dir.h"

namespace vs::interbbs {
namespace {

namespace fs = std::filesystem;

class BsoRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "outb"); }

  RequestOutcome Request(const std::string& destination, const std::string& file, bool crash = false,
                         bool hold = false, int busy_wait_ms = 20000) {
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

TEST_F(BsoRequestTest, FlavourChoosesTheFlowFile) {
  ASSERT_EQ(Request("2:250/1", "A.ZIP", /*crash=*/true).result, kRequestWritten);
  ASSERT_EQ(Request("2:250/2", "B.ZIP", false, /*hold=*/true).result, kRequestWritten);
  EXPECT_TRUE(fs::exists(dir_ / "outb/00fa0001.clo"));
  EXPECT_TRUE(fs::exists(dir_ / "outb/00fa0002.hlo"));
  EXPECT_FALSE(fs::exists(dir_ / "outb/00fa0001.flo"));
}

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
  struct timeval old_times[2] = {{platform::Now() - kStaleBusySeconds - 60, 0},
                                 {platform::Now() - kStaleBusySeconds - 60, 0}};
  utimes((dir_ / "outb/00fa0065.bsy").c_str(), old_times);
  EXPECT_EQ(Request("2:250/101", "B.ZIP", false, false, 200).result, kRequestWritten);
  EXPECT_FALSE(fs::exists(dir_ / "outb/00fa0065.bsy"));
}

TEST_F(BsoRequestTest, ResultCodes) {
  EXPECT_EQ(Request("", "A.ZIP").result, kRequestNoAddress);
  EXPECT_EQ(Request("garbage", "A.ZIP").result, kRequestNoAddress);
  EXPECT_EQ(Request("2:250", "A.ZIP").result, kRequestNoAddress);
  fs::remove_all(dir_ / "outb");
  EXPECT_EQ(Request("2:250/101", "A.ZIP").result, kRequestNoNetmailDir);
}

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
