// The programs as a sysop meets them: --help, --version and unknown options
// touch nothing; the guide's crontab lines work under cron's environment;
// an unmapped drive stops each batch program with the drive-map message;
// host paths on command lines; the UTF-8 log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "poster/jam_base.h"
#include "tests/scanner/scan_fixture.h"
#include "tests/text_checks.h"

namespace vs::testing {
namespace {

struct Outcome {
  int exit_code = -1;
  std::string out, err;
};

// program with exactly env, in cwd; standard output and error apart.
Outcome RunApart(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::string& cwd, const TempDir& scratch) {
  const std::string out = scratch / "stdout.txt", err = scratch / "stderr.txt";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    dup2(open("/dev/null", O_RDONLY), 0);
    ExecWithEnvironment(program, args, env);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, scratch.Read("stdout.txt"), scratch.Read("stderr.txt")};
}

std::string Bin(const std::string& name) { return std::string(VS_BIN_DIR) + "/" + name; }

TEST(Programs, HelpVersionAndUnknownOptionsTouchNothing) {
  struct Program {
    std::string name;
    int unknown_code;
    std::string unknown_text;
  } programs[] = {
      {"vostrand", 2, "vostrand: unknown option --bogus\n"}, {"vsdscan", 2, "vsdscan: unknown option --bogus\n"},
      {"vsdmaint", 1, "vsdmaint: unknown option --bogus\n"}, {"vsdimprt", 2, "Invalid cmd line param: --bogus\n"},
      {"vsdsetup", 2, "vsdsetup: unknown option --bogus\n"}, {"polyxarc", 1, "polyxarc: unknown option --bogus\n"},
  };
  TempDir scratch;
  TempDir work;  // stays empty: no program may create a file here
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TERM=xterm"};
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    for (const char* help : {"--help", "-h"}) {
      const Outcome o = RunApart(Bin(p.name), {help}, env, work.path(), scratch);
      EXPECT_EQ(o.exit_code, 0);
      EXPECT_TRUE(Has(o.out, "Usage: " + p.name)) << o.out;
      EXPECT_EQ(o.err, "");
    }
    const Outcome version = RunApart(Bin(p.name), {"--version"}, env, work.path(), scratch);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, p.name + " (Vostrand) 1.01\n");

    const Outcome bogus = RunApart(Bin(p.name), {"--bogus"}, env, work.path(), scratch);
    EXPECT_EQ(bogus.exit_code, p.unknown_code);
    EXPECT_EQ(bogus.out, "");
    EXPECT_EQ(bogus.err.rfind(p.unknown_text, 0), 0u) << bogus.err;
    EXPECT_TRUE(Has(bogus.err, "Usage: " + p.name));
    EXPECT_TRUE(std::filesystem::is_empty(work.path()));
  }
  // The programs that take no arguments refuse any.
  EXPECT_EQ(RunApart(Bin("vsdscan"), {"now"}, env, work.path(), scratch).exit_code, 2);
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

// The demo door directory holds what the door and vsdscan need: the screens
// the guide promises, a notice base that takes a notice, and a
// VOSTRAND.CFG whose last line ends, so that a line appended with >> is a
// line of its own.
TEST(Programs, DemoDirectoryIsComplete) {
  TempDir scratch;
  TempDir demo;
  const std::string display = std::string(VS_SOURCE_DIR) + "/demo";
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "VOSTRAND_DRIVES=C=" + demo.path()};
  ASSERT_EQ(RunApart(Bin("mkdemo"), {demo.path(), display}, env, scratch.path(), scratch).exit_code, 0);
  EXPECT_TRUE(demo.Read("VOSTRAND.CFG").ends_with("ChatSysopColour  green on black\r\n"));
  for (const char* screen :
       {"Vostrand.ANS", "Vostrand.ASC", "VSDHELP.ANS", "VSDHELP.ASC", "VSDHELPT.ANS", "VSDHELPT.ASC"}) {
    std::ifstream in(display + "/" + screen, std::ios::binary);
    EXPECT_EQ(demo.Read(screen), std::string(std::istreambuf_iterator<char>(in), {})) << screen;
  }
  demo.Write("VOSTRAND.TMP", "Your file has arrived.\r\n");
  const Outcome posted =
      RunApart(Bin("vsdimprt"), {"VOSTRAND.TMP", "/TDemo_Caller", "/AJC:\\MSGS\\FREQ"}, env, demo.path(), scratch);
  EXPECT_EQ(posted.exit_code, 0) << posted.out << posted.err;
  EXPECT_EQ(demo.Read("MSGS/FREQ.JDX").size(), 8u);  // one message's index record
  // A display directory without the screens is an error, not a half demo.
  TempDir empty;
  EXPECT_EQ(RunApart(Bin("mkdemo"), {demo.path(), empty.path()}, env, scratch.path(), scratch).exit_code, 1);
}

