#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/bytes.h"
#include "records/setup_record.h"
#include "setup/app.h"
#include "setup/door_config.h"
#include "setup_test_util.h"

namespace vs::setup {
namespace {

using toolkit::keys::kDown;
using toolkit::keys::kF10;
using toolkit::keys::kLeft;
using toolkit::keys::kRight;
using toolkit::keys::kUp;

records::SetupRecord Decode(const std::string& bytes) {
  return records::SetupRecord::Decode(reinterpret_cast<const platform::Byte*>(bytes.data()));
}

struct AppTest : ::testing::Test {
  void SetUp() override {
    ::unsetenv("IM");
    ::unsetenv("FD");
    ::unsetenv("RA");
  }
  SetupRun Run() {
    return RunSetup(ui, dir.path(), [this](const std::string& program) {
      shell_program = program;
      return true;
    });
  }
  std::string SetupBytes() { return testing::ReadBytes(dir / "VSDSETUP.CFG"); }

  testing::TempDir dir;
  toolkit::ScriptedTerminal term;
  toolkit::Ui ui{term};
  std::string shell_program;
};

// From any pull-down: Esc to the Exit menu, then Save & Exit.
void SaveAndExit(toolkit::ScriptedTerminal& term) { term.Esc().Ext(kDown, 2).Enter(); }

TEST_F(AppTest, FirstStartCreatesRecordEditSaveAndClosingLines) {
  ui.screen().WriteAt(1, 1, "shell prompt$", 0x07);
  ui.screen().GotoXY(14, 1);
  // System > Paths > Hudson; then Options > System > Maximum FREQs.
  term.Ext(kRight).Enter().Enter().Type("c:\\bbs\\msg").Enter().Esc();
  term.Ext(kRight).Enter().Ext(kDown, 2).Enter().Type("25").Enter().Esc();
  SaveAndExit(term);
  const SetupRun run = Run();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(term.pending(), 0u);
  EXPECT_EQ(term.paused_ms(), 500 + 500 + 750);  // creation, then the save
  const std::string bytes = SetupBytes();
  ASSERT_EQ(bytes.size(), 1018u);
  const records::SetupRecord r = Decode(bytes);
  EXPECT_EQ(r.HudsonPath, "C:\\BBS\\MSG\\");
  EXPECT_EQ(r.MaxFreqsPerDay, 25);
  EXPECT_EQ(r.DoorDir, dir.path());
  EXPECT_EQ(testing::ReadBytes(dir / "VOSTRAND.CFG"), BuildDoorConfig(r));
  // The screen from before the start, then the two closing lines.
  const toolkit::Screen& s = ui.screen();
  EXPECT_EQ(s.Text(1, 1, 13), "shell prompt$");
  EXPECT_EQ(s.Text(3, 1, 36), " \xFE VSDSetup - Vostrand Setup Utility");
  EXPECT_EQ(s.At(2, 3).attr, 0x09);
  EXPECT_EQ(s.At(15, 3).attr, 0x0F);
  EXPECT_EQ(s.cursor_shape(), toolkit::CursorShape::kNormal);
  ASSERT_EQ(run.farewell.size(), 3u);
  EXPECT_EQ(run.farewell[0].cp437, "\n\r\n\r \xFE VSDSetup - ");
}

TEST_F(AppTest, CreationWindowAndMainScreen) {
  Run();  // the first key is read with the File menu open

  const toolkit::Screen& s = term.last_screen();
  EXPECT_EQ(s.Text(1),
            std::string("        File        System         Options         Manager         Exit          ", 80));
  EXPECT_EQ(s.At(9, 1).attr, 0x71);  // current menu name
  EXPECT_EQ(s.At(30, 2), (toolkit::Cell{0xCD, 0x01}));
  EXPECT_EQ(s.At(40, 15), (toolkit::Cell{0xB1, 0x07}));
  EXPECT_EQ(s.At(40, 23), (toolkit::Cell{0xC4, 0x01}));
  EXPECT_EQ(s.Text(9, 26, 55), " Vostrand; Configuration 1.01 ");
  EXPECT_EQ(s.At(30, 9).attr, 0xF0);
  EXPECT_EQ(s.Text(3, 11, 17), "Info   ");
  EXPECT_EQ(s.At(11, 3).attr, 0x71);
  EXPECT_EQ(s.Text(4, 11, 17), "Credits");
  EXPECT_EQ(s.At(11, 4).attr, 0x03);
  EXPECT_EQ(s.Text(24, 1, 41), "Information about this program - Vostrand");
  EXPECT_EQ(s.At(20, 6), (toolkit::Cell{0xB1, 0x08}));  // pull-down shadow on the shade
}

TEST_F(AppTest, ExitWithoutSaveLeavesRecordUnchanged) {
  Run();  // creates the record, leaves at the end of input
  const std::string before = SetupBytes();
  ASSERT_EQ(before.size(), 1018u);
  term.Ext(kRight).Enter().Enter().Type("X:\\OTHER").Enter().Esc();
  term.Esc().Ext(kDown).Enter();  // Exit w/o Save
  EXPECT_EQ(Run().exit_code, 0);
  EXPECT_EQ(term.pending(), 0u);
  EXPECT_EQ(SetupBytes(), before);
  EXPECT_FALSE(testing::Exists(dir / "VOSTRAND.CFG"));
}

TEST_F(AppTest, MenuBarWrapsAndEscOpensExit) {
  struct Case {
    std::vector<toolkit::Key> keys;
    const char* first_item;  // of the pull-down open at the end
    int name_col;
  } cases[] = {
      {{toolkit::keys::Ext(kLeft)}, "Dos Shell    ", 68},
      {{toolkit::keys::Ext(kLeft), toolkit::keys::Ext(kRight)}, "Info   ", 9},
      {{toolkit::keys::Ext(kRight), toolkit::keys::Plain(27)}, "Dos Shell    ", 68},
      {{toolkit::keys::Plain(27), toolkit::keys::Plain(27)}, "Dos Shell    ", 68},
      {{toolkit::keys::Ext(kRight), toolkit::keys::Ext(kRight), toolkit::keys::Ext(kRight)}, "FREQ Systems ", 52},
      {{toolkit::keys::Ext(kRight), toolkit::keys::Ext(kF10)}, "Paths    ", 21},  // F10 only in File
      {{toolkit::keys::Ext(kUp)}, "Info   ", 9},
  };
  for (const Case& c : cases) {
    for (toolkit::Key k : c.keys) term.Add(k);
    Run();
    const toolkit::Screen& s = term.last_screen();
    EXPECT_TRUE(testing::ScreenHas(s, c.first_item)) << c.first_item;
    EXPECT_EQ(s.At(c.name_col, 1).attr, 0x71) << c.first_item;
  }
}

TEST_F(AppTest, UpWrapsToLastItemWithHelp) {
  term.Ext(kLeft).Ext(kUp);
  Run();
  const toolkit::Screen& s = term.last_screen();
  EXPECT_EQ(s.Text(5, 59, 71), "Save & Exit  ");
  EXPECT_EQ(s.At(59, 5).attr, 0x71);
  EXPECT_EQ(s.Text(24, 1, 38), "Save the changes then exit the program");
}

TEST_F(AppTest, F10InFileMenuLeavesWithoutSaving) {
  Run();
  const std::string before = SetupBytes();
  term.Ext(kRight).Enter().Enter().Type("Q:\\").Enter().Esc().Ext(kLeft).Ext(kF10);
  EXPECT_EQ(Run().exit_code, 0);
  EXPECT_EQ(term.pending(), 0u);
  EXPECT_EQ(term.reads_after_end(), 1);  // only the first run read past the end
  EXPECT_EQ(SetupBytes(), before);
}

TEST_F(AppTest, InfoAndCreditsStayUntilAKey) {
  term.Enter().Add(toolkit::keys::Plain('x'));
  term.Ext(kDown).Enter();
  Run();
  const toolkit::Screen& info = term.screen_at_key(1);
  EXPECT_EQ(info.Text(8, 29, 49), "Vostrand Version 1.01");
  EXPECT_EQ(info.Text(9, 33, 45), "Setup Utility");
  EXPECT_TRUE(testing::ScreenHas(info, "\xB5 Vostrand Info \xC6"));
  EXPECT_EQ(info.At(11, 3), (toolkit::Cell{0xB1, 0x07}));  // the pull-down closed meanwhile
  EXPECT_EQ(info.At(9, 1).attr, 0x71);                     // its name still marked
  EXPECT_EQ(term.screen_at_key(2).At(11, 3).attr, 0x71);   // and back after
  EXPECT_FALSE(testing::ScreenHas(term.screen_at_key(2), "Vostrand Info"));
  EXPECT_TRUE(testing::ScreenHas(term.screen_at_key(4), "\xB5 Credits \xC6"));
  // No line runs into the frame or past it.
  const struct {
    const toolkit::Screen& screen;
    toolkit::Box box;
  } windows[] = {{info, {21, 6, 57, 16}}, {term.screen_at_key(4), {21, 9, 60, 16}}};
  for (const auto& w : windows)
    for (int row = w.box.top + 1; row < w.box.bottom; ++row) {
      EXPECT_EQ(w.screen.At(w.box.right, row).ch, 0xBA) << "row " << row;
      EXPECT_EQ(w.screen.At(w.box.right - 1, row).ch, ' ') << "row " << row;
      EXPECT_EQ(w.screen.At(w.box.right + 1, row).attr, 0x08) << "row " << row;  // shadow
    }
}

// An item's window covers part of its pull-down at most: what it leaves
// uncovered must not stand beside the window ("Files    ║").
TEST_F(AppTest, ItemWindowsLeaveNoPieceOfTheirPullDown) {
  struct Case {
    int menu_moves_right;
    int col, row;  // inside the pull-down, outside the item's window
  } cases[] = {
      {3, 60, 4},  // Manager, FREQ Systems: (35, 4)-(58, 20)
      {2, 40, 3},  // Options, System Setup: (15, 4)-(67, 20)
  };
  const toolkit::Cell background{0xB1, 0x07};
  for (const Case& c : cases) {
    const std::size_t in_item = term.keys_read() + static_cast<std::size_t>(c.menu_moves_right) + 1;
    term.Ext(kRight, c.menu_moves_right).Enter().Esc();
    Run();
    EXPECT_EQ(term.screen_at_key(in_item).At(c.col, c.row), background) << c.col;
    EXPECT_NE(term.screen_at_key(in_item + 1).At(c.col, c.row), background) << "the pull-down is back after";
  }
}

// A terminal of 80x24 shows the program whole: no screen draws on row 25.
TEST_F(AppTest, EveryScreenLeavesRow25Blank) {
  term.Enter().Type("x").Ext(kDown).Enter().Type("x").Ext(kRight);                     // File
  term.Enter().Esc().Ext(kDown).Enter().Esc().Ext(kRight);                             // System
  term.Enter().Esc().Ext(kDown).Enter().Enter().Esc().Esc().Ext(kDown).Enter().Esc();  // Options
  term.Ext(kRight).Enter().Enter().Esc().Esc();                                        // Manager
  term.Ext(kDown, 2).Enter().Ext(toolkit::keys::kIns).Ext(kDown).Enter().Esc().Esc().Esc();
  term.Ext(kDown).Enter().Ext(toolkit::keys::kAltF).Type("nobody").Enter().Esc();
  Run();
  EXPECT_EQ(term.pending(), 0u);
  for (const char* window : {"Vostrand Info", "Credits", "System Paths", "System Infos", "System Setup", "Color",
                             "Paging Info", "FREQ Systems Setup", "FREQ Options", "User Records", " Not Found"})
    EXPECT_TRUE(testing::EverShown(term, window)) << window;
  for (std::size_t i = 0; i < term.keys_read(); ++i)
    EXPECT_EQ(term.screen_at_key(i).Text(25), std::string(80, ' ')) << "key " << i;
}

TEST_F(AppTest, DosShellRunsAndScreenComesBack) {
  ::unsetenv("COMSPEC");
  ::setenv("SHELL", "/bin/true", 1);
  term.Ext(kLeft).Enter();
  Run();
  EXPECT_EQ(shell_program, "/bin/true");
  EXPECT_EQ(term.suspends(), 1);
  const toolkit::Screen& s = term.last_screen();
  EXPECT_EQ(s.At(40, 15).ch, 0xB1);
  EXPECT_EQ(s.At(40, 23), (toolkit::Cell{0xC4, 0x01}));
  EXPECT_EQ(s.At(59, 3).attr, 0x71);  // still in the Exit menu, on Dos Shell
}

TEST_F(AppTest, SaveFailureOfDoorConfigIsReportedAndProgramStays) {
  std::filesystem::create_directory(dir / "VOSTRAND.CFG");
  term.Ext(kRight).Enter().Enter().Type("c:\\m").Enter().Esc();
  SaveAndExit(term);
  term.Add(toolkit::keys::Plain('x'));  // dismisses the message
  term.Ext(kUp).Enter();                // Exit w/o Save
  const SetupRun run = Run();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(term.pending(), 0u);
  // The record itself was saved; no "!! Done !!" was shown.
  EXPECT_EQ(Decode(SetupBytes()).HudsonPath, "C:\\M\\");
  EXPECT_EQ(term.paused_ms(), 500);
}

TEST_F(AppTest, UnusableSetupFileGivesMessageAndStops) {
  std::filesystem::create_directory(dir / "VSDSETUP.CFG");
  term.Add(toolkit::keys::Plain('x'));
  const SetupRun run = Run();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(testing::ScreenHas(term.last_screen(), "VSDSETUP.CFG"));
  EXPECT_TRUE(testing::ScreenHas(ui.screen(), "VSDSetup - "));
}

// A first write that fails (here: the file size limit) leaves no short
// VSDSETUP.CFG that a later start would load as a record of zeros.
TEST_F(AppTest, FailedCreationLeavesNoShortRecord) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{500, 500};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
    term.Add(toolkit::keys::Plain('x'));  // dismisses the message
    ::_exit(Run().exit_code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << testing::ReadBytes(dir / "VSDSETUP.CFG").size();
}

}  // namespace
}  // namespace vs::setup
