// vsdscan as a process: start-up failures, runs with nothing to do, and the
// inbound scan's edge cases.
#include <gtest/gtest.h>

#include <regex>

#include "tests/scanner/scan_fixture.h"

namespace vs::testing {
namespace {

using records::kStateDeleted;
using records::kStateNew;
using records::kStateReceived;
using records::kStateSent;

bool Has(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }

// Each block builds a fresh ScanSite so that one failure's files cannot reach the next. The exit
// codes checked are 4 for a missing or short setup file, 5 for a log that cannot be opened and 3
// for a poster not found.
TEST(ScannerStartUp, FailuresEndWithTheirExitCodes) {
  {
    ScanSite site;  // no setup file at all
    ProcessResult run = site.Scan();
    EXPECT_EQ(run.exit_code, 4);
    EXPECT_TRUE(Has(run.output, "\n * Running Under Linux ")) << run.output;
    // The message gives the DOS path and also the host path that VOSTRAND_DRIVES maps C: onto.
    EXPECT_TRUE(Has(run.output, "\n * Error Opening Configuration file C:\\DOOR\\VSDSETUP.CFG (" +
                                    site / "DOOR/VSDSETUP.CFG)"
                                           ", program terminated\n\n\n"))
        << run.output;
    EXPECT_TRUE(Has(run.output, "vsdscan: cannot open the setup file C:\\DOOR\\VSDSETUP.CFG (")) << run.output;
    // Output goes to console.txt, not a terminal, so no escape sequence may appear in it.
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos);  // no terminal, no escapes
  }
  {
    ScanSite site;
    // 1017 zero bytes is one byte short of the 1018-byte record, so opening succeeds and reading
    // fails.
    site.Write("DOOR/VSDSETUP.CFG", std::string(1017, '\0'));
    ProcessResult run = site.Scan();
    EXPECT_EQ(run.exit_code, 4);
    EXPECT_TRUE(Has(run.output, "\n * Reading Configuration File\n * Error Reading Configuration file"));
  }
  {
    ScanSite site;
    // The % in the log name becomes 001, as in X001.LOG; NODIR does not exist under the site, so
    // the open fails and the run ends with 5.
    site.setup.LogFileName = "C:\\NODIR\\X%.LOG";
    site.WriteDoor({}, {});
    ProcessResult run = site.Scan();
    EXPECT_EQ(run.exit_code, 5);
    EXPECT_TRUE(Has(run.output, "\n * Error Open Log file C:\\NODIR\\X001.LOG")) << run.output;
    EXPECT_TRUE(Has(run.output, "vsdscan: cannot open the log file C:\\NODIR\\X001.LOG (" +
                                    site / "NODIR/X001.LOG): No such file or directory"))
        << run.output;
  }
  {
    ScanSite site;
    site.WriteDoor({}, {});
    // Without the stub, PATH holds only /usr/bin and /bin, and the lone vsdscan copy has nothing
    // beside it, so vsdimprt is not found.
    ProcessResult run = site.Scan(/*stub_poster=*/false);
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_TRUE(Has(run.output,
                    "\n * Searching for external utility file vsdimprt"
                    "\n * Unable to locate vsdimprt in path\n* program terminated"));
  }
}

// A line appended to VOSTRAND.CFG without a line end before it joins the
// last one: what cannot be read is said on the console, not only logged.
TEST(ScannerStartUp, AnUnreadableConfigurationLineIsAWarningOnTheConsole) {
  ScanSite site;
  site.WriteDoor({}, {});
  // The AfterDelivery line has been appended without a CRLF, so it is glued onto the colour value.
  const std::string joined = "ChatSysopColour  green on blackAfterDelivery /bin/true";
  site.Write("DOOR/VOSTRAND.CFG", "SystemName  X\r\n" + joined);
  const ProcessResult run = site.Scan();
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::string warning = "WARNING: VOSTRAND.CFG: unreadable value in \"" + joined + "\", default kept";
  EXPECT_TRUE(Has(run.output, "\n * " + warning)) << run.output;
  EXPECT_TRUE(Has(site.Read("LOG/VSD001.LOG"), warning));
}

// A directory the run works in that is not there (or no directory) ends it
// with 10 and names its host path, before anything moves; a mistyped inbound
// never passes for an empty one.
TEST(ScannerStartUp, UnusableDirectoriesEndWithTen) {
  // damage runs before WriteDoor, so setup changes get encoded into VSDSETUP.CFG; the two remove
  // cases delete directories made by the ScanSite constructor. The expected messages name the hdr
  // and txt folders in lower case.
  struct Case {
    const char* what;
    void (*damage)(ScanSite&);
    const char* message;  // then the host path
    const char* host;
    const char* reason;
  } cases[] = {
      {"inbound missing", [](ScanSite& s) { s.setup.InboundDir = "C:\\NOINB\\"; }, "Inbound directory C:\\NOINB\\ (",
       "NOINB", "No such file or directory"},
      {"secure inbound a file", [](ScanSite& s) { s.setup.SecureInboundDir = "C:\\DOOR\\SYS1.DAT\\"; },
       "Inbound Secure directory C:\\DOOR\\SYS1.DAT\\ (", "DOOR/SYS1.DAT", "Not a directory"},
      {"received files missing", [](ScanSite& s) { s.setup.ReceivedDir = "C:\\NORECV\\"; },
       "Received files directory C:\\NORECV\\ (", "NORECV", "No such file or directory"},
      {"RA file database missing", [](ScanSite& s) { s.setup.FileAreaPath = "C:\\NOFDB\\"; },
       "File database directory C:\\NOFDB\\ (", "NOFDB", "No such file or directory"},
      {"RA header folder missing", [](ScanSite& s) { std::filesystem::remove(s / "FDB/HDR"); },
       "File database header directory C:\\FDB\\hdr\\ (", "FDB/hdr", "No such file or directory"},
      {"RA text folder missing", [](ScanSite& s) { std::filesystem::remove(s / "FDB/TXT"); },
       "File database text directory C:\\FDB\\txt\\ (", "FDB/txt", "No such file or directory"},
  };
  // Every case has a pending Sent request with its file in the inbound, so it proves the check
  // stops the run before anything is moved.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanSite site;
    c.damage(site);
    site.WriteDoor({Request("A.ZIP", "Ann", kStateSent)}, {site.Entry("A.ZIP", {})});
    site.Write("INB/A.ZIP", "z");
    const std::string queue = site.Read("DOOR/FREQFILE.DAT");
    ProcessResult run = site.Scan();
    EXPECT_EQ(run.exit_code, 10) << run.output;
    const std::string message = std::string("ERROR: ") + c.message + (site / c.host);
    EXPECT_TRUE(Has(run.output, message)) << run.output;
    EXPECT_TRUE(Has(run.output, c.reason)) << run.output;
    EXPECT_TRUE(Has(site.Read("LOG/VSD001.LOG"), message));
    EXPECT_EQ(site.Read("INB/A.ZIP"), "z");
    EXPECT_EQ(site.Read("DOOR/FREQFILE.DAT"), queue);
  }
}

