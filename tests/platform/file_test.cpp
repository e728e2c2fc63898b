/*
 * Checks the File layer that reports opens as DOS error codes. FlagsForMode turns fopen-style
 * modes and a Share mode into OpenFlags, and sharing conflicts show up as access denied.
 * OpenShared retries such a conflict until its timeout, calling an idle function while it waits.
 * Byte-range locks conflict like DOS record locks. The replace helpers write a temporary beside
 * the target and swap it in: LockForReplace waits on the file that ends up in place, and each
 * replace clears stale temporaries of the same target.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/replace_file.h"
#include "tests/platform/temp_dir.h"

namespace vs::platform {
namespace {

TEST(File, ModesCreateAppendTruncate) {
  testing::TempDir dir;
  const std::string path = dir / "q.dat";
  File f;
  // "rb" on a missing file fails with file not found; "a+b" creates the file.
  EXPECT_EQ(f.OpenDos(path, FlagsForMode("rb")), kDosFileNotFound);
  ASSERT_EQ(f.OpenDos(path, FlagsForMode("a+b")), kDosOk);
  ASSERT_TRUE(f.Write("abc"));
  f.Close();
  ASSERT_EQ(f.OpenDos(path, FlagsForMode("ab")), kDosOk);
  f.Seek(0);
  ASSERT_TRUE(f.Write("de"));  // append mode ignores the seek
  f.Close();
  EXPECT_EQ(dir.Read("q.dat"), "abcde");

  ASSERT_EQ(f.OpenDos(path, FlagsForMode("r+b")), kDosOk);
  char buffer[8] = {};
  EXPECT_TRUE(f.ReadExact(buffer, 5));
  // After five bytes the file is at its end, so a further exact read fails.
  EXPECT_FALSE(f.ReadExact(buffer, 1));
  EXPECT_EQ(f.Size(), 5);
  f.Close();
  // "w" truncates the existing file to nothing.
  ASSERT_EQ(f.OpenDos(path, FlagsForMode("w")), kDosOk);
  f.Close();
  EXPECT_EQ(dir.Read("q.dat"), "");

  OpenFlags exclusive = FlagsForMode("wb");
  exclusive.exclusive = true;
  // An exclusive create fails with file exists when the file is already there.
  EXPECT_EQ(f.OpenDos(path, exclusive), kDosFileExists);
}

// Reading without stamping the access time is asked of the file's owner
// alone; another user's file is read all the same, as the poster reads a
// notice that the other user of the group wrote.
TEST(File, KeepingTheAccessTimeReadsAnyReadableFile) {
  testing::TempDir dir;
  dir.Write("notice.txt", "text");
  const std::string path = dir / "notice.txt";
  // The access time is older than the modification time, so a relatime mount would normally stamp
  // it on a read; the check below shows that the open kept it.
  const timespec times[2] = {{1000000000, 0}, {2000000000, 0}};  // read before its last change
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  OpenFlags flags;
  flags.keep_access_time = true;
  File file;
  ASSERT_EQ(file.Open(path, flags), kDosOk);
  char buffer[8];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 4);
  file.Close();
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_atime, 1000000000);

  if (geteuid() != 0) GTEST_SKIP() << "reading as another user needs root";
  // Lets the other user into the temporary directory.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const pid_t child = fork();
  if (child == 0) {
    File other;
    // The group is changed before the user, because setgid needs the root privilege that setuid
    // drops.
    const bool read = setgid(4100) == 0 && setuid(4102) == 0 && other.Open(path, flags) == kDosOk &&
                      other.Read(buffer, sizeof buffer) == 4;
    // _exit leaves the child without running the parent's exit handlers or gtest's teardown.
    _exit(read ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(File, SharingModes) {
  testing::TempDir dir;
  const std::string path = dir / "s.dat";
  dir.Write("s.dat", "data");
  File holder, other;
  ASSERT_EQ(holder.OpenDos(path, FlagsForMode("r+b", Share::kDenyAll)), kDosOk);
  EXPECT_EQ(other.OpenDos(path, FlagsForMode("rb")), kDosAccessDenied);
  // A deny-all holder must not lose its data to a truncating open.
  EXPECT_EQ(other.OpenDos(path, FlagsForMode("wb")), kDosAccessDenied);
  EXPECT_EQ(dir.Read("s.dat"), "data");
  holder.Close();

  // Two deny-none holders can share the file for reading and writing.
  ASSERT_EQ(holder.OpenDos(path, FlagsForMode("rb", Share::kDenyNone)), kDosOk);
  EXPECT_EQ(other.OpenDos(path, FlagsForMode("r+b", Share::kDenyNone)), kDosOk);
}

TEST(File, OpenSharedWaitsForTheHolderAndGivesUp) {
  testing::TempDir dir;
  const std::string path = dir / "u.dat";
  dir.Write("u.dat", "x");
  File holder;
  ASSERT_EQ(holder.OpenDos(path, FlagsForMode("r+b", Share::kDenyAll)), kDosOk);

  int idle_calls = 0;
  File waiter;
  // The holder keeps the file for the whole 300 ms, so the wait ends in access denied after
  // calling the idle function.
  EXPECT_EQ(OpenShared(
                waiter, path, FlagsForMode("rb"), [&] { ++idle_calls; }, 300),
            kDosAccessDenied);
  EXPECT_GT(idle_calls, 0);

  // The holder lets go after 200 ms, well within the 5000 ms wait.
  std::thread release([&] {
    SleepMs(200);
    holder.Close();
  });
  EXPECT_EQ(OpenShared(waiter, path, FlagsForMode("rb"), {}, 5000), kDosOk);
  release.join();
  // Any other failure ends at once, also access denied that no waiting cures.
  const long long start = MonotonicMs();
  EXPECT_EQ(OpenShared(waiter, dir / "missing", FlagsForMode("rb"), {}, 5000), kDosFileNotFound);
  // Opening a directory for writing is denied at once; sharing_conflict stays false because no
  // holder caused the denial.
  EXPECT_EQ(OpenShared(waiter, dir.path(), FlagsForMode("r+b"), {}, 5000), kDosAccessDenied);
  EXPECT_FALSE(waiter.sharing_conflict());
  EXPECT_LT(MonotonicMs() - start, 1000);
}

TEST(File, ByteRangeLocksConflictAndRetry) {
  testing::TempDir dir;
  const std::string path = dir / "b.jhr";
  dir.Write("b.jhr", std::string(16, '\0'));
  File a, b;
  ASSERT_EQ(a.OpenDos(path, FlagsForMode("r+b")), kDosOk);
  ASSERT_EQ(b.OpenDos(path, FlagsForMode("r+b")), kDosOk);
  ASSERT_EQ(a.TryLockRange(0, 1), kDosOk);
  // b's byte 0 overlaps a's lock; bytes 1 to 4 do not.
  EXPECT_EQ(b.TryLockRange(0, 1), kDosLockViolation);
  EXPECT_EQ(b.TryLockRange(1, 4), kDosOk);
  const long long start = MonotonicMs();
  // Three tries 50 ms apart mean at least two waits, hence the 100 ms floor.
  EXPECT_EQ(b.LockRange(0, 1, 3, 50), kDosLockViolation);
  EXPECT_GE(MonotonicMs() - start, 100);
  EXPECT_EQ(a.UnlockRange(0, 1), kDosOk);
  EXPECT_EQ(b.LockRange(0, 1, 3, 50), kDosOk);
}

TEST(File, LockForReplaceFollowsTheReplacedFile) {
  testing::TempDir dir;
  const std::string path = dir / "FREQFILE.DAT";
  dir.Write("FREQFILE.DAT", "old");
  File holder;
  ASSERT_EQ(LockForReplace(holder, path), kDosOk);

  std::atomic<bool> got{false};
  std::string seen;
  std::thread waiter([&] {
    File f;
    // The waiter blocks on the holder's lock.
    ASSERT_EQ(LockForReplace(f, path, 5000), kDosOk);
    got = true;
    char buffer[8] = {};
    long n = f.Read(buffer, sizeof buffer);
    seen.assign(buffer, n > 0 ? n : 0);
  });
  SleepMs(100);
  // After 100 ms the waiter is still blocked.
  EXPECT_FALSE(got);
  std::string error;
  // The waiter is released only after the replace and the holder's close, and it reads the new
  // contents, not the old file it first waited on.
  ASSERT_TRUE(ReplaceFileContents(path, "new", &error)) << error;
  holder.Close();
  waiter.join();
  EXPECT_EQ(seen, "new");
}

TEST(ReplacementFile, UncommittedLeavesOldFileAndNoLitter) {
  testing::TempDir dir;
  dir.Write("LIMITS.VSD", "old");
  chmod((dir / "LIMITS.VSD").c_str(), 0640);
  {
    // Destroyed without a commit, so the half-written temporary must go.
    ReplacementFile r(dir / "LIMITS.VSD");
    ASSERT_TRUE(r.ok());
    r.Write("half");
  }
  EXPECT_EQ(dir.Read("LIMITS.VSD"), "old");
  // Only LIMITS.VSD is left: the temporary did not stay.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  ASSERT_TRUE(ReplaceFileContents(dir / "LIMITS.VSD", "new"));
  EXPECT_EQ(dir.Read("LIMITS.VSD"), "new");
  struct stat st;
  stat((dir / "LIMITS.VSD").c_str(), &st);
  // The replaced file keeps the old file's 0640 permissions.
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  std::string error;
  // A target in a missing directory fails and gives a reason.
  EXPECT_FALSE(ReplaceFileContents(dir / "nodir/X.DAT", "x", &error));
  EXPECT_FALSE(error.empty());

  std::string temp = TemporaryFileFor(dir / "NEW.MSG");
  EXPECT_TRUE(std::filesystem::exists(temp));
  // The temporary sits in the target's directory, named ".vsnew-" plus the target's name plus "-".
  EXPECT_EQ(temp.rfind(dir.path() + ".vsnew-NEW.MSG-", 0), 0u);
}

// A killed run's temporary is removed by the next replace of the same file;
// one still held by a live writer, one that is young, and one of another
// file stay.
TEST(ReplacementFile, NextReplaceRemovesTheStaleTemporariesOfItsFile) {
  testing::TempDir dir;
  dir.Write("FREQFILE.DAT", "old");
  // Writes a file and dates both its times the given number of seconds back.
  const auto age = [&](const std::string& name, int seconds) {
    dir.Write(name, "left");
    const timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    utimensat(AT_FDCWD, (dir / name).c_str(), times, 0);
  };
  age(".vsnew-FREQFILE.DAT-abc123", 3600);
  age(".vsnewQx7Lm2", 3600);  // the older forms without the target's name
  age(".polyxarc-Ab12Cd", 3600);
  age(".vsnew-FREQFILE.DAT-young1", 0);
  age(".vsnew-SYSTEM.DAT-abc123", 3600);
  age(".vsnew-FREQFILE.DAT-held12", 3600);
  File holder;
  ASSERT_EQ(holder.Open(dir / ".vsnew-FREQFILE.DAT-held12", OpenFlags{}), 0);
  // An exclusive flock marks the temporary as held by a live writer, so the replace has to leave
  // it.
  ASSERT_EQ(flock(holder.fd(), LOCK_EX), 0);

  ASSERT_TRUE(ReplaceFileContents(dir / "FREQFILE.DAT", "new"));
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.insert(entry.path().filename());
  // Removed: the old FREQFILE.DAT temporary, the older-form .vsnew file and the .polyxarc one.
  // Kept: the young one, SYSTEM.DAT's and the held one.
  EXPECT_EQ(left, (std::set<std::string>{"FREQFILE.DAT", ".vsnew-FREQFILE.DAT-young1", ".vsnew-SYSTEM.DAT-abc123",
                                         ".vsnew-FREQFILE.DAT-held12"}));
}

}  // namespace
}  // namespace vs::platform
