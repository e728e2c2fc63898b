// vsdsetup in a real terminal emulator: tmux at the size terminals open
// with, 80x24, unless a test needs another.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/bytes.h"
#include "records/setup_record.h"
#include "setup/door_config.h"
#include "setup_test_util.h"
#include "tests/platform/tmux_session.h"

namespace vs::setup {
namespace {

using vs::testing::Tmux;

const std::string kProgram = std::string(VS_BIN_DIR) + "/vsdsetup";

TEST(VsdsetupProcess, FreshDirectoryEditSaveAndClosingLinesAt80x24) {
  testing::TempDir dir;
  Tmux tmux(dir.path(), kProgram);
  ASSERT_TRUE(tmux.WaitFor("Information about this program - Vostrand")) << tmux.Screen();
  EXPECT_EQ(testing::ReadBytes(dir / "VSDSETUP.CFG").size(), 1018u);  // created at start
  const std::vector<std::string> main_screen = tmux.Lines();
  ASSERT_EQ(main_screen.size(), 24u);
  EXPECT_EQ(main_screen[0].rfind("        File        System", 0), 0u);
  EXPECT_NE(main_screen[8].find(" Vostrand; Configuration 1.01 "), std::string::npos);
  EXPECT_NE(main_screen[3].find("▒▒▒▒"), std::string::npos);
  EXPECT_NE(main_screen[2].find("║ Info    ║"), std::string::npos);
  EXPECT_EQ(main_screen[23], "Information about this program - Vostrand");  // the help line, last

  // Manager > FREQ Systems: nothing of the pull-down beside the list.
  tmux.Keys("Left");
  tmux.Keys("Left");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("NOT USED 15")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Files"), std::string::npos) << tmux.Screen();
  tmux.Keys("Escape");
  tmux.Keys("Right");
  tmux.Keys("Right");

  // System > Paths > Hudson
  tmux.Keys("Right");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("System Paths")) << tmux.Screen();
  tmux.Keys("Enter");
  tmux.Text("c:\\bbs\\msg");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("C:\\BBS\\MSG\\")) << tmux.Screen();
  tmux.Keys("Escape");
  // Options > System > Maximum FREQs
  tmux.Keys("Right");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("System Setup")) << tmux.Screen();
  tmux.Keys("Down");
  tmux.Keys("Down");
  tmux.Keys("Enter");
  tmux.Text("42");
  tmux.Keys("Enter");
  tmux.Keys("Escape");
  // Esc opens the Exit menu; Save & Exit.
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("Save & Exit")) << tmux.Screen();
  tmux.Keys("Down");
  tmux.Keys("Down");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  const std::string after = tmux.Screen();
  EXPECT_NE(after.find("BEFORE-START"), std::string::npos) << after;  // the old screen is back
  EXPECT_NE(after.find(" ■ VSDSetup - Vostrand Setup Utility"), std::string::npos) << after;
  EXPECT_EQ(after.find("▒"), std::string::npos) << after;

  const std::string bytes = testing::ReadBytes(dir / "VSDSETUP.CFG");
  ASSERT_EQ(bytes.size(), 1018u);
  const records::SetupRecord r = records::SetupRecord::Decode(reinterpret_cast<const platform::Byte*>(bytes.data()));
  EXPECT_EQ(r.HudsonPath, "C:\\BBS\\MSG\\");
  EXPECT_EQ(r.MaxFreqsPerDay, 42);
  EXPECT_EQ(r.DoorDir, dir.path());
  EXPECT_EQ(testing::ReadBytes(dir / "VOSTRAND.CFG"), BuildDoorConfig(r));
}

// Terminals of eight colours and 64 colour pairs, as sysops meet them on
// the Linux console, in screen or tmux, and with TERM=xterm.
TEST(VsdsetupProcess, EightColourTerminalsShowTheHighlight) {
  for (const char* term : {"screen", "linux", "xterm"}) {
    SCOPED_TRACE(term);
    testing::TempDir dir;
    Tmux tmux(dir.path(), kProgram, 80, 24, term);
    ASSERT_TRUE(tmux.WaitFor("Information about this program - Vostrand")) << tmux.Screen();
    const std::string row = tmux.RowWithColours(3);  // "Info   " blue on light gray
    const std::size_t info = row.find("Info");
    ASSERT_NE(info, std::string::npos) << row;
    const std::size_t background = row.rfind("47m", info);
    EXPECT_NE(background, std::string::npos) << row;
    EXPECT_EQ(row.find("49m", background), row.find("49m", info)) << row;  // no reset in between
    tmux.Keys("F10");
    ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  }
}

