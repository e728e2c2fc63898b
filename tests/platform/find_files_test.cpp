/*
 * Checks the DOS-style wildcard matcher against a table of pattern and name pairs, then lists real
 * scratch directories through FindFiles and compares what each attribute mask and detail level
 * returns. FileExists, FileSize and DirectoryExists are checked with names spelled in a different
 * case from the files on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/find_files.h"
#include "tests/platform/temp_dir.h"

namespace vs::platform {
namespace {

TEST(DosPattern, Rules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "a.b", true},
      {"*", "README", true},
      {"*", "a.msg", false},
      {"*.MSG", "17.msg", true},
      {"*.MSG", "17.MSGX", false},
      {"1?.MSG", "17.MSG", true},
      {"FILE????.*", "FILE1.TXT", true},
      {"TOOLS*.*", "tools204.exe", true},
      {"TOOLS*.*", "xtools.exe", false},
      {"A.B", "a.b", true},
      {"A.B", "a.bc", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosPatternMatches(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

TEST(FindFiles, ListsMatchingFilesOnly) {
  testing::TempDir dir;
  dir.Write("b.msg", "12");
  dir.Write("A.MSG", "1");
  dir.Write("c.txt", "");
  dir.Write(".hidden.msg", "");
  dir.Write("averyveryverylongname.msg", "");
  std::filesystem::create_directories(dir / "sub.msg");

  // Five entries match *.MSG by name, but the default mask returns only two. The hidden dot file
  // and the directory are left out, and the long name is counted in skipped_long instead of being
  // listed.
  FindResult r = FindFiles(dir.path() + "*.MSG");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.files.size(), 2u);
  EXPECT_EQ(r.files[0].name, "A.MSG");
  EXPECT_EQ(r.files[1].name, "b.msg");
  EXPECT_EQ(r.files[1].size, 2);
  EXPECT_EQ(r.files[1].host_path, dir.path() + "b.msg");
  EXPECT_EQ(r.skipped_long, 1);

  // Adding directory and hidden to the mask brings in .hidden.msg and sub.msg, giving four; the
  // long name stays skipped.
  r = FindFiles(dir.path() + "*.MSG", kAttrDirectory | kAttrHidden);
  EXPECT_EQ(r.files.size(), 4u);

  EXPECT_FALSE(FindFiles(dir.path() + "missing/*.*").ok);
  // These lookups find c.txt, b.msg and sub.msg through upper-case names, and FileSize gives -1
  // when nothing matches.
  EXPECT_TRUE(FileExists(dir.path() + "C.TXT"));
  EXPECT_EQ(FileSize(dir.path() + "B.MSG"), 2);
  EXPECT_EQ(FileSize(dir.path() + "none"), -1);
  EXPECT_TRUE(DirectoryExists(dir.path() + "SUB.MSG"));
}

// Names alone come from the entry types the directory keeps; a link is
// followed as the stat of a full search follows it.
TEST(FindFiles, NamesOnlyFindWhatAFullSearchFinds) {
  testing::TempDir dir;
  dir.Write("b.msg", "12");
  dir.Write(".hidden.msg", "");
  dir.Write("averyveryverylongname.msg", "");
  std::filesystem::create_directories(dir / "sub.msg");
  std::filesystem::create_symlink("b.msg", dir / "link.msg");
  std::filesystem::create_symlink("sub.msg", dir / "dirlink.msg");
  std::filesystem::create_symlink("none", dir / "gone.msg");

  // Each mask is run both ways over one directory that holds links to a file, to a directory and
  // to nothing, so the two lists must agree entry for entry.
  for (const unsigned mask : {0u, kAttrDirectory | kAttrHidden}) {
    const FindResult full = FindFiles(dir.path() + "*.MSG", mask);
    const FindResult names = FindFiles(dir.path() + "*.MSG", mask, FindDetail::kNamesOnly);
    ASSERT_TRUE(names.ok) << names.error;
    ASSERT_EQ(names.files.size(), full.files.size()) << mask;
    for (std::size_t i = 0; i < full.files.size(); ++i) {
      EXPECT_EQ(names.files[i].host_path, full.files[i].host_path);
      // The read-only bit is masked out of the full result before comparing, because the
      // names-only result is expected without it.
      EXPECT_EQ(names.files[i].attributes, full.files[i].attributes & ~kAttrReadOnly) << full.files[i].name;
    }
    EXPECT_EQ(names.skipped_long, full.skipped_long);
  }
}

}  // namespace
}  // namespace vs::platform
