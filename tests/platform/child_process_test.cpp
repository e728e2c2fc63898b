/*
 * Checks how programs are found and started. FindProgram looks a DOS name such as VSDSTUB.EXE up
 * as the lower-case name without its extension, first among the built programs and then on PATH.
 * RunProgram passes each argument unchanged as one word and reports whether the program started,
 * its exit code, or the errno when it could not start.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/child_process.h"
#include "tests/platform/temp_dir.h"

namespace vs::platform {
namespace {

TEST(ChildProcess, FindsByDosNameAndPassesWordsWithoutAShell) {
  testing::TempDir dir;
  // The stub writes each argument in brackets to $OUT and exits with 3, so the exact words and the
  // exit code can both be checked.
  dir.Write("bin/vsdstub", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$OUT\"\nexit 3\n");
  chmod((dir / "bin/vsdstub").c_str(), 0755);
  // Assumes that PATH is set.
  const std::string old_path = getenv("PATH");
  setenv("PATH", (dir.path() + "bin:" + old_path).c_str(), 1);
  setenv("OUT", (dir / "args.txt").c_str(), 1);

  std::string found = FindProgram("VSDSTUB.EXE");
  EXPECT_EQ(found, dir.path() + "bin/vsdstub");
  EXPECT_EQ(FindProgram("vsdstub"), found);
  EXPECT_EQ(FindProgram("NOSUCHPROG.EXE"), "");

  // Shell metacharacters come back literally, so no shell took part.
  SpawnResult r = RunProgram(found, {"VOSTRAND.TMP", "/T", "John_Doe; rm -rf /", "$HOME"});
  // Restores PATH before the checks, so that a failing expectation cannot leave it changed.
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(dir.Read("args.txt"), "[VOSTRAND.TMP]\n[/T]\n[John_Doe; rm -rf /]\n[$HOME]\n");
}

TEST(ChildProcess, FindsTheProgramsBesideTheRunningOneFirst) {
  // This test program lives among the built programs: their vsdimprt is
  // found before one that PATH offers.
  testing::TempDir dir;
  dir.Write("bin/vsdimprt", "#!/bin/sh\n");
  chmod((dir / "bin/vsdimprt").c_str(), 0755);
  const std::string old_path = getenv("PATH");
  // PATH offers only the stub, yet the copy beside the test program is the one found.
  setenv("PATH", (dir.path() + "bin").c_str(), 1);
  const std::string found = FindProgram("VSDIMPRT.EXE");
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(found, std::string(VS_BIN_DIR) + "/vsdimprt");
}

TEST(ChildProcess, ReportsAProgramThatCannotStart) {
  SpawnResult r = RunProgram("/nonexistent/program", {});
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error, ENOENT);
}

}  // namespace
}  // namespace vs::platform
