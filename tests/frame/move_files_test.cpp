// MoveFiles and CopyAndRemove on real directories.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "frame/frame.h"
#include "tests/platform/temp_dir.h"

namespace vs::frame {
namespace {

namespace fs = std::filesystem;

// Each test gets IN and RECV directories and a scanner frame whose console writes to /dev/null.
// The frame's log is opened in the scratch directory, so Log() can inspect the messages MoveFiles
// writes.
class MoveFilesTest : public ::testing::Test {
 protected:
  MoveFilesTest() : frame_(BatchProgram::kScanner, Console(devnull_, false, ConsoleText::kCp437)) {
    fs::create_directories(dir_ / "IN");
    fs::create_directories(dir_ / "RECV");
    frame_.log.Open(dir_ / "VSD001.LOG");
  }
  ~MoveFilesTest() override { std::fclose(devnull_); }

  std::string Log() { return dir_.Read("VSD001.LOG"); }

  // devnull_ is declared before frame_, so it is opened before frame_'s constructor hands it to
  // the Console. Reordering these members would pass an unopened stream.
  std::FILE* devnull_ = std::fopen("/dev/null", "w");
  vs::testing::TempDir dir_;
  BatchFrame frame_;
};

TEST_F(MoveFilesTest, MovesMatchingFilesIntoDirectoryUnderUpperCaseNames) {
  dir_.Write("IN/a.zip", "A");
  dir_.Write("IN/B.ZIP", "B");
  dir_.Write("IN/C.TXT", "C");
  EXPECT_EQ(MoveFiles(frame_, dir_ / "IN/*.ZIP", dir_ / "RECV\\"), kMoveDone);
  EXPECT_EQ(dir_.Read("RECV/A.ZIP"), "A");
  EXPECT_EQ(dir_.Read("RECV/B.ZIP"), "B");
  EXPECT_FALSE(fs::exists(dir_ / "IN/a.zip"));
  EXPECT_TRUE(fs::exists(dir_ / "IN/C.TXT"));
  // A destination without trailing separator that is a directory works too.
  EXPECT_EQ(MoveFiles(frame_, dir_ / "IN/C.TXT", dir_ / "RECV"), kMoveDone);
  EXPECT_EQ(dir_.Read("RECV/C.TXT"), "C");
  // Once IN is empty, even "*.*" matches nothing, and the result is kMoveNone rather than an error
  // code.
  EXPECT_EQ(MoveFiles(frame_, dir_ / "IN/*.*", dir_ / "RECV/"), kMoveNone);  // nothing left
}

// A 0444 file already at the destination does not stop the move; it is replaced with the new
// content.
TEST_F(MoveFilesTest, ReadOnlyDestinationIsReplaced) {
  dir_.Write("IN/FILE.ZIP", "new");
  dir_.Write("RECV/FILE.ZIP", "old");
  chmod((dir_ / "RECV/FILE.ZIP").c_str(), 0444);
  EXPECT_EQ(MoveFiles(frame_, dir_ / "IN/FILE.ZIP", dir_ / "RECV/"), kMoveDone);
  EXPECT_EQ(dir_.Read("RECV/FILE.ZIP"), "new");
}

// A destination that is not a directory means rename mode. That takes exactly one named file, so a
// wildcard on either side returns kMoveWildcardRename and logs the refusal. The renamed file is
// also upper-cased: new.zip lands as NEW.ZIP.
TEST_F(MoveFilesTest, RenameModeTakesOneFileAndRefusesWildcards) {
  dir_.Write("IN/ONE.ZIP", "1");
  EXPECT_EQ(MoveFiles(frame_, dir_ / "IN/*.ZIP", dir_ / "RECV/NEW.ZIP"), kMoveWildcardRename);
  EXPECT_EQ(MoveFiles(frame_, dir_ / "IN/ONE.ZIP", dir_ / "RECV/*.ZIP"), kMoveWildcardRename);
  EXPECT_NE(Log().find("\xFE ? or * not allowed if file is to be renamed\r\n"), std::string::npos);
  EXPECT_EQ(MoveFiles(frame_, dir_ / "IN/ONE.ZIP", dir_ / "RECV/new.zip"), kMoveDone);
  EXPECT_EQ(dir_.Read("RECV/NEW.ZIP"), "1");
}

// A missing destination directory is logged and returns kMoveNone with the source untouched. A
// source that does not exist returns kMoveNone as well.
TEST_F(MoveFilesTest, MissingDirectoryOrSourceMovesNothing) {
  dir_.Write("IN/ONE.ZIP", "1");
  EXPECT_EQ(MoveFiles(frame_, dir_ / "IN/ONE.ZIP", dir_ / "NOWHERE/"), kMoveNone);
  EXPECT_NE(Log().find("Cannot change directory to " + (dir_ / "NOWHERE/") + " ... quitting."), std::string::npos);
  EXPECT_EQ(MoveFiles(frame_, dir_ / "IN/TWO.ZIP", dir_ / "RECV/"), kMoveNone);
  EXPECT_TRUE(fs::exists(dir_ / "IN/ONE.ZIP"));
}

// /dev/shm is usually a separate file system, which forces MoveFiles to copy and remove instead of
// renaming. The final loop checks that the copy leaves no temporary file beside BIG.ZIP.
TEST_F(MoveFilesTest, AcrossFileSystemsCopiesReplacesAndRemovesSource) {
  std::string shm = "/dev/shm/vsmove" + std::to_string(getpid()) + "/";
  if (!fs::is_directory("/dev/shm") || !fs::create_directories(shm)) GTEST_SKIP() << "no second file system";
  std::FILE* f = std::fopen((shm + "BIG.ZIP").c_str(), "wb");
  std::string data(100000, 'x');
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  dir_.Write("RECV/BIG.ZIP", "old");
  chmod((dir_ / "RECV/BIG.ZIP").c_str(), 0444);
  EXPECT_EQ(MoveFiles(frame_, shm + "BIG.ZIP", dir_ / "RECV/"), kMoveDone);
  EXPECT_EQ(dir_.Read("RECV/BIG.ZIP"), data);
  EXPECT_FALSE(fs::exists(shm + "BIG.ZIP"));
  fs::remove_all(shm);
  for (const auto& e : fs::directory_iterator(dir_ / "RECV")) EXPECT_EQ(e.path().filename(), "BIG.ZIP");
}

// CopyAndRemove returns 1 when the target directory or the source is missing, and 0 on success. A
// failed copy leaves the source in place and nothing in RECV.
TEST_F(MoveFilesTest, CopyAndRemoveFailureKeepsSourceAndLeavesNothing) {
  dir_.Write("IN/ONE.ZIP", "1");
  EXPECT_EQ(CopyAndRemove(frame_, dir_ / "IN/ONE.ZIP", dir_ / "NOWHERE/ONE.ZIP"), 1);
  EXPECT_EQ(CopyAndRemove(frame_, dir_ / "IN/MISSING.ZIP", dir_ / "RECV/ONE.ZIP"), 1);
  EXPECT_EQ(dir_.Read("IN/ONE.ZIP"), "1");
  EXPECT_TRUE(fs::is_empty(dir_ / "RECV"));
  EXPECT_EQ(CopyAndRemove(frame_, dir_ / "IN/ONE.ZIP", dir_ / "RECV/ONE.ZIP"), 0);
  EXPECT_EQ(dir_.Read("RECV/ONE.ZIP"), "1");
  EXPECT_FALSE(fs::exists(dir_ / "IN/ONE.ZIP"));
}

// A copy killed midway leaves its temporary; the next copy to the same name
// keeps it while it is young and removes it once it is old enough to be
// certainly abandoned.
TEST_F(MoveFilesTest, CopyKilledMidwayLeavesATemporaryTheNextCopyRemoves) {
  // A FIFO as the source makes the child's copy block after the first 4 bytes, so it can be killed
  // midway. The parent's open for writing waits until the child opens the FIFO for reading.
  ASSERT_EQ(mkfifo((dir_ / "IN/SLOW.ZIP").c_str(), 0600), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(CopyAndRemove(frame_, dir_ / "IN/SLOW.ZIP", dir_ / "RECV/SLOW.ZIP"));
  int feed = open((dir_ / "IN/SLOW.ZIP").c_str(), O_WRONLY);
  ASSERT_GE(feed, 0);
  ASSERT_EQ(write(feed, "part", 4), 4);
  const auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "RECV")) names.push_back(e.path().filename());
    return names;
  };
  // The loop polls for up to 500 × 10 ms = 5 s, until a file appears in RECV holding at least the
  // 4 bytes written.
  for (int i = 0; i < 500 && (leftovers().empty() || fs::file_size(dir_ / ("RECV/" + leftovers()[0])) < 4); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(feed);
  const std::vector<std::string> left = leftovers();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind(".vsnew-SLOW.ZIP-", 0), 0u) << left[0];

  unlink((dir_ / "IN/SLOW.ZIP").c_str());
  dir_.Write("IN/SLOW.ZIP", "whole");
  dir_.Write("IN/AGAIN.ZIP", "whole");
  // The temporary is young, so this copy leaves it in place: it could belong to a copy that is
  // still running.
  EXPECT_EQ(CopyAndRemove(frame_, dir_ / "IN/SLOW.ZIP", dir_ / "RECV/SLOW.ZIP"), 0);
  EXPECT_TRUE(fs::exists(dir_ / ("RECV/" + left[0])));  // young: perhaps a live copy
  // Both the access and modification times are set back 3600 s. That makes the temporary old
  // enough for the next copy to the same name to remove it.
  const timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  utimensat(AT_FDCWD, (dir_ / ("RECV/" + left[0])).c_str(), old, 0);
  EXPECT_EQ(CopyAndRemove(frame_, dir_ / "IN/AGAIN.ZIP", dir_ / "RECV/SLOW.ZIP"), 0);
  EXPECT_EQ(leftovers(), std::vector<std::string>{"SLOW.ZIP"});
  EXPECT_EQ(dir_.Read("RECV/SLOW.ZIP"), "whole");
}

}  // namespace
}  // namespace vs::frame
