// The door entries and after-delivery programs as installed: the build is
// installed into a scratch prefix, the door there is replaced by a fake one
// that records its arguments, environment, umask and standard input, and
// each BBS's import command by a stub that records how it was called.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/temp_dir.h"
#include "tests/scanner/scan_fixture.h"

namespace vs::testing {
namespace {

namespace fs = std::filesystem;

// Records what it was started with into $RECORD, one item a line, and ends
// with $STUB_EXIT.
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "{\n"
    "  echo \"cwd $(pwd)\"\n"
    "  echo \"umask $(umask)\"\n"
    "  echo \"stdin $(readlink /proc/self/fd/0)\"\n"
    "  echo \"VOSTRAND_DRIVES=${VOSTRAND_DRIVES:-} Vostr=${Vostr:-} SBBSCTRL=${SBBSCTRL:-}\"\n"
    "  for a in \"$@\"; do echo \"arg $a\"; done\n"
    "} > \"$RECORD\"\n"
    "exit \"${STUB_EXIT:-0}\"\n";

void WriteProgram(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  fs::remove(path);
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), 0755);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One scratch install for the whole suite: `cmake --install` to a prefix of
// the sysop's choice, with the BBSes' places beside it.
class HostPrograms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new TempDir;
    const ProcessResult install =
        RunProcess("/usr/bin/cmake", {"--install", std::string(VS_BIN_DIR) + "/..", "--prefix", Prefix()},
                   {"PATH=/usr/bin:/bin"}, scratch_->path(), *scratch_ / "install.txt");
    ASSERT_EQ(install.exit_code, 0) << install.output;
    WriteProgram(Prefix() + "/bin/vostrand", kRecorder);
    WriteProgram(*scratch_ / "sbbs/exec/addfiles", kRecorder);
    WriteProgram(*scratch_ / "mystic/mutil", kRecorder);
    WriteProgram(*scratch_ / "enigma-bbs/oputil.js", kRecorder);
    WriteProgram(*scratch_ / "enigma2/oputil.js", kRecorder);
    scratch_->Write("etc/default/vostrand",
                    "# as the package's vostrand.env, with the BBSes' places set\n"
                    "VOSTRAND_DRIVES=C=" +
                        *scratch_ / "srv/bbs\n" + "Vostr=" + *scratch_ / "srv/bbs/vostrand\n" +
                        "MAGICKA_DIR=" + *scratch_ / "srv/magicka/\n" + "SBBSCTRL=" + *scratch_ / "sbbs/ctrl\n" +
                        "MYSTIC_DIR=" + *scratch_ / "mystic\n" + "ENIGMA_DIR=" + *scratch_ / "enigma-bbs\n");
    scratch_->Write("caller-line", "");
    scratch_->Write("srv/bbs/received/HELLO.ZIP", "the delivered file\n");
    scratch_->Write("srv/bbs/received/FILES.BBS", "HELLO.ZIP  Greetings\r\n");
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }

  static std::string Prefix() { return *scratch_ / "opt/vostrand"; }
  static std::string Scratch(const std::string& name) { return *scratch_ / name; }

  // Runs program as a BBS does: a clean environment, umask 077, standard
  // input from caller-line. *record gets what the recorder saw ("" when it
  // was not started).
  static ProcessResult Run(const std::string& program, const std::vector<std::string>& args, std::string* record,
                           const std::string& defaults = Scratch("etc/default/vostrand"),
                           const std::string& stub_exit = "0") {
    fs::remove(Scratch("record.txt"));
    std::vector<std::string> words = {"-c", "umask 077; exec \"$@\" <\"$0\"", Scratch("caller-line"), program};
    words.insert(words.end(), args.begin(), args.end());
    const ProcessResult result = RunProcess("/bin/sh", words,
                                            {"PATH=/usr/bin:/bin", "VOSTRAND_DEFAULTS=" + defaults,
                                             "RECORD=" + Scratch("record.txt"), "STUB_EXIT=" + stub_exit},
                                            Scratch(""), Scratch("console.txt"));
    *record = ReadText(Scratch("record.txt"));
    return result;
  }

  static TempDir* scratch_;
};

TempDir* HostPrograms::scratch_ = nullptr;

