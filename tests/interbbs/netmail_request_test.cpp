/*
 * Tests for building and storing netmail request messages. BuildNetmailMessage turns a
 * NetmailRequest, a time and a serial into a 190-byte stored-message header followed by kludge
 * lines. MessageSerial and NextMessageNumber supply the serial and the file number.
 * WriteNetmailRequest checks the request, picks a number and writes the file, and WriteFileRequest
 * fills the request from a setup record and maps DOS paths to host paths. The fixture pins TZ to
 * UTC and afterwards restores it and the test clock, so written dates do not depend on the host.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "interbbs/file_request.h"
#include "interbbs/netmail_request.h"
#include "platform/clock.h"
#include "tests/platform/small_disk.h"
#include "tests/platform/temp_dir.h"
#include "tests/records/golden.h"

namespace vs::interbbs {
namespace {

// Local time is UTC in these tests, so dates are fixed.
class NetmailTest : public ::testing::Test {
 protected:
  // The caller's TZ is saved before being overridden, and tzset is needed so local-time
  // conversions see the change.
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_tz_ = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  // TearDown restores TZ, or unsets it when nothing was saved, and clears any clock override so a
  // later test gets the real clock.
  void TearDown() override {
    if (saved_tz_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", saved_tz_.c_str(), 1);
    tzset();
    platform::SetClockForTesting({});
  }
  // timegm reads the fields as UTC whatever TZ is. For example, Utc(1996, 3, 9, 7, 5, 3) stores
  // tm_year 96 and tm_mon 2.
  static std::time_t Utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return timegm(&t);
  }
  static NetmailRequest Request(const std::string& origin, const std::string& destination) {
    NetmailRequest r;
    r.origin = origin;
    r.destination = destination;
    r.subject = "TOOLS204.ZIP";
    return r;
  }

  std::string saved_tz_;
};

// Names are sorted as strings, so "10.msg" comes before "7.msg", as the listing in
// WritesNextNumberAndNeverOverwrites expects.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The FTS-0001 stored-message header, field by field in its order.
testing::Golden Header(const char* from, const char* to, const char* subject, const char* date, std::uint16_t dest_node,
                       std::uint16_t orig_node, std::uint16_t orig_net, std::uint16_t dest_net, std::uint16_t dest_zone,
                       std::uint16_t orig_zone, std::uint16_t dest_point, std::uint16_t orig_point,
                       std::uint16_t attribute) {
  // The text fields start at 0, 36, 72 and 144, so they are 36, 36, 72 and 20 bytes wide.
  // Little-endian 16-bit words follow from 164 to 188, and those at 164, 170, 184 and 188 are
  // always zero here.
  testing::Golden g(190);
  g.Text(0, from).Text(36, to).Text(72, subject).Text(144, date);
  g.U16(164, 0).U16(166, dest_node).U16(168, orig_node).U16(170, 0).U16(172, orig_net).U16(174, dest_net);
  g.U16(176, dest_zone).U16(178, orig_zone).U16(180, dest_point).U16(182, orig_point);
  g.U16(184, 0).U16(186, attribute).U16(188, 0);
  return g;
}

TEST_F(NetmailTest, SameZoneMessageIsByteForByte) {
  // The serial is written in lowercase hex without leading zeros: 0x1a2b3c4d gives "1a2b3c4d"
  // here, and 0xbeef gives "beef" in the next test.
  const std::string message =
      BuildNetmailMessage(Request("2:250/123", "2:250/456"), Utc(1996, 3, 9, 7, 5, 3), 0x1a2b3c4d);
  // The date has two spaces before the time. The attribute 0x0100 | 0x0800 | 0x0080 equals 0x0980,
  // the value the default switches give in AttributeSwitches.
  const testing::Golden header = Header("Vostrand", "Sysop", "TOOLS204.ZIP", "09 Mar 96  07:05:03", 456, 123, 250, 250,
                                        2, 2, 0, 0, 0x0100 | 0x0800 | 0x0080);
  // No TOPT, FMPT or INTL: the MSGID line, the PID line, a CR and the NUL.
  const std::string text = std::string("\x01MSGID: 2:250/123 1a2b3c4d\r\x01PID: Vostran 1.00\r\r") + '\0';
  EXPECT_EQ(message, header.bytes() + text);
}

TEST_F(NetmailTest, PointsAndZonesGiveKludgesInOrder) {
  // Points 7 and 5 give TOPT and FMPT, and zones 2 and 1 give INTL. These come before MSGID, which
  // keeps the origin's point. The year 2000 is written as "00".
  const std::string message =
      BuildNetmailMessage(Request("1:100/200.5", "2:300/400.7"), Utc(2000, 12, 31, 23, 59, 58), 0xbeef);
  const testing::Golden header =
      Header("Vostrand", "Sysop", "TOOLS204.ZIP", "31 Dec 00  23:59:58", 400, 200, 100, 300, 2, 1, 7, 5, 0x0980);
  const std::string text = std::string(
                               "\x01TOPT 7\r\x01"
                               "FMPT 5\r\x01INTL 2:300/400 1:100/200\r") +
                           "\x01MSGID: 1:100/200.5 beef\r\x01PID: Vostran 1.00\r\r" + '\0';
  EXPECT_EQ(message, header.bytes() + text);
}

// The attribute is read little-endian from bytes 186 and 187. Across the rows, crash adds 0x0002,
// hold adds 0x0200 and private adds 0x0001. File request with kill-sent gives 0x0880, and 0x0100
// is present in every row.
TEST_F(NetmailTest, AttributeSwitches) {
  struct Case {
    bool crash, hold, file_request, private_message, kill_sent;
    std::uint16_t attribute;
  } cases[] = {
      {false, false, true, false, true, 0x0980},
      {true, false, true, false, true, 0x0982},
      {false, true, true, false, true, 0x0B80},
      {true, true, true, false, true, 0x0B82},  // both when both are asked for
      {false, false, false, true, false, 0x0101},
  };
  for (const Case& c : cases) {
    NetmailRequest r = Request("2:250/123", "2:250/456");
    r.crash = c.crash;
    r.hold = c.hold;
    r.file_request = c.file_request;
    r.private_message = c.private_message;
    r.kill_sent = c.kill_sent;
    // Time 0 and serial 1 are arbitrary, since only the attribute word is checked.
    const std::string m = BuildNetmailMessage(r, 0, 1);
    const auto attribute =
        static_cast<std::uint16_t>(static_cast<unsigned char>(m[186]) | static_cast<unsigned char>(m[187]) << 8);
    EXPECT_EQ(attribute, c.attribute);
  }
}

// Fifty draws at time 1000000 must all lie in [1000000, 1000000 + 32767].
TEST_F(NetmailTest, SerialIsTimePlusSmallRandom) {
  for (int i = 0; i < 50; ++i) {
    const std::uint32_t serial = MessageSerial(1000000);
    EXPECT_GE(serial, 1000000u);
    EXPECT_LE(serial, 1000000u + 32767);
  }
}

// An empty directory gives 1. The suffix is matched in either case, README.TXT is ignored and
// ABC.msg counts as 0, so the maximum is 7 and the result is 8.
TEST_F(NetmailTest, NextNumberFromMsgNames) {
  testing::TempDir dir;
  EXPECT_EQ(NextMessageNumber(dir.path()), 1u);
  dir.Write("1.msg", "x");
  dir.Write("7.MSG", "x");
  dir.Write("README.TXT", "x");
  dir.Write("ABC.msg", "x");  // no leading digits: counts as 0
  EXPECT_EQ(NextMessageNumber(dir.path()), 8u);
  dir.Write("00012.MSG", "x");
  // "00012.MSG" counts as 12, giving 13, and a directory path without its trailing separator works
  // too.
  EXPECT_EQ(NextMessageNumber(dir.path().substr(0, dir.path().size() - 1)), 13u);
}

// An empty destination gives kRequestNoAddress, and an empty from_name gives the same code once
// the directory exists. Neither failure writes anything to the directory.
TEST_F(NetmailTest, ResultCodes) {
  testing::TempDir dir;
  NetmailRequest r = Request("2:250/123", "");
  r.netmail_dir = dir.path();
  EXPECT_EQ(WriteNetmailRequest(r).result, kRequestNoAddress);
  r.destination = "2:250/456";
  r.netmail_dir = dir / "missing";
  r.from_name = "";
  EXPECT_EQ(WriteNetmailRequest(r).result, kRequestNoNetmailDir);  // checked before the name
  r.netmail_dir = dir.path();
  EXPECT_EQ(WriteNetmailRequest(r).result, kRequestNoAddress);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(NetmailTest, WritesNextNumberAndNeverOverwrites) {
  testing::TempDir dir;
  dir.Write("1.msg", "one");
  dir.Write("7.msg", "seven");
  // 8.msg appeared meanwhile and is no message file to count (a directory
  // here, so the number scan skips it): the writer must move on to 9.
  std::filesystem::create_directory(dir / "8.msg");
  // The clock is fixed so the header date can be compared exactly.
  platform::SetClockForTesting([] { return Utc(1996, 3, 9, 7, 5, 3); });
  NetmailRequest r = Request("2:250/123", "2:250/456");
  r.netmail_dir = dir.path();
  const RequestOutcome outcome = WriteNetmailRequest(r);
  ASSERT_EQ(outcome.result, kRequestWritten);
  EXPECT_EQ(outcome.number, 9u);
  EXPECT_EQ(outcome.host_path, dir / "9.msg");
  const std::string written = dir.Read("9.msg");
  // 27 is the MSGID line: 18 bytes of "\x01MSGID: 2:250/123 ", then a serial of 8 hex digits, then
  // CR. 19 is "\x01PID: Vostran 1.00\r".
  ASSERT_EQ(written.size(), 190u + 27 + 19 + 2);  // MSGID, PID, CR, NUL
  // The 20-byte date field holds the 19 characters of the date followed by one NUL.
  EXPECT_EQ(written.substr(144, 20), std::string("09 Mar 96  07:05:03") + '\0');
  EXPECT_EQ(written.back(), '\0');
  EXPECT_EQ(dir.Read("7.msg"), "seven");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "8.msg"));
  // A second write with the same request takes the next number, 10.
  EXPECT_EQ(WriteNetmailRequest(r).number, 10u);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"1.msg", "10.msg", "7.msg", "8.msg", "9.msg"}));
}

// The mailer never meets half a request: a disk that fills while it is
// written leaves no file under a message name, nor a temporary one.
TEST_F(NetmailTest, AFullDiskLeavesNoPartialRequest) {
  // The small disk is filled before the write, so creating the request fails and only the fill
  // file remains.
  testing::TempDir dir;
  testing::SmallDisk disk(dir / "NETMAIL", 16);
  if (!disk.available()) GTEST_SKIP() << testing::SmallDisk::SkipReason();
  disk.Fill();
  NetmailRequest r = Request("2:250/123", "2:250/456");
  r.netmail_dir = dir / "NETMAIL";
  EXPECT_EQ(WriteNetmailRequest(r).result, kRequestCannotCreate);
  EXPECT_EQ(Names(dir / "NETMAIL"), std::vector<std::string>{"FILLER"});
}

TEST_F(NetmailTest, EntryPointTakesSetupAndMapsDosPaths) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir / "netmail");
  const char* old = std::getenv("VOSTRAND_DRIVES");
  const std::string saved = old ? old : "";
  // Drive C is mapped to the temporary directory, so "C:\NETMAIL\" resolves to dir/netmail. The
  // variable is restored right after the call, before any ASSERT can return early.
  setenv("VOSTRAND_DRIVES", ("C=" + dir.path()).c_str(), 1);
  records::SetupRecord setup;
  setup.NetmailDir = "C:\\NETMAIL\\";
  setup.SiteAddress = "2:250/123.4";
  // SiteAddress supplies the origin, and its point 4 becomes an FMPT 4 kludge. The first
  // RequestFlags value asks for crash, which shows as 0x02 in byte 186.
  const RequestOutcome outcome = WriteFileRequest(setup, "2:250/456", "ALLFILES.ZIP", RequestFlags{true, false});
  if (old)
    setenv("VOSTRAND_DRIVES", saved.c_str(), 1);
  else
    unsetenv("VOSTRAND_DRIVES");
  ASSERT_EQ(outcome.result, kRequestWritten);
  // The netmail directory starts empty, so the first request is numbered 1.
  EXPECT_EQ(outcome.host_path, dir / "netmail/1.msg");
  const std::string m = dir.Read("netmail/1.msg");
  EXPECT_EQ(m.substr(0, 9), std::string("Vostrand") + '\0');
  EXPECT_EQ(m.substr(36, 6), std::string("Sysop") + '\0');
  EXPECT_EQ(m.substr(72, 13), std::string("ALLFILES.ZIP") + '\0');
  EXPECT_EQ(static_cast<unsigned char>(m[186]), 0x82);  // crash, kill-sent
  EXPECT_EQ(static_cast<unsigned char>(m[187]), 0x09);  // local, file request
  EXPECT_NE(m.find("\x01"
                   "FMPT 4\r"),
            std::string::npos);
}

}  // namespace
}  // namespace vs::interbbs
