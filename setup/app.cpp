/*
 * Runs the setup program's full-screen session: it draws a menu-bar screen, opens or creates the
 * setup record in the start directory, then moves between five pull-down menus until the user
 * leaves. SetupProgram holds the record, its file and three screen snapshots: the caller's screen
 * and cursor, restored by Leave, and the main background, restored before each pull-down. Run
 * loops over RunPullDown, where Left and Right step between menus and Esc jumps to the Exit menu.
 * Enter in a pull-down goes to RunItem, which opens a form, editor, viewer or shell, or returns
 * one of the two ways out. Both ways out end in Leave with exit code 0; only Save & Exit writes
 * the files.
 */
#include "setup/app.h"

#include <functional>

#include "cp437/colours.h"
#include "platform/dos_path.h"
#include "platform/environment.h"
#include "platform/program_info.h"
#include "records/setup_file.h"
#include "platform/ascii_text.h"
#include "frame/frame.h"
#include "setup/door_config.h"
#include "setup/file_errors.h"
#include "setup/forms.h"
#include "setup/queue_viewer.h"
#include "setup/record_editors.h"
#include "setup/systems_editor.h"
#include "setup/toolkit/dialogs.h"
#include "setup/toolkit/window.h"

namespace vs::setup {

using toolkit::Box;
using toolkit::Key;
using toolkit::Screen;
using toolkit::Ui;

// An environment variable Vostr, when set, names the directory, and is used even if empty;
// otherwise the current directory is used. A path starting with '/' is converted to its DOS form
// in upper case, or returned unchanged when there is no DOS form. A DOS path taken from Vostr is
// upper-cased, so "c:\vs" becomes "C:\VS", while the current directory is returned as it is.
std::string FindStartDirectory() {
  const bool named = platform::HasEnv("Vostr");
  const std::string given = named ? platform::GetEnv("Vostr") : platform::CurrentDirectory();
  // A host path under a mapped drive stands for its DOS form, which is what
  // the record's proposed paths are built from.
  if (!given.empty() && given[0] == '/') {
    const std::string dos = platform::DosFormOfHostPath(given);
    return dos.empty() ? given : platform::UpperAscii(dos);
  }
  return named ? platform::UpperAscii(given) : given;
}

namespace {

// Rows 1 to 22 across the screen, menu bar included, so restoring it also removes the previous
// menu's highlighted name. Row 23's line lies outside it.
constexpr Box kBackground{1, 1, toolkit::kColumns, 22};
constexpr std::uint8_t kItemAttr = 0x03;

// kLeave and kSaveAndLeave end the program; RunItem returns kEscape to mean staying in the
// pull-down.
enum class MenuResult { kPrevious, kNext, kEscape, kLeave, kSaveAndLeave };

struct MenuItem {
  const char* text;
  const char* help;
};

struct Menu {
  const char* name;
  int col;
  Box box;
  std::vector<MenuItem> items;
};

// col is where the menu's name starts in row 1, box is its pull-down window, and item i is drawn
// on row 3 + i. Each box's bottom row is 3 plus its item count, for example 3 + 2 = 5 for File.
// Item texts within a menu are padded to one width, so the highlight bar keeps the same length.
const std::vector<Menu>& Menus() {
  static const std::vector<Menu> menus = {
      {"File",
       9,
       {9, 2, 19, 5},
       {{"Info   ", "Information about this program - Vostrand"}, {"Credits", "Credits by the author"}}},
      {"System",
       21,
       {21, 2, 33, 6},
       {{"Paths    ", "System Paths"},
        {"Site Info", "BBS Site information (i.e. Site Name)"},
        {"Security ", "Protect Your Setup <Future Version>"}}},
      {"Options",
       36,
       {36, 2, 53, 6},
       {{"System        ", "General System setup/parameters"},
        {"Colours       ", "User defined colours for various functions"},
        {"Paging        ", "Online Sysop Paging options (Paging hours, etc.)"}}},
      {"Manager",
       52,
       {52, 2, 68, 7},
       {{"FREQ Systems ", "Setup system information of which the user can FREQ from"},
        {"FREQ Files   ", "Purge the FREQ list"},
        {"User Limits  ", "User Limits based on Security Level"},
        {"User Editor  ", "Modifies the user records"}}},
      {"Exit",
       68,
       {57, 2, 73, 6},
       {{"Dos Shell    ", "Execute The Temporary DOS Shell"},
        {"Exit w/o Save", "Exit the setup without save the changes"},
        {"Save & Exit  ", "Save the changes then exit the program"}}},
  };
  return menus;
}

// Index of "Exit" in Menus(): Esc jumps here and RunPullDown uses it to recognise the Dos Shell
// item, so it must follow the order of Menus().
constexpr int kExitMenu = 4;

void MarkMenuName(Screen& screen, const Menu& menu) {
  screen.WriteAt(menu.col, 1, menu.name, cp437::Attr(cp437::kBlue, cp437::kLightGray));
}

class SetupProgram {
 public:
  // run_shell is kept by reference, so the caller's ShellRunner must outlive the program, as it
  // does in RunSetup.
  SetupProgram(Ui& ui, std::string start_dir, const ShellRunner& run_shell)
      : ui_(ui), screen_(ui.screen()), start_dir_(std::move(start_dir)), run_shell_(run_shell) {}