// -q: a run that goes well prints nothing, one that fails only its errors;
// the log has the whole run either way.
TEST(ScannerStartUp, QuietPrintsErrorsOnly) {
  ScanSite site;
  // args becomes vsdscan's command line in Scan.
  site.args = {"-q"};
  site.WriteDoor({}, {});
  ProcessResult fine = site.Scan();
  EXPECT_EQ(fine.exit_code, 0);
  EXPECT_EQ(fine.output, "");
  EXPECT_TRUE(Has(site.Read("LOG/VSD001.LOG"), "No Incoming File found"));
  // The same site is reused: only the inbound is broken and the setup rewritten, so the second run
  // fails with 10.
  site.setup.InboundDir = "C:\\NOINB\\";
  site.WriteDoor({}, {});
  ProcessResult failed = site.Scan();
  EXPECT_EQ(failed.exit_code, 10);
  // rfind with position 0 tests that the output begins with the error line, so no banner comes
  // before it.
  EXPECT_EQ(failed.output.rfind("\n * ERROR: Inbound directory C:\\NOINB\\ (" + site / "NOINB", 0), 0u)
      << failed.output;
  EXPECT_FALSE(Has(failed.output, "Running Under")) << failed.output;
  EXPECT_EQ(failed.output.back(), '\n');
}

