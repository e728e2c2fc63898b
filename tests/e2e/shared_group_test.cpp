// Two Unix users sharing the BBS's group, both with umask 022, as Debian
// runs a node: the BBS's user lays out the door directory and visits the
// door, binkd's ftn runs vsdscan into the message base the first one made,
// PACK runs as the BBS's user and STATS as ftn. CI runs as root, whom no
// mode stops, so the programs run under two unprivileged ids (setpriv).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/door/door_fixture.h"
#include "tests/history/history_db.h"
#include "tests/scanner/scan_fixture.h"
#include "tests/text_checks.h"

namespace vs::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kBbsUser = 4101, kFtnUser = 4102, kBbsGroup = 4100;

void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A directory of the group as the sysop makes it: install -d -o bbs -g bbs -m 2775.
void MakeGroupDirectory(const std::string& path) {
  fs::create_directories(path);
  ASSERT_EQ(chown(path.c_str(), kBbsUser, kBbsGroup), 0);
  ASSERT_EQ(chmod(path.c_str(), 02775), 0);
}

// What the programs left that the group could not use: "path mode gid".
std::vector<std::string> NotTheGroups(const std::string& tree) {
  std::vector<std::string> wrong;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) {
    struct stat st {};
    if (lstat(entry.path().c_str(), &st) != 0 || st.st_uid == 0) continue;  // the test's own
    const bool usable = (st.st_mode & S_IWGRP) != 0 && (st.st_mode & S_IRGRP) != 0 && st.st_gid == kBbsGroup &&
                        (!S_ISDIR(st.st_mode) || (st.st_mode & S_ISGID) != 0);
    if (!usable) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      wrong.push_back(entry.path().string() + " " + mode + " " + std::to_string(st.st_gid));
    }
  }
  return wrong;
}

TEST(SharedGroup, TwoUsersOfOneGroupRunANodeUnderUmask022) {
  if (geteuid() != 0) GTEST_SKIP() << "running as two unprivileged ids needs root";
  DoorFixture scratch;  // only for its directory
  ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
  const std::string root = scratch.Host("root"), bbs = root + "/srv/bbs", work = root + "/var/lib/vostrand";
  fs::create_directories(root);
  MakeGroupDirectory(bbs);
  MakeGroupDirectory(work);
  WriteText(bbs + "/NODEB.TXT",
            "HELLO.ZIP        1000  01-02-26  Greetings from node B\r\n"
            "OTHER.ZIP        2000  01-02-26  Something else\r\n");

  const std::vector<std::string> env = {"PATH=" + std::string(VS_BIN_DIR) + ":/usr/bin:/bin", "HOME=" + bbs,
                                        "VOSTRAND_DRIVES=C=" + bbs, "Vostr=" + bbs + "/vostrand", "TERM=vt100"};
  // setpriv, env -i and the shell, for a script that starts with umask 022.
  auto command = [&](int user, const std::string& name, const std::string& script) {
    const std::string path = scratch.Host(name + ".sh");
    WriteText(path, "umask 022\n" + script);
    std::vector<std::string> words = {"--reuid=" + std::to_string(user), "--regid=" + std::to_string(kBbsGroup),
                                      "--groups=" + std::to_string(kBbsGroup), "/usr/bin/env", "-i"};
    words.insert(words.end(), env.begin(), env.end());
    words.insert(words.end(), {"/bin/sh", "-e", path});
    return words;
  };
  auto run = [&](int user, const std::string& name, const std::string& script, const std::string& cwd) {
    return RunProcess("/usr/bin/setpriv", command(user, name, script), {}, cwd, scratch.Host(name + ".txt"));
  };

  const ProcessResult layout = run(kBbsUser, "layout",
                                   "vsdsetup --init --address=2:250/100 --system-name='My BBS' --sysop='Jane Sysop'"
                                   " --inbound=" +
                                       bbs + "/binkd/inbound --secure-inbound=" + bbs +
                                       "/binkd/inbound/secure"
                                       " --outbound=" +
                                       bbs + "/binkd/outbound --message-base=" + bbs +
                                       "/msg/freq"
                                       " '--remote=NODEB,2:250/200,Node B,ALLFILES.ZIP'\n"
                                       "vsdmaint CONVERT " +
                                       bbs + "/NODEB.TXT NODEB\n",
                                   bbs);
  ASSERT_EQ(layout.exit_code, 0) << layout.output;

  {
    std::string door_command = "exec /usr/bin/setpriv";
    for (const std::string& word : command(kBbsUser, "door", "vostrand -L\n")) door_command += " '" + word + "'";
    DoorProcess door(bbs, {"-qfec", door_command, "/dev/null"}, {}, "/usr/bin/script");
    ASSERT_TRUE(door.Expect("Enter to Sysop] > "));
    door.Send("\r");
    ToMenu(door);
    EXPECT_EQ(RequestFirstFileAndQuit(door), 10) << door.output();
  }
  ASSERT_TRUE(fs::exists(bbs + "/binkd/outbound/00fa00c8.req"));

  // binkd, as ftn under umask 022, brings the file.
  const std::string arrived = bbs + "/binkd/inbound/HELLO.ZIP";
  WriteText(arrived, "the requested file\n");
  ASSERT_EQ(chown(arrived.c_str(), kFtnUser, kBbsGroup), 0);
  ASSERT_EQ(chmod(arrived.c_str(), 0644), 0);

  const ProcessResult delivery = run(kFtnUser, "delivery", "vsdscan\n", work);
  EXPECT_EQ(delivery.exit_code, 0) << delivery.output;
  EXPECT_FALSE(Has(delivery.output, "Request history")) << delivery.output;
  const ProcessResult pack = run(kBbsUser, "pack", "vsdmaint PACK\n", work);
  EXPECT_EQ(pack.exit_code, 0) << pack.output;
  const ProcessResult stats = run(kFtnUser, "stats", "vsdmaint STATS\n", work);
  EXPECT_EQ(stats.exit_code, 0) << stats.output;
  EXPECT_FALSE(Has(stats.output, "Request history")) << stats.output;

  EXPECT_TRUE(fs::exists(bbs + "/vostrand/RECEIVED/HELLO.ZIP"));
  EXPECT_EQ(QueryRows(bbs + "/vostrand/VSDHIST.DB", "SELECT count(*) FROM history WHERE event = 'delivered'"),
            std::vector<std::string>{"1"});
  EXPECT_EQ(NotTheGroups(bbs), std::vector<std::string>{});
  EXPECT_EQ(NotTheGroups(work), std::vector<std::string>{});
}

}  // namespace
}  // namespace vs::testing
