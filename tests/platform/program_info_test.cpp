// What every program answers before acting, and host paths on command lines.
#include <gtest/gtest.h>

#include "platform/dos_path.h"
#include "platform/program_info.h"
#include "tests/platform/temp_dir.h"

namespace vs::platform {
namespace {

TEST(ProgramInfo, HelpAndVersionAnywhereFirstWins) {
  // FindInfoRequest looks at every argument and reports whichever of --help, -h or --version comes
  // first. Only those exact lower-case spellings count, and an empty list asks for nothing.
  EXPECT_EQ(FindInfoRequest({}), InfoRequest::kNone);
  EXPECT_EQ(FindInfoRequest({"PACK", "--help"}), InfoRequest::kHelp);
  EXPECT_EQ(FindInfoRequest({"-h"}), InfoRequest::kHelp);
  EXPECT_EQ(FindInfoRequest({"--version", "-h"}), InfoRequest::kVersion);
  EXPECT_EQ(FindInfoRequest({"-H", "/h", "--HELP"}), InfoRequest::kNone);  // DOS switches stay theirs
  // The text is the program name, the product name in parentheses and the version, ending in a
  // newline.
  EXPECT_EQ(VersionText("vsdscan"), "vsdscan (Vostrand) 1.01\n");
}

TEST(ProgramInfo, HostPathArgumentNeedsASecondSlashAndAnExistingDirectory) {
  testing::TempDir dir;
  dir.Write("work/A.TMP", "x");
  const std::string root = dir.path();  // ends in "/"
  struct Case {
    std::string arg;
    bool path;
  } cases[] = {
      {root + "work/*.TMP", true},
      {root + "work/", true},
      {root + "nodir/*.TMP", false},
      {"/AJ" + root + "work/base", false},  // the area switch with a host path in it
      {"/TJohn", false},
      {"/tmp", false},
      {"-D" + root, false},
      {"C:\\WORK\\*.TMP", false},
  };
  // A host path needs a second slash and an existing directory before its last slash. "/tmp" has
  // only one slash and nodir does not exist, while /AJ or -D stay switches even with a path behind
  // them.
  for (const Case& c : cases) EXPECT_EQ(IsHostPathArgument(c.arg), c.path) << c.arg;
}

TEST(ProgramInfo, DriveMapErrorNamesTheDriveAndTheVariable) {
  // DriveMapError reads the map from VOSTRAND_DRIVES, so the test sets it and removes it again.
  // Host paths and plain names pass with an empty string.
  setenv("VOSTRAND_DRIVES", "C=/srv/bbs", 1);
  EXPECT_EQ(DriveMapError("C:\\DOOR\\"), "");
  EXPECT_EQ(DriveMapError("/srv/bbs/door"), "");
  EXPECT_EQ(DriveMapError("VSD%.LOG"), "");
  EXPECT_EQ(DriveMapError("d:\\x"), "drive D: is not mapped; set VOSTRAND_DRIVES (for example \"C=/srv/bbs\")");
  unsetenv("VOSTRAND_DRIVES");
  // Without the variable, even drive C: gets an error.
  EXPECT_NE(DriveMapError("C:\\DOOR\\"), "");
}

TEST(ProgramInfo, HostPathToDosFormThroughTheDriveMap) {
  // Mapped directories may end in a slash or not, and R=/ covers any absolute path.
  const std::string map = "C=/srv/bbs;D=/srv/bbs/dl/;R=/";
  struct Case {
    std::string host, dos;
  } cases[] = {
      {"/srv/bbs/netmail/", "C:\\netmail\\"},
      {"/srv/bbs", "C:\\"},
      {"/srv/bbs/dl/files/x.zip", "D:\\files\\x.zip"},  // the longest mapped directory wins
      {"/srv/bbsx/y", "R:\\srv\\bbsx\\y"},              // not under C: (no partial names)
  };
  for (const Case& c : cases) EXPECT_EQ(DosFormOfHostPath(c.host, map), c.dos) << c.host;
  // A path under no mapped directory gives an empty string.
  EXPECT_EQ(DosFormOfHostPath("/var/spool/binkd", "C=/srv/bbs"), "");
}

}  // namespace
}  // namespace vs::platform
