// The request messages must be ordinary stored messages for other FidoNet
// software: CrashMail II (when installed) scans them from its netmail area and
// routes them by the addresses it reads from the header and kludges.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "interbbs/netmail_request.h"
#include "platform/child_process.h"
#include "tests/platform/temp_dir.h"

namespace vs::interbbs {
namespace {

std::string Prefs(const std::string& dir, const char* aka, const char* node) {
  return "SYSOP \"Test Sysop\"\n"
         "LOGFILE \"" +
         dir +
         "crashmail.log\"\nLOGLEVEL 6\n"
         "DUPEFILE \"" +
         dir +
         "dupes\" 200\nDUPEMODE IGNORE\nDEFAULTZONE 2\n"
         "INBOUND \"" +
         dir + "inb\"\nOUTBOUND \"" + dir + "outb\"\nTEMPDIR \"" + dir +
         "tmp\"\n"
         "CREATEPKTDIR \"" +
         dir + "tmp\"\nPACKETDIR \"" + dir + "pkt\"\nSTATSFILE \"" + dir +
         "stats\"\n"
         "AKA " +
         aka +
         "\nDOMAIN \"FidoNet\"\n"
         "NODE " +
         node +
         " \"\" \"\" PACKNETMAIL\n"
         "ROUTE \"*:*/*.*\" \"" +
         node + "\" " + aka +
         "\n"
         "NETMAIL \"NETMAIL\" " +
         aka + " MSG \"" + dir + "netmail\"\n";
}

// Skips rather than fails when no crashmail program is found on the search path, so this test only
// runs where the tool is installed.
TEST(FidoNetInterop, CrashMailExportsTheRequest) {
  const std::string crashmail = platform::FindProgram("crashmail");
  if (crashmail.empty()) GTEST_SKIP() << "crashmail is not installed";
  // Each case pairs an origin with the AKA spelling of it that the settings need, a destination
  // with its point-zero routing node, and one kludge line that the exported packet must carry.
  struct Case {
    const char* origin;
    const char* aka;  // the origin as CrashMail writes it
    const char* destination;
    const char* route_node;
    const char* kludge;
  } cases[] = {
      {"2:250/123", "2:250/123.0", "2:250/456", "2:250/456.0", "\x01MSGID: 2:250/123 "},
      {"1:100/200.5", "1:100/200.5", "2:300/400.7", "2:300/400.0", "\x01INTL 2:300/400 1:100/200\r"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    for (const char* sub : {"netmail", "inb", "outb", "tmp", "pkt"}) std::filesystem::create_directory(dir / sub);
    dir.Write("crashmail.prefs", Prefs(dir.path(), c.aka, c.route_node));
    NetmailRequest request;
    request.netmail_dir = dir / "netmail";
    request.origin = c.origin;
    request.destination = c.destination;
    request.subject = "TOOLS204.ZIP";
    // CrashMail never exports 1.msg (its high-water mark), so write two.
    ASSERT_EQ(WriteNetmailRequest(request).result, kRequestWritten);
    ASSERT_EQ(WriteNetmailRequest(request).number, 2u);

    const platform::SpawnResult run =
        platform::RunProgram(crashmail, {"SETTINGS", dir / "crashmail.prefs", "SCAN"}, dir.path());
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_code, 0);
    const std::string log = dir.Read("crashmail.log");
    // The log must name message 2 with the default from and to names, which shows the tool read
    // the header fields of the file the writer made.
    EXPECT_NE(log.find(std::string("Exporting message #2 from \"Vostrand\" to \"Sysop\" at ") + c.destination),
              std::string::npos)
        << log;
    std::string packet;
    // Each file in the packet directory is read into packet in turn, so packet ends holding the
    // last one listed.
    for (const auto& entry : std::filesystem::directory_iterator(dir / "pkt")) {
      std::ifstream in(entry.path(), std::ios::binary);
      packet.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The subject is looked for with its terminating NUL, as a NUL-ended string field inside the
    // packet.
    EXPECT_NE(packet.find(std::string("TOOLS204.ZIP") + '\0'), std::string::npos);
    // The same-zone case checks the MSGID kludge, and the cross-zone point case checks INTL
    // (destination first, then origin, both without points), so addressing survives export.
    EXPECT_NE(packet.find(c.kludge), std::string::npos);
  }
}

}  // namespace
}  // namespace vs::interbbs
