// Files the BBS's group can use whatever the umask: the rule's arithmetic,
// and what each kind of create and replace leaves in a group's setgid
// directory and in a private one. Also the durable create: never over an
// existing file, and nothing under the name when it fails.
#include "platform/group_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/file.h"
#include "platform/replace_file.h"
#include "tests/platform/small_disk.h"
#include "tests/platform/temp_dir.h"

namespace vs::testing {
namespace {

using platform::GroupSharedMode;

struct Stat {
  mode_t mode = 0;
  gid_t gid = 0;
};

Stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {static_cast<mode_t>(st.st_mode & 07777), st.st_gid};
}

// Sets the umask for one scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }

 private:
  mode_t old_;
};

TEST(GroupMode, AddsGroupBitsOnlyInAGroupWritableDirectory) {
  struct Case {
    mode_t made, dir;
    bool is_directory;
    mode_t expected;
  } cases[] = {
      {0644, 02775, false, 0664},  // umask 022 in the BBS's setgid directory
      {0600, 02770, false, 0660},  // umask 077 still shares with the group
      {0755, 02775, true, 02775},  // a new directory keeps setgid
      {0700, 00770, true, 00770},  // no setgid to pass on
      {0644, 00755, false, 0644},  // a private directory: the umask decides
      {0755, 00755, true, 0755},   //
      {0644, 01777, false, 0664},  // world-writable directory: no world bit added
      {0604, 00775, false, 0664},  // world read as the umask left it
      {0744, 02775, false, 0774},  // an executable stays executable for the group
      {0640, 00750, false, 0640},  // group-readable only: nothing added
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GroupSharedMode(c.made, c.dir, c.is_directory), c.expected)
        << std::oct << c.made << " in " << c.dir << (c.is_directory ? " (directory)" : "");
  }
}

// Every way a program makes or replaces a file, under umask 022.
TEST(GroupMode, CreatesAndReplacesInASetgidGroupDirectory) {
  TempDir dir;
  const std::string shared = dir / "shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(chmod(shared.c_str(), 02775), 0);
  const gid_t group = StatOf(shared).gid;
  Umask mask(022);

  platform::File opened;
  platform::OpenFlags create;
  create.access = platform::Access::kWrite;
  create.create = true;
  ASSERT_EQ(opened.Open(shared + "/OPENED.DAT", create), 0);
  opened.Close();
  ASSERT_EQ(platform::CreateNewFile(shared + "/NEW.DAT", "new"), 0);
  ASSERT_TRUE(platform::ReplaceFileContents(shared + "/REPLACED.DAT", "first"));
  ASSERT_EQ(platform::MakeSharedDirectories(shared + "/SUB/DEEPER"), 0);
  for (const char* name : {"OPENED.DAT", "NEW.DAT", "REPLACED.DAT"}) {
    EXPECT_EQ(StatOf(shared + "/" + name).mode, 0664u) << name;
    EXPECT_EQ(StatOf(shared + "/" + name).gid, group) << name;
  }
  EXPECT_EQ(StatOf(shared + "/SUB").mode, 02775u);
  EXPECT_EQ(StatOf(shared + "/SUB/DEEPER").mode, 02775u);

  // A file an older version left 0644 heals when it is next replaced; a
  // plain open of it changes nothing.
  ASSERT_EQ(chmod((shared + "/REPLACED.DAT").c_str(), 0644), 0);
  ASSERT_EQ(chmod((shared + "/OPENED.DAT").c_str(), 0644), 0);
  ASSERT_EQ(opened.Open(shared + "/OPENED.DAT", create), 0);
  opened.Close();
  ASSERT_TRUE(platform::ReplaceFileContents(shared + "/REPLACED.DAT", "second"));
  EXPECT_EQ(StatOf(shared + "/REPLACED.DAT").mode, 0664u);
  EXPECT_EQ(StatOf(shared + "/OPENED.DAT").mode, 0644u);
}

// A group-writable directory without setgid: what this user makes joins
// the directory's group, not this user's own (root can name any group).
TEST(GroupMode, JoinsTheDirectorysGroupWithoutSetgid) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a group other than this user's own";
  TempDir dir;
  const std::string shared = dir / "shared";
  constexpr gid_t kBbsGroup = 4242;
  ASSERT_EQ(mkdir(shared.c_str(), 0775), 0);
  ASSERT_EQ(chown(shared.c_str(), static_cast<uid_t>(-1), kBbsGroup), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0775), 0);
  Umask mask(022);
  ASSERT_EQ(platform::CreateNewFile(shared + "/NEW.DAT", "new"), 0);
  ASSERT_EQ(platform::MakeSharedDirectory(shared + "/SUB"), 0);
  EXPECT_EQ(StatOf(shared + "/NEW.DAT").gid, kBbsGroup);
  EXPECT_EQ(StatOf(shared + "/NEW.DAT").mode, 0664u);
  EXPECT_EQ(StatOf(shared + "/SUB").gid, kBbsGroup);
  EXPECT_EQ(StatOf(shared + "/SUB").mode, 0775u);
}

TEST(GroupMode, APrivateDirectoryKeepsTheUmasksModes) {
  TempDir dir;
  const std::string own = dir / "own";
  ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
  ASSERT_EQ(chmod(own.c_str(), 0755), 0);
  Umask mask(022);
  ASSERT_EQ(platform::CreateNewFile(own + "/NEW.DAT", "new"), 0);
  ASSERT_TRUE(platform::ReplaceFileContents(own + "/REPLACED.DAT", "first"));
  ASSERT_EQ(platform::MakeSharedDirectories(own + "/SUB"), 0);
  EXPECT_EQ(StatOf(own + "/NEW.DAT").mode, 0644u);
  EXPECT_EQ(StatOf(own + "/REPLACED.DAT").mode, 0644u);
  EXPECT_EQ(StatOf(own + "/SUB").mode, 0755u);
  // A mode the sysop chose survives a replace.
  ASSERT_EQ(chmod((own + "/REPLACED.DAT").c_str(), 0600), 0);
  ASSERT_TRUE(platform::ReplaceFileContents(own + "/REPLACED.DAT", "second"));
  EXPECT_EQ(StatOf(own + "/REPLACED.DAT").mode, 0600u);
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DurableCreate, NeverReplacesAndLeavesNoTemporary) {
  TempDir dir;
  dir.Write("OLD.DAT", "old");
  EXPECT_EQ(platform::CreateNewFile(dir / "OLD.DAT", "new"), EEXIST);
  EXPECT_EQ(dir.Read("OLD.DAT"), "old");
  EXPECT_EQ(platform::CreateNewFile(dir / "NEW.DAT", "new"), 0);
  EXPECT_EQ(dir.Read("NEW.DAT"), "new");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"NEW.DAT", "OLD.DAT"}));
}

// A disk that fills during the write: the name never appears, the space of
// the temporary file is given back.
TEST(DurableCreate, AFullDiskLeavesNothingUnderTheName) {
  TempDir dir;
  SmallDisk disk(dir / "DISK", 64);
  if (!disk.available()) GTEST_SKIP() << SmallDisk::SkipReason();
  dir.Write("DISK/ALMOST.DAT", std::string(48 * 1024, 'x'));
  EXPECT_EQ(platform::CreateNewFile(dir / "DISK/NEW.DAT", std::string(32 * 1024, 'n')), ENOSPC);
  EXPECT_EQ(Names(dir / "DISK"), std::vector<std::string>{"ALMOST.DAT"});
}

}  // namespace
}  // namespace vs::testing