TEST(ScannerRun, NothingToDoLeavesTheQueueAlone) {
  // Of the three states, only the Sent request for WANTED.ZIP stands open, so a file named OLD.ZIP
  // or GONE.ZIP matches nothing.
  const std::vector<records::QueuedRequest> queue = {Request("OLD.ZIP", "Ann", kStateReceived),
                                                     Request("GONE.ZIP", "Bob", kStateDeleted),
                                                     Request("WANTED.ZIP", "Cy", kStateSent)};
  {
    ScanSite site;  // empty inbound directories
    site.WriteDoor(queue, {});
    ProcessResult run = site.Scan();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(Has(run.output,
                    "\n * Working on [Inbound] directory: C:\\INB\\"
                    "\n * Working on [Inbound Secure] directory: C:\\INB\\SECURE\\"
                    "\n * No Incoming File detected"));
    std::string log = site.Read("LOG/VSD001.LOG");
    // The dos log form, set by VOSTRAND_LOG_FORM, opens with CRLF, a dashed header with weekday,
    // date and version, and a blank line. Then comes the first entry, with a time and the 0xFE
    // marker.
    EXPECT_TRUE(std::regex_search(
        log, std::regex("^\r\n ----------  (Sun|Mon|Tue|Wed|Thu|Fri|Sat) [A-Z][a-z][a-z] [0-9]+, 20[0-9][0-9] - "
                        "VSDScan 1\\.01\r\n\r\n > [0-9][0-9]:[0-9][0-9]:[0-9][0-9]  \xFE Working on")))
        << log;
    EXPECT_TRUE(Has(log, "  \xFE No Incoming File found"));
    EXPECT_EQ(log.back(), '\n');  // the last line is whole
    EXPECT_EQ(site.Read("DOOR/FREQFILE.DAT"), Encoded(queue));
  }
  {
    ScanSite site;  // a file arrived, but there is no queue
    site.WriteDoor({}, {});
    site.Write("INB/WANTED.ZIP", "x");
    ProcessResult run = site.Scan();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(Has(run.output, "\n * No File requested by User in FREQ queue"));
    EXPECT_FALSE(std::filesystem::exists(site / "DOOR/FREQFILE.DAT"));
  }
  {
    ScanSite site;  // files arrived, none requested
    site.WriteDoor(queue, {});
    // OLD.ZIP matches only a Received request and OTHER.ZIP matches none, so neither counts as
    // work.
    site.Write("INB/OLD.ZIP", "x");
    site.Write("INB/SECURE/OTHER.ZIP", "x");
    ProcessResult run = site.Scan();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(Has(run.output, "\n * No file in inbound directory matches files user requested\n\n"));
    EXPECT_TRUE(Has(site.Read("LOG/VSD001.LOG"), "\xFE No Work done"));
    EXPECT_EQ(site.Read("DOOR/FREQFILE.DAT"), Encoded(queue));
  }
  {
    // WANTED.ZIP matches the Sent request, but with no SYSTEM.DAT the run exits with 1. The file
    // is back in the inbound and RECV stays empty.
    ScanSite site;  // moved, but SYSTEM.DAT is missing: the queue keeps its old state, the file goes back
    site.WriteDoor(queue, {});
    std::filesystem::remove(site / "DOOR/SYSTEM.DAT");
    site.Write("INB/WANTED.ZIP", "x");
    ProcessResult run = site.Scan();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(Has(run.output, "\n * ERROR: Unable to Open C:\\DOOR\\SYSTEM.DAT"));
    EXPECT_EQ(site.Read("INB/WANTED.ZIP"), "x");
    EXPECT_FALSE(std::filesystem::exists(site / "RECV/WANTED.ZIP"));
    EXPECT_EQ(site.Read("DOOR/FREQFILE.DAT"), Encoded(queue));
  }
}

TEST(ScannerRun, InboundEdgeCases) {
  ScanSite site;
  // With ProBoard only FILES.BBS is written, so this case needs none of the RA file database
  // folders.
  site.setup.BbsType = records::kBbsProBoard;  // FILES.BBS registration, nothing else
  site.WriteDoor({Request("sample.zip", "Ann", kStateSent), Request("A\\..\\B.ZIP", "Eve", kStateSent),
                  Request("NEW.ZIP", "Ned", kStateNew), Request("LINK.ZIP", "Lin", kStateSent)},
                 {site.Entry("SAMPLE.ZIP", {"Sample"}), site.Entry("NEW.ZIP", {}), site.Entry("A\\..\\B.ZIP", {}),
                  site.Entry("LINK.ZIP", {})});
  site.Write("INB/SAMPLE.ZIP", "first");
  site.Write("INB/SECURE/SAMPLE.ZIP", "second");
  // On Linux the backslashes stay inside one file name, so this is a single file in INB and not a
  // path.
  site.Write("INB/A\\..\\B.ZIP", "evil");  // one name on Linux
  site.Write("INB/SECURE/new.zip", "new");
  // At 18 characters this name is over the 12-character limit; it is skipped and counted in the
  // log line checked at 484.
  site.Write("INB/SECURE/VERY-LONG-NAME.ZIP", "long");
  // A link in the inbound directory is not the mailer's file: it would put
  // whatever it points at into the file area.
  site.Write("SECRET.TXT", "secret");
  std::filesystem::create_symlink(site / "SECRET.TXT", site / "INB/LINK.ZIP");
  ProcessResult run = site.Scan();
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // The inbound copy wins; the secure copy finds no open request left.
  EXPECT_EQ(site.Read("RECV/SAMPLE.ZIP"), "first");
  EXPECT_EQ(site.Read("INB/SECURE/SAMPLE.ZIP"), "second");
  // NEW requests are open too; the arrived name's case does not matter.
  EXPECT_EQ(site.Read("RECV/NEW.ZIP"), "new");
  EXPECT_EQ(site.Read("INB/A\\..\\B.ZIP"), "evil");
  EXPECT_FALSE(std::filesystem::exists(site / "RECV/B.ZIP"));
  std::string log = site.Read("LOG/VSD001.LOG");
  EXPECT_TRUE(Has(log, "\xFE Skipped unsafe file name C:\\INB\\A\\..\\B.ZIP"));
  EXPECT_TRUE(Has(log, "\xFE 1 file name(s) longer than 12 characters skipped in C:\\INB\\SECURE\\"));
  EXPECT_TRUE(Has(log, "\xFE Moved C:\\INB\\SAMPLE.ZIP to C:\\RECV\\"));
  EXPECT_TRUE(Has(log, "\xFE Skipped link or special file C:\\INB\\LINK.ZIP"));
  EXPECT_FALSE(std::filesystem::exists(site / "RECV/LINK.ZIP"));
  // sample.zip and NEW.ZIP were received. The unsafe name and the link each leave their Sent
  // request open, which gives 2 of 4.
  EXPECT_TRUE(Has(run.output, "\n * 2 of 4 File request(s) have been received"));
  auto after = site.Queue();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[3].State, kStateSent);
  // The requests that were met end as Deleted, entries 0 and 2; the skipped ones, entries 1 and 3,
  // are still Sent.
  EXPECT_EQ(after[0].State, kStateDeleted);
  EXPECT_EQ(after[1].State, kStateSent);
  EXPECT_EQ(after[2].State, kStateDeleted);
}

}  // namespace
}  // namespace vs::testing

