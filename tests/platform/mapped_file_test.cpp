#include "platform/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/platform/temp_dir.h"

namespace vs::platform {
namespace {

class FileDescriptor {
 public:
  FileDescriptor(const std::string& path, int flags) : fd_(open(path.c_str(), flags)) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

TEST(MappedFile, MapsTheBytesAndAnEmptyFileAsNone) {
  testing::TempDir dir;
  dir.Write("list.txt", std::string("A.ZIP 12\r\n\0\xFF", 12));
  dir.Write("empty.txt", "");
  MappedFile mapped;
  FileDescriptor list(dir / "list.txt", O_RDONLY);
  ASSERT_EQ(mapped.Map(list.get()), 0);
  EXPECT_EQ(mapped.bytes(), std::string_view("A.ZIP 12\r\n\0\xFF", 12));
  EXPECT_FALSE(mapped.truncated());

  FileDescriptor empty(dir / "empty.txt", O_RDONLY);
  ASSERT_EQ(mapped.Map(empty.get()), 0);
  EXPECT_TRUE(mapped.bytes().empty());
}

TEST(MappedFile, RefusesWhatIsNoRegularFile) {
  testing::TempDir dir;
  MappedFile mapped;
  FileDescriptor directory(dir.path(), O_RDONLY | O_DIRECTORY);
  EXPECT_EQ(mapped.Map(directory.get()), EISDIR);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  EXPECT_EQ(mapped.Map(pipe_ends[0]), ENODEV);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  EXPECT_EQ(mapped.Map(-1), EBADF);
}

// A file cut shorter by another program while mapped: what it lost reads as
// zeros instead of ending the program, and the mapping says so.
TEST(MappedFile, FileCutShorterWhileMappedReadsZerosAndTells) {
  testing::TempDir dir;
  const long page = sysconf(_SC_PAGESIZE);
  const std::string text(static_cast<std::size_t>(3 * page), 'x');
  dir.Write("list.txt", text);
  FileDescriptor file(dir / "list.txt", O_RDWR);
  MappedFile mapped;
  ASSERT_EQ(mapped.Map(file.get()), 0);
  ASSERT_EQ(ftruncate(file.get(), page), 0);

  const std::string_view bytes = mapped.bytes();
  ASSERT_EQ(bytes.size(), text.size());
  EXPECT_EQ(bytes[0], 'x');
  EXPECT_EQ(bytes[static_cast<std::size_t>(page) + 1], '\0');
  EXPECT_EQ(bytes.back(), '\0');
  EXPECT_TRUE(mapped.truncated());

  // A new mapping of the same file starts without the mark.
  ASSERT_EQ(mapped.Map(file.get()), 0);
  EXPECT_EQ(mapped.bytes(), std::string_view(text).substr(0, static_cast<std::size_t>(page)));
  EXPECT_FALSE(mapped.truncated());
}

// A bus error outside every mapping still ends the program as before.
TEST(MappedFileDeathTest, OtherBusErrorsStillEndTheProgram) {
  testing::TempDir dir;
  const long page = sysconf(_SC_PAGESIZE);
  dir.Write("list.txt", std::string(static_cast<std::size_t>(2 * page), 'x'));
  FileDescriptor file(dir / "list.txt", O_RDWR);
  MappedFile guarded;
  ASSERT_EQ(guarded.Map(file.get()), 0);  // the handler is in place
  EXPECT_DEATH(
      {
        auto* other = static_cast<volatile char*>(mmap(nullptr, 2 * page, PROT_READ, MAP_SHARED, file.get(), 0));
        if (ftruncate(file.get(), 0) == 0) (void)other[page];
      },
      "");
}

}  // namespace
}  // namespace vs::platform