// The crontab block of the guide, each line's command as cron runs it:
// /bin/sh -c under env -i PATH=/usr/bin:/bin. Only the installed roots are
// moved onto the test's: /usr/bin to the build's programs, /var/lib/vostrand
// and /srv/bbs to the scratch site.
std::vector<std::string> ReadmeCrontabCommands() {
  std::ifstream in(std::string(VS_SOURCE_DIR) + "/doc/guide.md");
  std::vector<std::string> commands;
  const std::regex cron_line(R"(^    (\S+ \S+ \S+ \S+ \S+)\s+(cd .*)$)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, cron_line)) commands.push_back(m[2]);
  }
  return commands;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST(Programs, GuideCrontabLinesWorkUnderCron) {
  const std::vector<std::string> commands = ReadmeCrontabCommands();
  ASSERT_EQ(commands.size(), 3u);  // vsdscan, PACK, STATS
  ScanSite site;
  site.setup.DoorDir = "C:\\VOSTRAND\\";
  site.setup.JamBaseName = "C:\\MSG\\FREQ";
  site.WriteDoor({Request("NODELIST.ZIP", "John Smith", records::kStateSent)},
                 {site.Entry("NODELIST.ZIP", {"Nodelist"})});
  std::filesystem::create_directories(site / "VOSTRAND");
  for (const char* f : {"VSDSETUP.CFG", "SYSTEM.DAT", "SYS1.DAT", "FREQFILE.DAT"})
    std::filesystem::rename(site / (std::string("DOOR/") + f), site / (std::string("VOSTRAND/") + f));
  std::filesystem::create_directories(site / "VARLIB");
  site.Write("INB/NODELIST.ZIP", "zip");
  poster::JamBase base;  // the notice goes into a JAM base through the real poster
  base.AttachPath(site / "MSG/FREQ");
  ASSERT_EQ(base.CreateBase(0, 0), 0);
  TempDir scratch;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    std::string run = Replaced(command, "/usr/bin/", std::string(VS_BIN_DIR) + "/");
    run = Replaced(run, "/var/lib/vostrand", site / "VARLIB");
    run = Replaced(run, "/srv/bbs", site.operator/("").substr(0, site.operator/("").size() - 1));
    const Outcome o = RunApart("/bin/sh", {"-c", run}, {"PATH=/usr/bin:/bin"}, "/", scratch);
    EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
    EXPECT_FALSE(Has(o.out, "Unable to located"));
  }
  EXPECT_EQ(site.Read("RECV/NODELIST.ZIP"), "zip");
  EXPECT_TRUE(Has(site.Read("MSG/FREQ.jhr"), "John Smith"));
  EXPECT_TRUE(Has(site.Read("LOG/VSD001.LOG"), "VSDMaint 1.01"));
  EXPECT_TRUE(Has(site.Read("VOSTRAND/VSDSTATS.ASC"), "delivered"));  // vsdscan's delivery in the bulletin
}

