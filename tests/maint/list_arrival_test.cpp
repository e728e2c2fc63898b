// vsdmaint ARRIVED: a received file known as a system's master list by the
// sender's address, unpacked, converted with the system's switches and kept;
// anything less than a valid listing leaves the old database.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "records/freq_system.h"
#include "records/list_entry.h"
#include "records/list_requests.h"
#include "records/queued_request.h"
#include "tests/maint/maint_site.h"
#include "tests/tools/test_archive.h"

namespace vs::testing {
namespace {

namespace fs = std::filesystem;

// Every line has the same shape: the name, a size of 12345, a date and a description, ended by CR
// LF. An empty vector gives an empty string.
std::string Listing(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + "    12345  01-02-26  A file of node B\r\n";
  return text;
}

const std::string kNewList = "Files of Node B\r\n" + Listing({"NEWFILE1.ZIP", "NEWFILE2.ZIP"});
// A prose line with no size or date. It is used as a plain archive member and as filler that must
// give no record.
const std::string kReadme = "Read me first: lists are updated weekly.\r\n";
// Rules, a centred title, a heading and a totals line surround six file lines. Converted without
// switches, only the six names may come out.
const std::string kHeadedList =
    "=====================================\r\n  Node B  \r\nFiles of Node B\r\n"
    "-------------------------------------\r\n" +
    Listing({"NEWFILE1.ZIP", "NEWFILE2.ZIP", "NEWFILE3.ZIP", "NEWFILE4.ZIP", "NEWFILE5.ZIP", "NEWFILE6.ZIP"}) +
    "Total 6 files, 74070 bytes\r\n";
// Larger than any listing here, so only its bytes keep it from being chosen.
const std::string kBinary = std::string(
                                "\x7F"
                                "ELF\x02\x01\x01",
                                7) +
                            std::string(3000, '\0');

// Each test gets its own MaintSite. The constructor adds the inbound and tools directories and a
// polyxarc link in STUB, and it sets InboundDir and KeepDays in the setup record before any test
// writes that record.
class Arrival : public ::testing::Test {
 protected:
  Arrival() {
    fs::create_directories(site_ / "INB");
    fs::create_directories(site_ / "TOOLS");
    // The archive tool is reached through this link in STUB.
    // AKilledUnpackIsClearedByTheNextArrival replaces it with a script and later puts the link
    // back.
    fs::create_symlink(std::string(VS_BIN_DIR) + "/polyxarc", site_ / "STUB/polyxarc");
    // The inbound is given in DOS form. Paths under it are accepted, and the refusals test shows
    // that paths outside it, or climbing out of it, get exit 11.
    site_.setup.InboundDir = "C:\\INB\\";
    // An open list request counts only within KeepDays.
    // AnOldRequestNoLongerMakesAnotherNameTheList dates its request eight days back so that it
    // falls outside.
    site_.setup.KeepDays = 7;
  }

  // One system, Node B at 2:250/200, list NODEB with the one entry OLD.ZIP.
  void Door(const std::string& all_files_name, const std::string& switches = "") {
    // SYSTEM.DAT gets two systems at different addresses, so the sender's address has to pick Node
    // B. NODEB.DAT always starts with the one entry OLD.ZIP, so an untouched database shows as
    // Names() == {"OLD.ZIP"}. NODEB.CVT is written only when switches are given, and the case loop
    // deletes it again.
    records::FreqSystem b;
    b.ListName = "NODEB";
    b.SystemAddress = "2:250/200";
    b.SystemName = "Node B";
    b.AllFilesName = all_files_name;
    records::FreqSystem c = b;  // another system elsewhere with the same list name
    c.ListName = "NODEC";
    c.SystemAddress = "2:250/300";
    site_.Write("DOOR/SYSTEM.DAT", Encoded(std::vector<records::FreqSystem>{b, c}));
    records::ListEntry old;
    old.FileName = "OLD.ZIP";
    site_.Write("DOOR/NODEB.DAT", Encoded(std::vector<records::ListEntry>{old}));
    if (!switches.empty()) site_.Write("DOOR/NODEB.CVT", switches + "\r\n");
  }

