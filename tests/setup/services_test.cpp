/*
 * Checks two setup services: making an empty JAM message base at a path, and leaving for a command
 * shell. Each test drives the code through a scripted terminal, with keys queued before the call.
 * It then checks the files on disk, the environment and the screen afterwards. The JAM test fixes
 * the clock so the header it writes can be compared byte for byte.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/jam_header.h"
#include "platform/clock.h"
#include "setup/dos_shell.h"
#include "setup/create_jam_base.h"
#include "setup_test_util.h"

namespace vs::setup {
namespace {

TEST(JamBase, NewPathAndAnExistingBaseLeftAsItIs) {
  testing::TempDir dir;
  platform::SetClockForTesting([] { return std::time_t{1700000000}; });
  toolkit::ScriptedTerminal term;
  toolkit::Ui ui{term};
  const std::string base = dir / "MAIL/JAM/FREQ";
  term.Enter();
  EXPECT_TRUE(CreateJamBase(ui, base).empty());
  EXPECT_TRUE(testing::ScreenHas(term.last_screen(), "Creating Completed"));
  formats::JamBaseHeader header;
  header.date_created = 1700000000;
  // Builds the expected .jhr by encoding a default header with only the creation time set, so
  // every other header field must match its default.
  std::string expected(formats::jam::kBaseHeaderSize, '\0');
  header.Encode(reinterpret_cast<std::uint8_t*>(expected.data()));
  EXPECT_EQ(testing::ReadBytes(base + ".jhr"), expected);
  for (const char* ext : {".jdt", ".jdx", ".jlr"}) EXPECT_EQ(testing::ReadBytes(base + ext), "") << ext;

  // A whole base and a part of one are both kept byte for byte.
  testing::WriteBytes(base + ".jdt", "old message text");
  testing::WriteBytes(base + ".jhr", std::string(5000, 'x'));
  const std::string part = dir / "MAIL/JAM/PART";
  testing::WriteBytes(part + ".jdx", "12345678");
  // The whole base and the part with only a .jdx each give exactly one failure, and neither is
  // overwritten or completed.
  for (const std::string& name : {base, part}) {
    term.Enter();
    const auto failures = CreateJamBase(ui, name);
    ASSERT_EQ(failures.size(), 1u) << name;
    EXPECT_NE(failures[0].find("left as it is"), std::string::npos) << failures[0];
  }
  EXPECT_EQ(testing::ReadBytes(base + ".jhr"), std::string(5000, 'x'));
  EXPECT_EQ(testing::ReadBytes(base + ".jdt"), "old message text");
  EXPECT_EQ(testing::ReadBytes(part + ".jdx"), "12345678");
  // The partial base gets none of its missing files; only the .jdx that was already there remains.
  for (const char* ext : {".jhr", ".jdt", ".jlr"}) EXPECT_FALSE(std::filesystem::exists(part + ext)) << ext;
  platform::SetClockForTesting({});
}

TEST(JamBase, BlockedDirectoryIsReported) {
  testing::TempDir dir;
  // FILE is a regular file, so the directories under FILE/SUB cannot be made and the failure names
  // the cause.
  testing::WriteBytes(dir / "FILE", "x");
  toolkit::ScriptedTerminal term;
  toolkit::Ui ui{term};
  term.Enter();
  const auto failures = CreateJamBase(ui, dir / "FILE/SUB/FREQ");
  ASSERT_FALSE(failures.empty());
  EXPECT_NE(failures[0].find("not a directory"), std::string::npos);
}

TEST(DosShell, InterpreterChoiceAndPromptRestored) {
  ::unsetenv("COMSPEC");
  ::setenv("SHELL", "/bin/bash", 1);
  // COMSPEC wins over SHELL when both are set, and /bin/sh is used when neither is.
  EXPECT_EQ(CommandInterpreter(), "/bin/bash");
  ::unsetenv("SHELL");
  EXPECT_EQ(CommandInterpreter(), "/bin/sh");
  ::setenv("COMSPEC", "/bin/true", 1);
  EXPECT_EQ(CommandInterpreter(), "/bin/true");
  ::unsetenv("COMSPEC");

  toolkit::ScriptedTerminal term;
  toolkit::Ui ui{term};
  // The null entry covers a PROMPT that was unset beforehand, which must be unset again
  // afterwards.
  for (const char* old : {"$P$G", static_cast<const char*>(nullptr)}) {
    if (old)
      ::setenv("PROMPT", old, 1);
    else
      ::unsetenv("PROMPT");
    std::string seen;
    // The runner replaces starting a real shell and records PROMPT while the shell would be
    // running.
    RunDosShell(ui, [&seen](const std::string&) {
      seen = std::getenv("PROMPT");
      return true;
    });
    // The banner is put before the old prompt, or stands alone when there was none.
    EXPECT_EQ(seen, std::string("[Type EXIT to return to VSDSetup]\r\n") + (old ? old : ""));
    if (old)
      EXPECT_STREQ(std::getenv("PROMPT"), old);
    else
      EXPECT_EQ(std::getenv("PROMPT"), nullptr);
  }
  EXPECT_EQ(ui.screen().cursor_shape(), toolkit::CursorShape::kHidden);
  // Each of the two RunDosShell calls suspends the terminal once.
  EXPECT_EQ(term.suspends(), 2);
  // A program that cannot be started returns at once.
  EXPECT_FALSE(RunProgramNoArgs("/nonexistent/shell"));
  EXPECT_TRUE(RunProgramNoArgs("/bin/true"));
}

}  // namespace
}  // namespace vs::setup
