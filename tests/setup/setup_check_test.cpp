// vsdsetup --check as the users of a shared BBS tree: the BBS's user who
// owns it, the mailer's user in its group, and one outside the group. Run
// as unprivileged ids, since root passes every permission check.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "records/setup_record.h"
#include "setup/vsdsetup_exit_codes.h"
#include "setup_test_util.h"
#include "tests/text_checks.h"

namespace vs::setup {
namespace {

using vs::testing::Has;

// Numeric ids without accounts: the owner, another user of its group, and
// a user outside it.
constexpr int kGroup = 64300;
constexpr int kOwner = 64301;
constexpr int kMailer = 64302;
constexpr int kStranger = 64303;

const std::string kProgram = std::string(VS_BIN_DIR) + "/vsdsetup";

// A RemoteAccess door tree as the group rule leaves it: directories 2775,
// files 0664, all of the owner and the group.
class SharedTree {
 public:
  SharedTree() : root_(dir_ / "bbs") {
    // mkdtemp makes the directory 0700, so it is opened to 0755 to let the other ids reach the
    // tree beneath it.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms(0755));
    for (const char* d : {"vostrand", "in", "out", "recv", "files/hdr", "files/idx", "files/txt", "log", "rasem"})
      std::filesystem::create_directories(root_ + "/" + d);
    // The record names DOS paths on drive C:, and Check maps C: onto the tree with
    // VOSTRAND_DRIVES, so each path lands inside root_.
    records::SetupRecord setup;
    setup.DoorDir = "C:\\VOSTRAND\\";
    setup.InboundDir = "C:\\IN\\";
    setup.OutboundDir = "C:\\OUT\\";
    setup.ReceivedDir = "C:\\RECV\\";
    setup.FileAreaPath = "C:\\FILES\\";
    setup.FileArea = 1;
    setup.BbsType = records::kBbsRemoteAccess;
    setup.RaSemaphoreDir = "C:\\RASEM\\";
    setup.MessageBaseType = records::kBaseJam;
    setup.JamBaseName = "C:\\VOSTRAND\\FREQ";
    setup.LogFileName = "C:\\LOG\\VSD%.LOG";
    // The record is encoded into a buffer of its fixed size and written as the door directory's
    // VSDSETUP.CFG, which the check reads.
    std::string raw(records::SetupRecord::kSize, '\0');
    setup.Encode(reinterpret_cast<platform::Byte*>(raw.data()));
    Write("vostrand/VSDSETUP.CFG", raw);
    for (const char* name :
         {"VOSTRAND.CFG", "SYSTEM.DAT", "FREQFILE.DAT", "FREQ.jhr", "FREQ.jdt", "FREQ.jdx", "FREQ.jlr", "VSDHIST.DB"})
      Write(std::string("vostrand/") + name, "");
    Write("files/hdr/fdb1.hdr", "");
    // The recursive iterator does not yield root_ itself, so root_ is shared separately
    // afterwards.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) Share(entry.path());
    Share(root_);
  }

  const std::string& root() const { return root_; }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const { testing::WriteBytes(Path(name), bytes); }
  // Changes one entry's mode after construction; tests use it to break a single permission.
  void Mode(const std::string& name, int mode) const { ::chmod(Path(name).c_str(), static_cast<mode_t>(mode)); }