// Each door entry finds the door beside its own directory, passes node, drop
// file and line option as the recipes say, with the drive map and the door
// directory from /etc/default/vostrand and files for the group (umask 002).
TEST_F(HostPrograms, DoorEntriesStartTheDoorBesideThem) {
  const std::string libexec = Prefix() + "/libexec/vostrand/";
  fs::create_directories(Scratch("srv/bbs/doors"));
  fs::create_symlink(libexec + "door-stdio", Scratch("srv/bbs/doors/vostrand"));
  const std::string line = Scratch("caller-line"), magicka = Scratch("srv/magicka/");
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string door_args;
    std::string stdin_from;
  } cases[] = {
      {libexec + "door-stdio", {"3", "/srv/bbs/node3"}, "arg -N3\narg -S/srv/bbs/node3\n", line},
      {libexec + "door-stdio", {"2", "/e/2/door32.sys", "-C100"}, "arg -N2\narg -S/e/2/door32.sys\narg -C100\n", line},
      {Scratch("srv/bbs/doors/vostrand"), {"1", "/n1"}, "arg -N1\narg -S/n1\n", line},
      {libexec + "door-socket",
       {"1", "/wwiv/e/1/temp/door32.sys"},
       "arg -N1\narg -S/wwiv/e/1/temp/door32.sys\narg -SOCKET\n",
       "/dev/null"},
      {libexec + "door-magicka", {"2", "7"}, "arg -N2\narg -S" + magicka + "node2\n", line},
      {libexec + "door-magicka-socket", {"2", "7"}, "arg -N2\narg -S" + magicka + "node2\narg -SOCKET\n", "/dev/null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.args[0] + " " + c.args[1]);
    std::string record;
    const ProcessResult result = Run(c.program, c.args, &record);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(record, "cwd " + Scratch("").substr(0, Scratch("").size() - 1) + "\numask 0002\nstdin " + c.stdin_from +
                          "\nVOSTRAND_DRIVES=C=" + Scratch("srv/bbs") + " Vostr=" + Scratch("srv/bbs/vostrand") +
                          " SBBSCTRL=" + Scratch("sbbs/ctrl") + "\n" + c.door_args);
  }

  // Bad calls are refused with a reason, the door not started.
  struct Refusal {
    std::string program;
    std::vector<std::string> args;
    std::string defaults;
    std::string error;
  } refusals[] = {
      {libexec + "door-stdio", {"3"}, Scratch("etc/default/vostrand"), "usage: door-stdio NODE DROP"},
      {libexec + "door-socket", {}, Scratch("etc/default/vostrand"), "usage: door-stdio NODE DROP"},
      {libexec + "door-stdio", {"3", "/n3"}, Scratch("missing"), "Vostr (the door directory) is not set; see "},
      {libexec + "door-magicka", {"2", "7"}, Scratch("missing"), "with MAGICKA_DIR set in " + Scratch("missing")},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.program);
    std::string record;
    const ProcessResult result = Run(r.program, r.args, &record, r.defaults);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.output.find(r.error), std::string::npos) << result.output;
    EXPECT_EQ(record, "");
  }
}

// vsdscan runs an after-delivery program with its line's own words and
// then FILE DIR DESCRIPTION: each imports that one file, at the BBS's place
// from /etc/default/vostrand or from its words, and ends with the import's
// exit status.
TEST_F(HostPrograms, AfterDeliveryProgramsImportTheOneFileGiven) {
  const std::string libexec = Prefix() + "/libexec/vostrand/";
  const std::string file = Scratch("srv/bbs/received/HELLO.ZIP"), dir = Scratch("srv/bbs/received/");
  const std::string head = "umask 0002\nstdin " + Scratch("caller-line") + "\nVOSTRAND_DRIVES=C=" + Scratch("srv/bbs") +
                           " Vostr=" + Scratch("srv/bbs/vostrand") + " SBBSCTRL=" + Scratch("sbbs/ctrl") + "\n";
  const std::string here = "cwd " + Scratch("").substr(0, Scratch("").size() - 1) + "\n";
  struct Case {
    std::string program;
    std::vector<std::string> words;
    std::string file;
    std::string record;
  } cases[] = {
      {"after-delivery-synchronet", {}, file, here + head + "arg VOSTRAND\narg HELLO.ZIP\narg Greetings from B\n"},
      {"after-delivery-synchronet", {"FREQS"}, file, here + head + "arg FREQS\narg HELLO.ZIP\narg Greetings from B\n"},
      {"after-delivery-mystic", {}, file, "cwd " + Scratch("mystic") + "\n" + head + "arg vostrand.ini\n"},
      {"after-delivery-mystic", {"freq.ini"}, file, "cwd " + Scratch("mystic") + "\n" + head + "arg freq.ini\n"},
      {"after-delivery-enigma",
       {},
       file,
       "cwd " + Scratch("enigma-bbs") + "\n" + head +
           "arg fb\narg scan\narg vostrand_received\narg HELLO.ZIP\narg --desc-file\narg " + dir + "FILES.BBS\n"},
      {"after-delivery-enigma",
       {"freqs", Scratch("enigma2")},
       Scratch("srv/bbs/received/A[1]*-x.ZIP"),
       "cwd " + Scratch("enigma2") + "\n" + head +
           "arg fb\narg scan\narg freqs\narg A\\[1\\]\\*\\-x.ZIP\narg --desc-file\narg " + dir + "FILES.BBS\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + (c.words.empty() ? "" : " " + c.words[0]));
    std::vector<std::string> args = c.words;
    args.insert(args.end(), {c.file, dir, "Greetings from B"});
    std::string record;
    const ProcessResult result = Run(libexec + c.program, args, &record);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(record, c.record);
    // The import's failure is the program's, which vsdscan logs.
    EXPECT_EQ(Run(libexec + c.program, args, &record, Scratch("etc/default/vostrand"), "3").exit_code, 3);
  }

  for (const char* program : {"after-delivery-synchronet", "after-delivery-mystic", "after-delivery-enigma"}) {
    SCOPED_TRACE(program);
    std::string record;
    const ProcessResult result = Run(libexec + program, {file, dir}, &record);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.output.find(std::string("usage: ") + program), std::string::npos) << result.output;
    EXPECT_EQ(record, "");
  }
  std::string record;
  EXPECT_EQ(Run(libexec + "after-delivery-mystic", {Scratch("srv/bbs/received/GONE.ZIP"), dir, "x"}, &record).exit_code,
            1);
  EXPECT_EQ(record, "");
}

}  // namespace
}  // namespace vs::testing
