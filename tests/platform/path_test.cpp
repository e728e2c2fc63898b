/*
 * Converts DOS paths to host paths through a drive map and splits DOS paths into directory and
 * name. It checks that existing directories are found regardless of case and that drives missing
 * from the map give errors.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos_path.h"
#include "tests/platform/temp_dir.h"

namespace vs::platform {
namespace {

TEST(DosPath, DriveMapFindsLowerCaseDirectory) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "netmail");
  const std::string map = "D=/nowhere;C=" + dir.path();
  // The map is a semicolon list of letter=directory pairs. C: resolves to the scratch directory,
  // and NETMAIL finds the existing lower-case netmail.
  HostPath p = ToHostPath("C:\\NETMAIL\\", map);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.path, dir.path() + "netmail/");
  EXPECT_TRUE(std::filesystem::is_directory(p.path));

  // A file that does not exist yet keeps the name as written.
  p = ToHostPath("c:/NetMail/17.MSG", map);
  // The drive letter may be lower case and the separators forward slashes; only the missing last
  // component keeps its spelling.
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.path, dir.path() + "netmail/17.MSG");
}

TEST(DosPath, UnmappedDriveIsAClearError) {
  HostPath p = ToHostPath("E:\\FILES\\", "C=/srv/bbs");
  EXPECT_FALSE(p.ok);
  EXPECT_NE(p.error.find("E:"), std::string::npos);
  EXPECT_NE(p.error.find("VOSTRAND_DRIVES"), std::string::npos);
  EXPECT_FALSE(ToHostPath("C:\\X", "").ok);
}

TEST(DosPath, RelativeAndMixedSeparators) {
  testing::TempDir dir;
  dir.Write("Door/freqfile.dat", "x");
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  HostPath p = ToHostPath("DOOR\\FREQFILE.DAT", "");
  // The working directory is restored before any assertion, so a failure cannot leave later tests
  // running elsewhere. A path without a drive stays relative and finds Door regardless of case.
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.path, "Door/freqfile.dat");
  // A leading backslash without a drive becomes an absolute host path.
  EXPECT_EQ(ToHostPath("\\srv\\x", "").path, "/srv/x");
}

TEST(DosPath, Parts) {
  EXPECT_EQ(DosDirPart("C:\\IN\\A.MSG"), "C:\\IN\\");
  EXPECT_EQ(DosNamePart("C:\\IN\\A.MSG"), "A.MSG");
  // A drive with no backslash keeps just "C:" as its directory, and an empty path gets no
  // backslash added.
  EXPECT_EQ(DosDirPart("C:A.MSG"), "C:");
  EXPECT_EQ(DosNamePart("A.MSG"), "A.MSG");
  EXPECT_EQ(WithTrailingBackslash("C:\\IN"), "C:\\IN\\");
  EXPECT_EQ(WithTrailingBackslash("C:\\IN\\"), "C:\\IN\\");
  EXPECT_EQ(WithTrailingBackslash(""), "");
}

}  // namespace
}  // namespace vs::platform
