// vsdsetup in a real terminal emulator: tmux with an 80x25 window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/bytes.h"
#include "records/setup_record.h"
#include "setup/door_config.h"
#include "setup_test_util.h"

namespace vs::setup {
namespace {

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

class Tmux {
 public:
  Tmux(const std::string& dir, const std::string& program_command, int cols = 80, int rows = 25,
       const std::string& term = "xterm-256color")
      : socket_("vsdsetup_test_" + std::to_string(::getpid()) + "_" + std::to_string(++instances_)) {
    const std::string inner = "cd " + dir + " && unset Vostr COMSPEC IM FD RA; echo BEFORE-START; " +
                              program_command + "; echo EXIT=\\$?; sleep 60";
    Shell(Base() + " new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
          " -s t \"env TERM=" + term + " LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c '" + inner + "'\"");
  }
  ~Tmux() { Shell(Base() + " kill-server 2>/dev/null"); }

  std::string Screen() { return Shell(Base() + " capture-pane -p -t t"); }
  // One row (1-25) with its colours as SGR sequences.
  std::string RowWithColours(int row) {
    return Shell(Base() + " capture-pane -p -e -t t -S " + std::to_string(row - 1) + " -E " + std::to_string(row - 1));
  }
  void Keys(const std::string& keys) {
    Shell(Base() + " send-keys -t t " + keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  void Text(const std::string& text) { Keys("-l '" + text + "'"); }
  void Resize(int cols, int rows) {
    Shell(Base() + " resize-window -t t -x " + std::to_string(cols) + " -y " + std::to_string(rows));
  }
  bool WaitFor(const std::string& text, int ms = 8000) {
    for (int waited = 0; waited < ms; waited += 100) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  std::string Base() const { return "tmux -L " + socket_; }
  static inline int instances_ = 0;
  std::string socket_;
};

const std::string kProgram = std::string(VS_BIN_DIR) + "/vsdsetup";

TEST(VsdsetupProcess, FreshDirectoryEditSaveAndClosingLines) {
  testing::TempDir dir;
  Tmux tmux(dir.path(), kProgram);
  ASSERT_TRUE(tmux.WaitFor("Information about this program - Vostrand")) << tmux.Screen();
  EXPECT_EQ(testing::ReadBytes(dir / "VSDSETUP.CFG").size(), 1018u);  // created at start
  const std::string main_screen = tmux.Screen();
  EXPECT_NE(main_screen.find(" Vostrand; Configuration 1.01 "), std::string::npos);
  EXPECT_NE(main_screen.find("▒▒▒▒"), std::string::npos);
  EXPECT_NE(main_screen.find("║ Info    ║"), std::string::npos);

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
    Tmux tmux(dir.path(), kProgram, 80, 25, term);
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
    Tmux tmux(dir.path(), kProgram, 80, 25, term);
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

TEST(VsdsetupProcess, SmallTerminalGetsMessageUntilResized) {
  testing::TempDir dir;
  Tmux tmux(dir.path(), kProgram, 60, 20);
  ASSERT_TRUE(tmux.WaitFor("needs a terminal of at least 80x25")) << tmux.Screen();
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor("Vostrand; Configuration")) << tmux.Screen();
  tmux.Keys("F10");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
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