  // Writes one open request line for NODEB from 2:250/200 with the given date, replacing any
  // earlier request file.
  void Outstanding(const std::string& date) { site_.Write("DOOR/LISTREQ.VSD", "NODEB 2:250/200 " + date + "\r\n"); }

  // Decodes the whole NODEB.DAT and returns the file names in record order, so the expected
  // vectors must match that order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : Decoded<records::ListEntry>(site_.Read("DOOR/NODEB.DAT"))) names.push_back(e.FileName);
    return names;
  }

  MaintSite site_;
};

// Formats the local date the way the request file stores it. A request dated with this is within
// KeepDays, so it counts as open.
std::string Today() { return records::RequestDate(platform::LocalNow()); }

// A Case describes one ARRIVED run: Door's AllFilesName and switches, whether a request is open,
// the file name under INB and its bytes, and the expected exit code.
struct Case {
  const char* what;
  std::string all_files_name;
  std::string switches;
  bool outstanding;
  std::string file;
  std::string bytes;
  int exit_code;
  std::vector<std::string> names;  // the list database afterwards
  bool kept;                       // moved to DOOR/LISTS
};

// All cases share one fixture and one database. The end of the loop undoes everything a case
// leaves behind, and Door rewrites NODEB.DAT at the start of the next case.
TEST_F(Arrival, ArrivalCases) {
  const std::vector<std::string> fresh = {"NEWFILE1.ZIP", "NEWFILE2.ZIP"};
  const std::vector<std::string> old = {"OLD.ZIP"};
  // The listing sits in a subdirectory, and LOGO.EXE is bigger but binary. The choice of the
  // largest text member must therefore look into subdirectories and skip binary members.
  const std::string archive = Zip({{"README.TXT", kReadme}, {"lists/ALLFILES.TXT", kNewList}, {"LOGO.EXE", kBinary}});
  // Exit codes seen in these cases: 0 means converted; 10 means not taken as a list, and the file
  // stays in INB; 12 means the archive is unusable; 13 means no file record. With 12 and 13 the
  // file is still moved to DOOR/LISTS and OLD.ZIP stays. The name "allfiles.txt" matching
  // ALLFILES.TXT shows that names match regardless of case. MEMBER=readme.txt wins over the larger
  // ALLFILES.TXT.
  const Case cases[] = {
      {"exact name, text listing, the system's switches", "ALLFILES.TXT", "/L1", false, "allfiles.txt", kNewList, 0,
       fresh, true},
      {"archive: the largest text member", "ALLFILES.ZIP", "/L1", false, "ALLFILES.ZIP", archive, 0, fresh, true},
      {"archive: the member the settings name",
       "ALLFILES.ZIP",
       "MEMBER=readme.txt",
       false,
       "ALLFILES.ZIP",
       Zip({{"README.TXT", Listing({"ONLYONE.ZIP"})}, {"ALLFILES.TXT", kNewList}}),
       0,
       {"ONLYONE.ZIP"},
       true},
      {"magic-name answer to an open request", "FILES", "/L1", true, "NODEB.ZIP", archive, 0, fresh, true},
      {"another name without an open request", "FILES", "/L1", false, "NODEB.ZIP", archive, 10, old, false},
      {"a mail bundle is never a list", "FILES", "", true, "0000FFFF.MO0", archive, 10, old, false},
      {"open request, but no listing in the archive", "FILES", "", true, "NODEB.ZIP", Zip({{"LOGO.EXE", kBinary}}), 10,
       old, false},
      {"damaged archive", "ALLFILES.ZIP", "", false, "ALLFILES.ZIP", archive.substr(0, 60) + kBinary, 12, old, true},
      {"archive without a text member", "ALLFILES.ZIP", "", false, "ALLFILES.ZIP", Zip({{"LOGO.EXE", kBinary}}), 12,
       old, true},
      {"empty listing", "ALLFILES.TXT", "", false, "ALLFILES.TXT", "", 13, old, true},
      {"listing without a file line", "ALLFILES.TXT", "", false, "ALLFILES.TXT", "\r\n   ---\r\n\r\n", 13, old, true},
      {"headings, rules and totals without switches: only the files",
       "ALLFILES.TXT",
       "",
       false,
       "ALLFILES.TXT",
       kHeadedList,
       0,
       {"NEWFILE1.ZIP", "NEWFILE2.ZIP", "NEWFILE3.ZIP", "NEWFILE4.ZIP", "NEWFILE5.ZIP", "NEWFILE6.ZIP"},
       true},
      {"one file line among prose is a listing of one file",
       "ALLFILES.TXT",
       "",
       false,
       "ALLFILES.TXT",
       kReadme + kReadme + kReadme + Listing({"NEWFILE1.ZIP"}),
       0,
       {"NEWFILE1.ZIP"},
       true},
      {"prose alone: no file record", "ALLFILES.TXT", "", false, "ALLFILES.TXT", kReadme + kReadme + kReadme, 13, old,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Door(c.all_files_name, c.switches);
    // The request is dated today, so it is within KeepDays, and a name other than AllFilesName
    // (here NODEB.ZIP) can be taken as the list.
    if (c.outstanding) Outstanding(Today());
    site_.Write("INB/" + c.file, c.bytes);
    // The address carries an @fidonet domain, and it still matches the system's 2:250/200.
    ProcessResult r = site_.Run({"ARRIVED", "2:250/200@fidonet", site_ / ("INB/" + c.file)});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output << site_.Log();
    EXPECT_EQ(Names(), c.names);
    // The file leaves INB exactly when it is kept. A refused file (exit 10) stays in the inbound
    // for other handling.
    EXPECT_EQ(site_.Exists("INB/" + c.file), !c.kept);
    EXPECT_EQ(site_.Exists("DOOR/LISTS/" + c.file), c.kept);
    if (c.kept) {
      EXPECT_EQ(site_.Read("DOOR/LISTS/" + c.file), c.bytes);
    }
    // On success the log reports the record count, and the request file is left empty because the
    // request has been answered.
    if (c.exit_code == 0) {
      EXPECT_NE(site_.Log().find("New file list of Node B: " + std::to_string(c.names.size()) + " file record(s) in "),
                std::string::npos);
      EXPECT_EQ(site_.Read("DOOR/LISTREQ.VSD"), "") << "the request is answered";
    }
    // No directory whose name starts with .unpack may remain after any case, whether it succeeded
    // or failed.
    if (fs::exists(site_ / "DOOR/LISTS")) {
      for (const auto& entry : fs::directory_iterator(site_ / "DOOR/LISTS"))
        EXPECT_NE(entry.path().filename().string().rfind(".unpack", 0), 0u) << "unpack directory left";
    }
    // Resets the state for the next case: no kept lists, an empty INB, no request and no switches
    // file, so no case inherits another's outcome.
    fs::remove_all(site_ / "DOOR/LISTS");
    fs::remove_all(site_ / "INB");
    fs::create_directories(site_ / "INB");
    fs::remove(site_ / "DOOR/LISTREQ.VSD");
    fs::remove(site_ / "DOOR/NODEB.CVT");
  }
}

// ARRIVED killed while it unpacks leaves its work directory with part of a
// listing; the next ARRIVED removes it once nobody holds it and goes on as
// usual. The work directory of an ARRIVED still running is left alone.
TEST_F(Arrival, AKilledUnpackIsClearedByTheNextArrival) {
  // ALLFILES.ZIP is the configured name, so this arrival is a list without needing any request.
  Door("ALLFILES.ZIP", "/L1");
  const std::string archive = Zip({{"ALLFILES.TXT", kNewList}});
  site_.Write("INB/ALLFILES.ZIP", archive);
  // An archive tool that has written part of the listing when it is killed.
  fs::remove(site_ / "STUB/polyxarc");
  // The stub writes the start of a listing into the directory given as its third argument and then
  // sleeps for 30 seconds. The run therefore stays inside the unpack step with a partial file.
  site_.Write("STUB/polyxarc", "#!/bin/sh\nprintf 'Files of Node B\\r\\nNEWFI' > \"$3/ALLFILES.TXT\"\nexec sleep 30\n");
  // owner_all makes the script executable; the link it replaces pointed to a binary.
  fs::permissions(site_ / "STUB/polyxarc", fs::perms::owner_all);
  // The child below execs the program directly, so the setup record must already be on disk.
  site_.WriteSetup();
  // The child leads its own process group, so kill(-pid) reaches both vsdmaint and the sleeping
  // script it started.
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (chdir((site_ / "WORK").c_str()) != 0) _exit(126);
    ExecWithEnvironment(site_.Program(), {"ARRIVED", "2:250/200", site_ / "INB/ALLFILES.ZIP"}, site_.Environment());
  }
  // The parent also sets the group. Then kill(-pid) cannot run before the child has made its
  // group, whichever process is scheduled first.
  setpgid(pid, pid);
  auto work_directories = [this] {
    std::vector<fs::path> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(site_ / "DOOR/LISTS", ignored))
      if (entry.path().filename().string().rfind(".unpack-", 0) == 0) found.push_back(entry.path());
    return found;
  };
  // Waits up to 1000 × 10 ms, about ten seconds, until exactly one .unpack- directory holds
  // ALLFILES.TXT, which means the stub has written its partial listing.
  for (int waited = 0; waited < 1000; ++waited) {
    const std::vector<fs::path> found = work_directories();
    if (found.size() == 1 && fs::exists(found[0] / "ALLFILES.TXT")) break;
    platform::SleepMs(10);
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  const std::vector<fs::path> left = work_directories();
  ASSERT_EQ(left.size(), 1u) << "the killed run left its work directory";

  // A minute later, a normal arrival; meanwhile another ARRIVED holds its own.
  fs::last_write_time(left[0], fs::file_time_type::clock::now() - std::chrono::minutes(2));
  // Stands for the work directory of another ARRIVED that is still running. It is aged like the
  // killed one, so only its lock tells them apart.
  const fs::path running = site_ / "DOOR/LISTS/.unpack-Run123";
  fs::create_directories(running);
  fs::last_write_time(running, fs::file_time_type::clock::now() - std::chrono::minutes(2));
  // An exclusive, non-blocking flock on the directory marks it as held. It stays held until the
  // close at the end of the test.
  const int held = open(running.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  // The real archive tool is restored, so the next arrival unpacks for real.
  fs::remove(site_ / "STUB/polyxarc");
  fs::create_symlink(std::string(VS_BIN_DIR) + "/polyxarc", site_ / "STUB/polyxarc");
  const ProcessResult r = site_.Run({"ARRIVED", "2:250/200", site_ / "INB/ALLFILES.ZIP"});
  EXPECT_EQ(r.exit_code, 0) << r.output << site_.Log();
  EXPECT_EQ(Names(), (std::vector<std::string>{"NEWFILE1.ZIP", "NEWFILE2.ZIP"}));
  // Only the held directory remains: the killed run's directory was removed, and the locked one
  // was left alone.
  EXPECT_EQ(work_directories(), std::vector<fs::path>{running});
  close(held);
}

TEST_F(Arrival, AnOldRequestNoLongerMakesAnotherNameTheList) {
  // With AllFilesName FILES, the arriving NODEB.TXT can count as the list only through an open
  // request.
  Door("FILES");
  std::tm long_ago = platform::LocalNow();
  // Eight days back from today. mktime normalises a day of zero or below into the previous month,
  // so this works at any date.
  long_ago.tm_mday -= 8;  // KeepDays is 7
  std::mktime(&long_ago);
  Outstanding(records::RequestDate(long_ago));
  site_.Write("INB/NODEB.TXT", kNewList);
  // Exit 10 here matches the case of another name without an open request: the old request no
  // longer counts.
  EXPECT_EQ(site_.Run({"ARRIVED", "2:250/200", site_ / "INB/NODEB.TXT"}).exit_code, 10);
  EXPECT_EQ(Names(), std::vector<std::string>{"OLD.ZIP"});
}

// A queued request for the same name from the same address, in state sent, makes the arrival the
// caller's file. ARRIVED exits 10 and leaves the file in INB for delivery.
TEST_F(Arrival, ACallersRequestOfTheSameNameIsLeftForDelivery) {
  Door("ALLFILES.TXT");
  records::QueuedRequest request;
  request.FileName = "ALLFILES.TXT";
  request.SystemAddress = "2:250/200";
  request.UserName = "John Caller";
  request.State = records::kStateSent;
  site_.Write("DOOR/FREQFILE.DAT", Encoded(std::vector<records::QueuedRequest>{request}));
  site_.Write("INB/ALLFILES.TXT", kNewList);
  EXPECT_EQ(site_.Run({"ARRIVED", "2:250/200", site_ / "INB/ALLFILES.TXT"}).exit_code, 10);
  EXPECT_TRUE(site_.Exists("INB/ALLFILES.TXT"));
}

// Every refusal gives exit 11 and touches neither the database nor the target of the link.
TEST_F(Arrival, OutsidePathsAreRefused) {
  Door("ALLFILES.TXT");
  fs::create_directories(site_ / "ELSE");
  site_.Write("ELSE/ALLFILES.TXT", kNewList);
  // A link inside INB that points to ELSE: its real location is outside every inbound.
  fs::create_symlink(site_ / "ELSE/ALLFILES.TXT", site_ / "INB/ALLFILES.TXT");
  // The file name contains a control byte.
  site_.Write("INB/BAD\x01.TXT", kNewList);
  struct Refusal {
    std::string address;
    std::string file;
    int exit_code;
  };
  const Refusal refusals[] = {
      {"2:250/200", site_ / "INB/ALLFILES.TXT", 11},          // a link into another directory
      {"2:250/200", site_ / "ELSE/ALLFILES.TXT", 11},         // not in an inbound
      {"2:250/200", site_ / "INB/../ELSE/ALLFILES.TXT", 11},  // climbs out
      {"2:250/200", "C:\\INB\\..\\ELSE\\ALLFILES.TXT", 11},   // the same in DOS text
      {"2:250/200", site_ / "INB/BAD\x01.TXT", 11},           // control byte
      {"not an address", site_ / "ELSE/ALLFILES.TXT", 11},   {"2:250/999", site_ / "INB/BAD\x01.TXT", 11},
  };
  for (const Refusal& refusal : refusals) {
    ProcessResult r = site_.Run({"ARRIVED", refusal.address, refusal.file});
    EXPECT_EQ(r.exit_code, refusal.exit_code) << refusal.file << r.output;
  }
  site_.Write("INB/OTHER.TXT", kNewList);
  EXPECT_EQ(site_.Run({"ARRIVED", "2:250/999", site_ / "INB/OTHER.TXT"}).exit_code, 10);  // no such system
  EXPECT_EQ(Names(), std::vector<std::string>{"OLD.ZIP"});
  EXPECT_EQ(site_.Read("ELSE/ALLFILES.TXT"), kNewList);
  EXPECT_FALSE(site_.Exists("DOOR/LISTS/ALLFILES.TXT"));
  // Without a file argument, ARRIVED exits with 1.
  EXPECT_EQ(site_.Run({"ARRIVED", "2:250/200"}).exit_code, 1);
}

TEST_F(Arrival, ConvertSaveKeepsTheSwitchesAndTheMember) {
  // The saved settings start as /C40 plus a MEMBER= setting.
  Door("ALLFILES.ZIP", "/C40 MEMBER=FILES.LST");
  site_.Write("WORK/LIST.TXT", kNewList);
  ProcessResult r = site_.Run({"CONVERT", "LIST.TXT", "NODEB", "/l1", "/save"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // /save replaces the layout switch /C40 with /l1, written as typed in lower case, and keeps the
  // MEMBER= setting. The /save switch itself is not stored.
  EXPECT_EQ(site_.Read("DOOR/NODEB.CVT"), "/l1 MEMBER=FILES.LST\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"NEWFILE1.ZIP", "NEWFILE2.ZIP"}));
}

}  // namespace
}  // namespace vs::testing