// tmux sends Home and End as "\e[1~" and "\e[4~" and Ctrl-Left as
// "\e[1;5D" whatever TERM says, as PuTTY and other terminals do: under
// xterm-256color the first two, under screen and linux the last, are not
// in the terminal's entry.
TEST(VsdsetupProcess, EditingKeysAndLeavingUnderEachTerminalType) {
  for (const char* term : {"xterm-256color", "screen", "linux"}) {
    SCOPED_TRACE(term);
    testing::TempDir dir;
    Tmux tmux(dir.path(), kProgram, 80, 24, term);
    ASSERT_TRUE(tmux.WaitFor("Information about this program - Vostrand")) << tmux.Screen();
    tmux.Keys("Right");
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("System Paths")) << tmux.Screen();
    tmux.Keys("Enter");  // Hudson
    tmux.Text("abc def");
    for (const char* key : {"Home", "X", "End", "Y", "C-Left", "C-End", "Enter"}) tmux.Keys(key);
    // "Xbc defY", then Ctrl-Left to the blank and Ctrl-End from there.
    EXPECT_TRUE(tmux.WaitFor("Hudson    XBC\\ ")) << tmux.Screen();
    tmux.Keys("Escape");
    tmux.Keys("Escape");  // the Exit menu
    tmux.Keys("Down");
    tmux.Keys("Enter");  // Exit w/o Save
    ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
    // linux has no alternate screen: the setup screen must still be gone.
    const std::string after = tmux.Screen();
    EXPECT_EQ(after.find("\u2592"), std::string::npos) << after;
    EXPECT_NE(after.find(" \u25A0 VSDSetup - Vostrand Setup Utility"), std::string::npos) << after;
  }
}

// Under LANG=C the locale has no box characters: frames and the shade come
// in the terminal's line drawing set (SO ... SI in tmux's capture), not "#".
TEST(VsdsetupProcess, NonUtf8LocaleDrawsWithTheTerminalsLineDrawing) {
  testing::TempDir dir;
  Tmux tmux(dir.path(), kProgram, 80, 24, "xterm-256color", "C");
  ASSERT_TRUE(tmux.WaitFor("Information about this program - Vostrand")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find('#'), std::string::npos) << tmux.Screen();
  const std::string row3 = tmux.RowWithColours(3);  // shade, frame, item, frame, shade
  EXPECT_NE(row3.find("\x0e"
                      "aaaaaaaa"),
            std::string::npos)
      << row3;
  EXPECT_NE(row3.find("x\x0f"), std::string::npos) << row3;
  EXPECT_NE(row3.find("Info   "), std::string::npos) << row3;
  tmux.Keys("F10");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find(" * VSDSetup - Vostrand Setup Utility"), std::string::npos) << tmux.Screen();
}

TEST(VsdsetupProcess, SmallTerminalGetsMessageUntilResizedOrLeft) {
  {
    testing::TempDir dir;
    Tmux tmux(dir.path(), kProgram, 60, 20);
    ASSERT_TRUE(tmux.WaitFor("needs a terminal of at least 80x24; this one is 60x")) << tmux.Screen();
    tmux.Resize(80, 24);
    ASSERT_TRUE(tmux.WaitFor("Vostrand; Configuration")) << tmux.Screen();
    tmux.Keys("F10");
    ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  }
  for (const char* key : {"q", "Escape", "C-c"}) {
    SCOPED_TRACE(key);
    testing::TempDir dir;
    Tmux tmux(dir.path(), kProgram, 79, 24);
    ASSERT_TRUE(tmux.WaitFor("press q or Esc to leave")) << tmux.Screen();
    tmux.Keys(key);
    ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find(" \u25A0 VSDSetup - Vostrand Setup Utility"), std::string::npos) << tmux.Screen();
  }
}

TEST(VsdsetupProcess, TerminalRestoredOnSignal) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "run.sh", "echo $$ > pid\nexec " + kProgram + "\n");
  Tmux tmux(dir.path(), "sh run.sh");
  ASSERT_TRUE(tmux.WaitFor("Information about this program")) << tmux.Screen();
  const std::string pid = testing::ReadBytes(dir / "pid");
  ASSERT_FALSE(pid.empty());
  ::kill(std::stoi(pid), SIGTERM);
  ASSERT_TRUE(tmux.WaitFor("EXIT=143")) << tmux.Screen();
  const std::string after = tmux.Screen();
  EXPECT_NE(after.find("BEFORE-START"), std::string::npos) << after;
  EXPECT_EQ(after.find("▒"), std::string::npos) << after;
}

}  // namespace
}  // namespace vs::setup