TEST(Programs, UnmappedDriveStopsTheBatchProgramsWithTheMessage) {
  const std::string message = "drive C: is not mapped; set VOSTRAND_DRIVES (for example \"C=/srv/bbs\")";
  ScanSite site;
  site.setup.LogFileName = site / "LOG/VSD%.LOG";  // a host path: the log can be written
  site.WriteDoor({}, {});
  TempDir scratch;
  const std::vector<std::string> by_dos_name = {"PATH=/usr/bin:/bin", "Vostr=C:\\DOOR"};
  const std::vector<std::string> by_host_path = {"PATH=/usr/bin:/bin", "Vostr=" + (site / "DOOR")};
  struct Case {
    std::string program;
    std::vector<std::string> args, env;
    std::string err;
  } cases[] = {
      {"vsdscan", {}, by_dos_name, "vsdscan: " + message + " (Vostr)\n"},
      {"vsdmaint", {"PACK"}, by_dos_name, "vsdmaint: " + message + " (Vostr)\n"},
      {"vsdscan", {}, by_host_path, "vsdscan: " + message + " (setup field DoorDir \"C:\\DOOR\\\")\n"},
      {"vsdmaint", {"FREQ"}, by_host_path, "vsdmaint: " + message + " (setup field DoorDir \"C:\\DOOR\\\")\n"},
      {"vsdimprt", {"/AJC:\\MSG\\FREQ", "/TJohn"}, by_dos_name, "vsdimprt: " + message + "\n"},
      {"vsdimprt", {"/AF" + (site / "MSG"), "C:\\WORK\\*.TMP"}, by_dos_name, "vsdimprt: " + message + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.env[1]);
    const Outcome o = RunApart(Bin(c.program), c.args, c.env, site / "WORK", scratch);
    EXPECT_EQ(o.exit_code, 6);
    EXPECT_EQ(o.err, c.err);
  }
  // Where the log could be opened, it says the same.
  EXPECT_TRUE(Has(site.Read("LOG/VSD001.LOG"), message));
}

TEST(Programs, HostPathsOnCommandLines) {
  ScanSite site;
  site.Write("WORK/A.TMP", "%TJohn_Smith\r\nfirst\r\n");
  site.Write("WORK/B.TMP", "second\r\n");
  TempDir scratch;
  // The text file pattern as a host path, the area switch with one inside.
  const Outcome posted =
      RunApart(Bin("vsdimprt"), {"/AF" + (site / "MSG"), site / "WORK/*.TMP"}, {"PATH=/usr/bin:/bin"}, "/", scratch);
  EXPECT_EQ(posted.exit_code, 0) << posted.err;
  EXPECT_FALSE(std::filesystem::exists(site / "WORK/A.TMP"));
  EXPECT_FALSE(std::filesystem::exists(site / "WORK/B.TMP"));
  int messages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(site / "MSG"))
    messages += entry.path().extension() == ".MSG" || entry.path().extension() == ".msg";
  EXPECT_EQ(messages, 2);

  // CONVERT reads a listing named by its host path.
  site.WriteDoor({}, {});
  site.Write("lists/Remote.txt", "NODELIST.ZIP  100K  Nodelist\r\n");
  const Outcome converted =
      RunApart(Bin("vsdmaint"), {"CONVERT", site / "lists/Remote.txt", "REMOTE"},
               {"PATH=/usr/bin:/bin", "VOSTRAND_DRIVES=C=" + site / "", "Vostr=C:\\DOOR"}, site / "WORK", scratch);
  EXPECT_EQ(converted.exit_code, 0) << converted.out;
  EXPECT_TRUE(std::filesystem::exists(site / "DOOR/REMOTE.DAT"));
}

TEST(Programs, LogsAreUtf8WithLfByDefault) {
  ScanSite site;
  site.WriteDoor({}, {});
  TempDir scratch;
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "VOSTRAND_DRIVES=C=" + site / "", "Vostr=C:\\DOOR"};
  ASSERT_EQ(RunApart(Bin("vsdscan"), {}, env, site / "WORK", scratch).exit_code, 0);
  const std::string log = site.Read("LOG/VSD001.LOG");
  EXPECT_TRUE(Has(log, "\n > ")) << log;
  EXPECT_TRUE(Has(log, "\xE2\x96\xA0 No Incoming File found")) << log;
  EXPECT_FALSE(Has(log, "\r"));
}

}  // namespace
}  // namespace vs::testing