namespace vs::testing {
namespace {

TEST(ScannerMasterLists, ANameOfOneSystemIsConvertedASharedNameIsLeftAlone) {
  ScanSite site;
  // SYS1 alone names ALLFILES.TXT. SYS2 and SYS3 are copies of it that both name FILES.ZIP.
  site.systems[0].AllFilesName = "ALLFILES.TXT";
  for (const char* list : {"SYS2", "SYS3"}) {
    records::FreqSystem shared = site.systems[0];
    shared.ListName = list;
    // list[3] is the digit of "SYS2" or "SYS3", which picks address 102 or 103.
    shared.SystemAddress = std::string("2:250/") + (list[3] == '2' ? "102" : "103");
    shared.AllFilesName = "FILES.ZIP";
    site.systems.push_back(shared);
  }
  site.WriteDoor({}, {site.Entry("OLD.ZIP", {"the old list"})});
  // The two lines are in files-list form: name, size, date and description. Converting them
  // replaces SYS1's single OLD.ZIP entry.
  site.Write("INB/ALLFILES.TXT", "NEW1.ZIP     2000  01-02-26  New file\r\nNEW2.ZIP     3000  01-02-26  Newer\r\n");
  site.Write("INB/FILES.ZIP", "a list two systems may have sent");
  std::filesystem::create_directories(site / "TOOLS");
  // vsdmaint goes into TOOLS; Scan(true, true) puts that directory on the PATH and links polyxarc
  // beside it.
  std::filesystem::create_symlink(std::string(VS_BIN_DIR) + "/vsdmaint", site / "TOOLS/vsdmaint");
  ProcessResult run = site.Scan(true, true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const auto list = Decoded<records::ListEntry>(site.Read("DOOR/SYS1.DAT"));
  // Two entries, the second NEW2.ZIP, mean the old list was replaced, not added to.
  ASSERT_EQ(list.size(), 2u) << run.output << site.Read("LOG/VSD001.LOG");
  EXPECT_EQ(list[1].FileName, "NEW2.ZIP");
  EXPECT_FALSE(std::filesystem::exists(site / "INB/ALLFILES.TXT"));
  // The converted list is moved out of the inbound into DOOR/LISTS.
  EXPECT_TRUE(std::filesystem::exists(site / "DOOR/LISTS/ALLFILES.TXT"));
  // A name shared by two systems cannot say whose list it is, so FILES.ZIP stays in the inbound
  // unconverted.
  EXPECT_TRUE(std::filesystem::exists(site / "INB/FILES.ZIP"));
  const std::string log = site.Read("LOG/VSD001.LOG");
  EXPECT_TRUE(Has(log, "C:\\INB\\FILES.ZIP names the master list of 2 systems, left alone")) << log;
  EXPECT_TRUE(Has(log, "New file list of Remote One: 2 file record(s) in ")) << log;
}

}  // namespace
}  // namespace vs::testing