  struct Run {
    int exit_code = -1;
    std::string output;
  };
  // vsdsetup --check as uid with the groups given (the first is the primary one).
  Run Check(int uid, int gid) const {
    // env -i leaves only the listed variables, and setpriv gives the program the real and
    // effective ids and one supplementary group, so it runs with nothing of the test's root
    // rights.
    const std::string command = "cd " + root_ + " && env -i PATH=/usr/bin:/bin VOSTRAND_DRIVES=C=" + root_ +
                                " Vostr=" + Path("vostrand") + " setpriv --reuid=" + std::to_string(uid) +
                                " --regid=" + std::to_string(gid) + " --groups=" + std::to_string(gid) + " " +
                                kProgram + " --check 2>&1";
    Run run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    // Reads until fread returns zero, gathering stdout and the redirected stderr.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

 private:
  // Directories get the setgid bit, so files made in them later keep the group; files are
  // group-writable.
  static void Share(const std::filesystem::path& path) {
    ::chown(path.c_str(), kOwner, kGroup);
    ::chmod(path.c_str(), std::filesystem::is_directory(path) ? 02775 : 0664);
  }

  testing::TempDir dir_;
  std::string root_;
};

class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // chown to other owners and setpriv both need root, so without it these tests are skipped.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to take other ids";
  }
};

TEST_F(CheckTest, SharedTreeIsUsableByBothUsersOfTheGroup) {
  SharedTree tree;
  for (const int uid : {kOwner, kMailer}) {
    const SharedTree::Run run = tree.Check(uid, kGroup);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // The whole output must be this one line, so any extra warning fails the test.
    EXPECT_EQ(run.output, "vsdsetup: every file and directory checked can be used by " + std::to_string(uid) + "\n");
  }
}

// Each broken tree, the user who runs the check, and the line it prints.
TEST_F(CheckTest, BrokenTreesNameThePathAndTheFix) {
  const std::string g = std::to_string(kGroup);
  struct Case {
    const char* what;
    std::function<void(const SharedTree&)> damage;
    int uid, gid;
    std::string line;  // with "ROOT/" for the tree
  } cases[] = {
      {"a 0644 queue, the mailer", [](const SharedTree& t) { t.Mode("vostrand/FREQFILE.DAT", 0644); }, kMailer, kGroup,
       "ROOT/vostrand/FREQFILE.DAT (request queue): owner 64301, group " + g +
           ", mode 0644: 64302 cannot write it; "
           "fix: chmod g+w ROOT/vostrand/FREQFILE.DAT\n"},
      {"a 0644 queue, its owner", [](const SharedTree& t) { t.Mode("vostrand/FREQFILE.DAT", 0644); }, kOwner, kGroup,
       "ROOT/vostrand/FREQFILE.DAT (request queue): owner 64301, group " + g + ", mode 0644: other users of group " +
           g + " cannot write it; fix: chmod g+w ROOT/vostrand/FREQFILE.DAT\n"},
      {"a 0600 base", [](const SharedTree& t) { t.Mode("vostrand/FREQ.jhr", 0600); }, kMailer, kGroup,
       "ROOT/vostrand/FREQ.jhr (JAM message base): owner 64301, group " + g +
           ", mode 0600: 64302 cannot write it; "
           "fix: chmod g+rw ROOT/vostrand/FREQ.jhr\n"},
      {"a missing RA folder", [](const SharedTree& t) { std::filesystem::remove(t.Path("files/idx")); }, kMailer,
       kGroup, "ROOT/files/idx (file area folder idx): missing; fix: mkdir -p -m 2775 ROOT/files/idx\n"},
      {"a 0755 inbound", [](const SharedTree& t) { t.Mode("in", 0755); }, kMailer, kGroup,
       "ROOT/in (inbound): owner 64301, group " + g +
           ", mode 0755: 64302 cannot write into it; "
           "fix: chmod g+ws ROOT/in\n"},
      {"a user outside the group", [](const SharedTree&) {}, kStranger, kStranger,
       "ROOT/vostrand/FREQFILE.DAT (request queue): owner 64301, group " + g +
           ", mode 0664: 64303 cannot write it "
           "(not in group " +
           g + "); fix: usermod -aG " + g + " 64303, then log in again\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedTree tree;
    c.damage(tree);
    const SharedTree::Run run = tree.Check(c.uid, c.gid);
    EXPECT_EQ(run.exit_code, 5) << run.output;
    std::string line = c.line;
    for (std::size_t at; (at = line.find("ROOT")) != std::string::npos;) line.replace(at, 4, tree.root());
    EXPECT_TRUE(Has(run.output, line)) << run.output;
    EXPECT_TRUE(Has(run.output, "problem(s) for " + std::to_string(c.uid) + "\n")) << run.output;
  }
}

// The manual's exit-status table holds the codes of the one list, no more.
TEST(SetupExitCodes, ManualListsEachCode) {
  // The manual source is read from the source tree, not from an installed copy.
  std::ifstream in(std::string(VS_SOURCE_DIR) + "/doc/man/vsdsetup.8.scd");
  std::stringstream manual;
  manual << in.rdbuf();
  const std::string text = manual.str();
  std::set<int> listed;
  // Matches a table row written as a line holding only "|", two blanks and a number.
  const std::regex row("\n\\|  ([0-9]+)\n");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it)
    listed.insert(std::stoi((*it)[1]));
  // Comparing sets fails both on a code missing from the manual and on a number listed that is not
  // in the list; a code listed twice counts once.
  EXPECT_EQ(listed,
            (std::set<int>{0, kExitCannotStart, kExitUsage, kExitLayoutRefused, kExitLayoutFailed, kExitCheckFailed}));
}

}  // namespace
}  // namespace vs::setup