  SetupRun Run();

 private:
  void DrawMainScreen();
  bool LoadSetup();
  MenuResult RunPullDown(int menu_index);
  // Runs an item; true when the program is to leave (saved or not).
  MenuResult RunItem(int menu_index, int item);
  // True when both the setup record and the door config were written.
  bool Save();
  void ShowInfo();
  void ShowCredits();
  SetupRun Leave(int exit_code);
  // The record's door directory with a trailing backslash, handed to the editors that work on the
  // door's data files.
  std::string DoorDir() const { return platform::WithTrailingBackslash(setup_.DoorDir); }

  Ui& ui_;
  Screen& screen_;
  std::string start_dir_;
  const ShellRunner& run_shell_;
  records::SetupFile file_;
  // The record the forms are given; it reaches disk only through Save.
  records::SetupRecord setup_;
  // The caller's screen and cursor position, captured at the start of Run and put back by Leave.
  toolkit::SavedArea start_screen_;
  int start_col_ = 1, start_row_ = 1;
  toolkit::SavedArea background_;
};

// Row 1 holds the menu bar, row 2 and row 23 hold lines, and rows 3 to 22 are shaded. The title
// goes centred on row 9: a 30-character title starts at column (80 - 30) / 2 = 25.
void SetupProgram::DrawMainScreen() {
  screen_.SetAttr(0x07);
  screen_.Clear();
  screen_.WriteAt(1, 1, "        File        System         Options         Manager         Exit          ", 0x07);
  screen_.Fill(Box{1, 2, 80, 2}, 0xCD, cp437::Attr(cp437::kBlue, cp437::kBlack));
  screen_.Fill(Box{1, 3, 80, 22}, 0xB1, 0x07);
  screen_.Fill(Box{1, 23, 80, 23}, 0xC4, cp437::Attr(cp437::kBlue, cp437::kBlack));
  const std::string title = std::string("Vostrand; Configuration ") + platform::kSuiteVersion;
  screen_.WriteAt((80 - static_cast<int>(title.size())) / 2, 9, " " + title + " ",
                  cp437::Attr(cp437::kBlack, cp437::kBrightWhite));
}

// On failure the error is reported and Run leaves with exit code 1. A newly created record is
// announced for 500 ms, then the screen underneath is put back.
bool SetupProgram::LoadSetup() {
  bool created = false;
  const int rc = file_.OpenOrCreate(start_dir_, setup_, created);
  const std::string path = platform::WithTrailingBackslash(start_dir_) + std::string(records::kSetupFileName);
  if (rc != 0) {
    ReportFileError(ui_, "Cannot open or create", path, DescribeError(path, rc));
    return false;
  }
  if (created) {
    const toolkit::SavedArea saved = screen_.Save(Box{});
    toolkit::DrawWindow(screen_, toolkit::FrameStyle::kDouble, Box{30, 8, 51, 13}, true, cp437::kBrightCyan,
                        cp437::kBlue, "");
    screen_.WriteAt(34, 10, "No Setup Found", cp437::Attr(cp437::kBrightCyan, cp437::kBlue));
    screen_.WriteAt(32, 11, "Creating New Setup", cp437::Attr(cp437::kBrightCyan, cp437::kBlue));
    ui_.Pause(500);
    screen_.Restore(saved);
  }
  return true;
}

// The caller's screen is saved before anything is drawn, so Leave can restore it even when loading
// fails. The background is saved only after LoadSetup, whose notice has already been cleared by
// then. Menu moves wrap around: Left from menu 0 gives (0 + 5 - 1) % 5 = 4.
SetupRun SetupProgram::Run() {
  start_screen_ = screen_.Save(Box{});
  start_col_ = screen_.cursor_col();
  start_row_ = screen_.cursor_row();
  screen_.SetCursorShape(toolkit::CursorShape::kHidden);
  frame::DetectEnvironment();
  frame::ReleaseTimeSlice();
  DrawMainScreen();
  if (!LoadSetup()) return Leave(1);
  background_ = screen_.Save(kBackground);
  const int n = static_cast<int>(Menus().size());
  int menu = 0;
  for (;;) {
    screen_.Restore(background_);
    switch (RunPullDown(menu)) {
      case MenuResult::kPrevious: menu = (menu + n - 1) % n; break;
      case MenuResult::kNext: menu = (menu + 1) % n; break;
      case MenuResult::kEscape: menu = kExitMenu; break;
      case MenuResult::kLeave:
      case MenuResult::kSaveAndLeave: return Leave(0);
    }
  }
}

// Up adds n - 1 modulo n, so in a three-item menu Up from item 0 reaches item 2. F10 leaves
// without saving, but only from the File menu. A closed input also leaves. Keys other than the
// handled ones are ignored.
MenuResult SetupProgram::RunPullDown(int menu_index) {
  const Menu& menu = Menus()[static_cast<std::size_t>(menu_index)];
  MarkMenuName(screen_, menu);
  toolkit::DrawWindow(screen_, toolkit::FrameStyle::kDouble, menu.box, true, toolkit::kActiveFrameFg, cp437::kBlack,
                      "");
  const int n = static_cast<int>(menu.items.size());
  for (int i = 0; i < n; ++i) screen_.WriteAt(menu.box.left + 2, 3 + i, menu.items[i].text, kItemAttr);
  int current = 0;
  for (;;) {
    screen_.WriteAt(menu.box.left + 2, 3 + current, menu.items[current].text, toolkit::kHighlight);
    toolkit::HelpLine(screen_, menu.items[current].help);
    const Key key = ui_.ReadKey();
    if (key == toolkit::keys::kClosed) return MenuResult::kLeave;
    if (toolkit::IsPlain(key, toolkit::keys::kEsc)) return MenuResult::kEscape;
    if (toolkit::IsExt(key, toolkit::keys::kLeft)) return MenuResult::kPrevious;
    if (toolkit::IsExt(key, toolkit::keys::kRight)) return MenuResult::kNext;
    if (toolkit::IsExt(key, toolkit::keys::kF10) && menu_index == 0) return MenuResult::kLeave;
    if (toolkit::IsExt(key, toolkit::keys::kUp) || toolkit::IsExt(key, toolkit::keys::kDown)) {
      screen_.WriteAt(menu.box.left + 2, 3 + current, menu.items[current].text, kItemAttr);
      current = (current + (toolkit::IsExt(key, toolkit::keys::kUp) ? n - 1 : 1)) % n;
      continue;
    }
    if (!toolkit::IsPlain(key, toolkit::keys::kEnter)) continue;
    // The pull-down closes while its item runs and comes back after: an
    // item's window covering part of it would leave pieces of it standing.
    const toolkit::SavedArea before = screen_.Save(kBackground);
    screen_.Restore(background_);
    MarkMenuName(screen_, menu);
    const MenuResult result = RunItem(menu_index, current);
    if (result == MenuResult::kLeave || result == MenuResult::kSaveAndLeave) return result;
    // Puts the pull-down back, with its current item, as it was before the item ran.
    screen_.Restore(before);
    // The DOS shell clears the whole screen, and the restored area stops at row 22, so row 23's
    // line is drawn again.
    if (menu_index == kExitMenu && current == 0)
      screen_.Fill(Box{1, 23, 80, 23}, 0xC4, cp437::Attr(cp437::kBlue, cp437::kBlack));
  }
}

// Each menu has fewer than 10 items, so menu * 10 + item is unique: Manager (3), User Limits (2)
// gives 32. A failed save returns kStay, which keeps the Exit menu open, so the user can retry or
// leave without saving.
MenuResult SetupProgram::RunItem(int menu_index, int item) {
  // Staying in the pull-down: any result but the two ways out.
  constexpr MenuResult kStay = MenuResult::kEscape;
  switch (menu_index * 10 + item) {
    case 0: ShowInfo(); break;
    case 1: ShowCredits(); break;
    case 10: RunPathsForm(ui_, setup_); break;
    case 11: RunSiteForm(ui_, setup_); break;
    case 12: break;  // Security: a future version
    case 20: RunSystemForm(ui_, setup_); break;
    case 21: RunColourForm(ui_, setup_); break;
    case 22: RunPagingForm(ui_, setup_); break;
    case 30: RunSystemsEditor(ui_, DoorDir()); break;
    case 31: RunQueueViewer(ui_, DoorDir()); break;
    case 32: RunLimitsEditor(ui_, DoorDir()); break;
    case 33: RunUserEditor(ui_, DoorDir()); break;
    case 40:
      screen_.SetAttr(0x07);
      screen_.Clear();
      RunDosShell(ui_, run_shell_);
      break;
    case 41: return MenuResult::kLeave;
    case 42: return Save() ? MenuResult::kSaveAndLeave : kStay;
    default: break;
  }
  return kStay;
}

void SetupProgram::ShowInfo() {
  const toolkit::SavedArea saved = screen_.Save(Box{});
  toolkit::DrawWindow(screen_, toolkit::FrameStyle::kDouble, Box{21, 6, 57, 16}, true, toolkit::kActiveFrameFg,
                      cp437::kBlack, "Vostrand Info");
  screen_.WriteAt(29, 8, std::string("Vostrand Version ") + platform::kSuiteVersion, 0x0B);
  screen_.WriteAt(33, 9, "Setup Utility", 0x0B);
  screen_.WriteAt(24, 11, "Online file requests for the", 0x03);
  screen_.WriteAt(24, 12, "callers of a FidoNet BBS.", 0x03);
  screen_.WriteAt(24, 14, "Changes are kept on Save & Exit.", 0x03);
  ui_.ReadKey();
  screen_.Restore(saved);
}

void SetupProgram::ShowCredits() {
  const toolkit::SavedArea saved = screen_.Save(Box{});
  toolkit::DrawWindow(screen_, toolkit::FrameStyle::kDouble, Box{21, 9, 60, 16}, true, toolkit::kActiveFrameFg,
                      cp437::kBlack, "Credits");
  screen_.WriteAt(24, 11, "Vostrand was written for the sysops", 0x0B);
  screen_.WriteAt(24, 12, "of FidoNet. Thanks go to the JAM", 0x03);
  screen_.WriteAt(24, 13, "message base authors, to binkd and", 0x03);
  screen_.WriteAt(24, 14, "to every tester of this suite.", 0x03);
  ui_.ReadKey();
  screen_.Restore(saved);
}

// The setup record is written first. If that fails, the door config is not tried. If the door
// config then fails, the record has already been saved, which the message says. On success the
// window stays up, because Leave clears the screen next.
bool SetupProgram::Save() {
  const toolkit::SavedArea saved = screen_.Save(Box{});
  toolkit::DrawWindow(screen_, toolkit::FrameStyle::kDouble, Box{30, 8, 51, 13}, true, toolkit::kActiveFrameFg,
                      cp437::kBlack, "");
  const std::uint8_t red = cp437::Attr(cp437::kBrightRed, cp437::kBlack);
  screen_.WriteAt(34, 10, "    Saving    ", red);
  screen_.WriteAt(32, 11, "   VSDSetup.CFG   ", red);
  const std::string setup_path = platform::WithTrailingBackslash(start_dir_) + std::string(records::kSetupFileName);
  const int rc = file_.Save(setup_);
  if (rc != 0) {
    ReportFileError(ui_, "Cannot save", setup_path, DescribeError(setup_path, rc));
    screen_.Restore(saved);
    return false;
  }
  screen_.WriteAt(32, 11, "   Vostrand.CFG   ", red);
  std::string error;
  if (!WriteDoorConfig(start_dir_, setup_, &error)) {
    const std::string path = platform::WithTrailingBackslash(start_dir_) + std::string(kDoorConfigName);
    ReportFileError(ui_, "Setup saved, but cannot write", path, error + "; the old file is unchanged");
    screen_.Restore(saved);
    return false;
  }
  ui_.Pause(500);
  screen_.WriteAt(34, 10, "              ", red);
  screen_.WriteAt(32, 11, "     !! Done !!    ", red);
  ui_.Pause(750);
  return true;
}

// Clears the screen, then brings back the caller's screen and cursor before printing the farewell.
// The farewell pieces are also returned in the result for the caller's use.
SetupRun SetupProgram::Leave(int exit_code) {
  screen_.SetAttr(0x07);
  screen_.Clear();
  screen_.Restore(start_screen_);
  screen_.GotoXY(start_col_, start_row_);
  SetupRun run;
  run.exit_code = exit_code;
  run.farewell = {{cp437::Attr(cp437::kBrightBlue, cp437::kBlack), "\n\r\n\r \xFE VSDSetup - "},
                  {cp437::Attr(cp437::kBrightWhite, cp437::kBlack), "Vostrand Setup Utility"},
                  {cp437::Attr(cp437::kBrightWhite, cp437::kBlack), "\n\r"}};
  for (const toolkit::ColouredText& piece : run.farewell) {
    screen_.SetAttr(piece.attr);
    screen_.Write(piece.cp437);
  }
  screen_.SetCursorShape(toolkit::CursorShape::kNormal);
  return run;
}

}  // namespace

// The program lives only for this call; it ends through Leave, which returns the exit code and
// farewell.
SetupRun RunSetup(Ui& ui, const std::string& start_dir, const ShellRunner& run_shell) {
  SetupProgram program(ui, start_dir, run_shell);
  return program.Run();
}

}  // namespace vs::setup
