#include <gtest/gtest.h>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "setup/dos_shell.h"
#include "setup/jam_base.h"
#include "setup_test_util.h"

namespace vs::setup {
namespace {

TEST(JamBase, HeaderBytes) {
  const std::string h = JamBaseHeader(0x12345678);
  ASSERT_EQ(h.size(), 1024u);
  EXPECT_EQ(h.substr(0, 4), std::string("JAM\0", 4));
  const auto* p = reinterpret_cast<const platform::Byte*>(h.data());
  EXPECT_EQ(platform::GetU32(p + 4), 0x12345678u);
  EXPECT_EQ(platform::GetU32(p + 8), 0u);
  EXPECT_EQ(platform::GetU32(p + 12), 0u);
  EXPECT_EQ(platform::GetU32(p + 16), 0xFFFFFFFFu);
  EXPECT_EQ(platform::GetU32(p + 20), 1u);
  EXPECT_EQ(h.substr(24), std::string(1000, '\0'));
}

TEST(JamBase, NewPathAndTruncatedBase) {
  testing::TempDir dir;
  platform::SetClockForTesting([] { return std::time_t{1700000000}; });
  toolkit::ScriptedTerminal term;
  toolkit::Ui ui{term};
  const std::string base = dir / "MAIL/JAM/FREQ";
  term.Enter();
  EXPECT_TRUE(CreateJamBase(ui, base).empty());
  EXPECT_TRUE(testing::ScreenHas(term.last_screen(), "Creating Completed"));
  EXPECT_EQ(testing::ReadBytes(base + ".jhr"), JamBaseHeader(1700000000));
  for (const char* ext : {".jdt", ".jdx", ".jlr"}) EXPECT_EQ(testing::ReadBytes(base + ext), "") << ext;

  // An existing base is emptied.
  testing::WriteBytes(base + ".jdt", "old message text");
  testing::WriteBytes(base + ".jhr", std::string(5000, 'x'));
  term.Enter();
  EXPECT_TRUE(CreateJamBase(ui, base).empty());
  EXPECT_EQ(testing::ReadBytes(base + ".jhr").size(), 1024u);
  EXPECT_EQ(testing::ReadBytes(base + ".jdt"), "");
  platform::SetClockForTesting({});
}

TEST(JamBase, BlockedDirectoryIsReported) {
  testing::TempDir dir;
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
  EXPECT_EQ(CommandInterpreter(), "/bin/bash");
  ::unsetenv("SHELL");
  EXPECT_EQ(CommandInterpreter(), "/bin/sh");
  ::setenv("COMSPEC", "/bin/true", 1);
  EXPECT_EQ(CommandInterpreter(), "/bin/true");
  ::unsetenv("COMSPEC");

  toolkit::ScriptedTerminal term;
  toolkit::Ui ui{term};
  for (const char* old : {"$P$G", static_cast<const char*>(nullptr)}) {
    if (old) ::setenv("PROMPT", old, 1);
    else ::unsetenv("PROMPT");
    std::string seen;
    RunDosShell(ui, [&seen](const std::string&) {
      seen = std::getenv("PROMPT");
      return true;
    });
    EXPECT_EQ(seen, std::string("[Type EXIT to return to VSDSetup]\r\n") + (old ? old : ""));
    if (old) EXPECT_STREQ(std::getenv("PROMPT"), old);
    else EXPECT_EQ(std::getenv("PROMPT"), nullptr);
  }
  EXPECT_EQ(ui.screen().cursor_shape(), toolkit::CursorShape::kHidden);
  EXPECT_EQ(term.suspends(), 2);
  // A program that cannot be started returns at once.
  EXPECT_FALSE(RunProgramNoArgs("/nonexistent/shell"));
  EXPECT_TRUE(RunProgramNoArgs("/bin/true"));
}

}  // namespace
}  // namespace vs::setup
