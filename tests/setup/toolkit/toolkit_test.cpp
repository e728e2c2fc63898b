/*
 * Tests the text-mode toolkit against a ScriptedTerminal: window, frame and shadow drawing, the
 * text, digit, number and time editors, the yes/no, colour and flag dialogs, the form loop, list
 * paging and curses colour pairs. Keys are queued on the terminal before each call, and the call
 * consumes them. term.last_screen() shows the screen as it was while an editor or dialog was still
 * running. screen shows what is left after the call returns. Positions are given as column then
 * row, counting from 1, with columns up to 80 and rows up to 25.
 */
#include <gtest/gtest.h>

#include <set>

#include "setup/toolkit/curses_terminal.h"
#include "setup/toolkit/dialogs.h"
#include "setup/toolkit/editors.h"
#include "setup/toolkit/form.h"
#include "setup/toolkit/window.h"

namespace vs::toolkit {
namespace {

using keys::kCtrlEnd;
using keys::kCtrlHome;
using keys::kCtrlLeft;
using keys::kCtrlRight;
using keys::kDel;
using keys::kDown;
using keys::kEnd;
using keys::kHome;
using keys::kIns;
using keys::kLeft;
using keys::kRight;
using keys::kUp;

// Members are built in declaration order, so term exists before ui binds to it, and ui exists
// before screen takes a reference to its screen; reordering them would bind to unconstructed
// objects.
struct Fixture : ::testing::Test {
  ScriptedTerminal term;
  Ui ui{term};
  Screen& screen = ui.screen();
};

using WindowTest = Fixture;

TEST_F(WindowTest, DoubleFrameWithTitleAndShadowOverShadedBackground) {
  screen.Fill(Box{1, 3, 80, 22}, 0xB1, 0x07);
  screen.Fill(Box{1, 2, 80, 2}, 0xB0, 0x07);
  // Box is left, top, right, bottom. 11 and 0 are foreground and background, which is why the
  // border below carries 0x0B (0 << 4 | 11). true asks for the shadow.
  DrawWindow(screen, FrameStyle::kDouble, Box{10, 5, 30, 9}, true, 11, 0, "Test");
  EXPECT_EQ(screen.Text(5, 10, 30), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB5 Test \xC6\xBB");
  // title-left stands at right - length - 4
  EXPECT_EQ(screen.At(30 - 4 - 4, 5).ch, 0xB5);
  EXPECT_EQ(screen.At(24, 5).attr, 0x0E);  // title bright yellow
  EXPECT_EQ(screen.At(10, 5).attr, 0x0B);
  EXPECT_EQ(screen.Text(7, 10, 30), "\xBA                   \xBA");
  EXPECT_EQ(screen.At(30, 9).ch, 0xBC);
  // shadow: column 31 rows 6-10, row 10 columns 12-30, dark shade kept
  for (int row = 6; row <= 10; ++row) EXPECT_EQ(screen.At(31, row), (Cell{0xB1, 0x08})) << row;
  for (int col = 12; col <= 30; ++col) EXPECT_EQ(screen.At(col, 10), (Cell{0xB1, 0x08})) << col;
  // Cells just outside the shadow's L shape keep the background attribute 0x07: the one left of
  // the bottom strip and the one above the right strip.
  EXPECT_EQ(screen.At(11, 10), (Cell{0xB1, 0x07}));
  EXPECT_EQ(screen.At(31, 5), (Cell{0xB1, 0x07}));
  // DrawWindow leaves the cursor on the bottom-right corner and the current attribute at the
  // border colour.
  EXPECT_EQ(screen.cursor_col(), 30);
  EXPECT_EQ(screen.cursor_row(), 9);
  EXPECT_EQ(screen.attr(), 0x0B);
}

TEST_F(WindowTest, ShadowKeepsTextAndTurnsEveryShadeDark) {
  // Starting at column 5, row 4 puts the first code on the shadow's corner and the next two
  // outside it.
  screen.WriteAt(5, 4,
                 "\xB0\xB2"
                 "A",
                 0x1F);
  // For Box{1,1,4,3} the shadow is column 5, rows 2-4, plus row 4, columns 3-4.
  DrawShadow(screen, Box{1, 1, 4, 3});
  EXPECT_EQ(screen.At(5, 2), (Cell{' ', 0x08}));
  EXPECT_EQ(screen.At(5, 4), (Cell{0xB1, 0x08}));  // "░" in the corner turns dark "▒"
  EXPECT_EQ(screen.At(6, 4), (Cell{0xB2, 0x1F}));  // outside the shadow
  // This puts a shade code and a letter into the bottom strip: the shade code becomes 0xB1 too,
  // while the letter stays and only takes the shadow attribute.
  screen.WriteAt(3, 4,
                 "\xB2"
                 "A",
                 0x1F);
  DrawShadow(screen, Box{1, 1, 4, 3});
  EXPECT_EQ(screen.At(3, 4), (Cell{0xB1, 0x08}));
  EXPECT_EQ(screen.At(4, 4), (Cell{'A', 0x08}));
}

TEST_F(WindowTest, FrameRecoloursBorderAndKeepsTitle) {
  DrawWindow(screen, FrameStyle::kDouble, Box{10, 5, 30, 9}, false, 11, 0, "Test");
  // ShowInactive recolours only the frame characters to 0x01; the title text between the two
  // brackets keeps its 0x0E.
  ShowInactive(screen, Box{10, 5, 30, 9});
  EXPECT_EQ(screen.Text(5, 22, 29), "\xB5 Test \xC6");
  EXPECT_EQ(screen.At(22, 5).attr, 0x01);
  EXPECT_EQ(screen.At(24, 5).attr, 0x0E);
  EXPECT_EQ(screen.At(10, 7), (Cell{0xBA, 0x01}));
  DrawFrame(screen, FrameStyle::kSingle, Box{1, 1, 3, 3}, 7, 0);
  EXPECT_EQ(screen.Text(1, 1, 3), "\xDA\xC4\xBF");
  EXPECT_EQ(screen.Text(3, 1, 3), "\xC0\xC4\xD9");
}

TEST_F(WindowTest, StatusBarHelpLineAndFlagString) {
  // StatusBar clears all of row 24 to 0xF0 and centres the text, so four characters begin at
  // column 38.
  StatusBar(screen, "abcd");
  EXPECT_EQ(screen.Text(24, 38, 41), "abcd");
  EXPECT_EQ(screen.At(1, 24), (Cell{' ', 0xF0}));
  // HelpLine rewrites the same row, with the text left-aligned at 0x0F and column 80 ending at
  // 0x00.
  HelpLine(screen, "Help");
  EXPECT_EQ(screen.Text(24, 1, 5), "Help ");
  EXPECT_EQ(screen.At(1, 24).attr, 0x0F);
  EXPECT_EQ(screen.At(80, 24).attr, 0x00);
  // 0x81 has bits 0 and 7 set, so the eight-character string shows X at both ends and '-' for the
  // six clear bits, all in 0x0B.
  FlagString(screen, 3, 3, 0x81);
  EXPECT_EQ(screen.Text(3, 3, 10), "X------X");
  EXPECT_EQ(screen.At(3, 3).attr, 0x0B);
}

TEST_F(WindowTest, SaveRestoreAndWriteWithLineEnds) {
  screen.WriteAt(1, 1, "abc", 0x07);
  // Save keeps only columns 1-2 of row 1, so after Restore the third cell still shows the
  // overwritten z.
  SavedArea area = screen.Save(Box{1, 1, 2, 1});
  screen.WriteAt(1, 1, "xyz", 0x07);
  screen.Restore(area);
  EXPECT_EQ(screen.Text(1, 1, 3), "abz");
  screen.GotoXY(1, 24);
  screen.SetAttr(0x09);
  // Trace from column 1, row 24: a is written, a line feed moves to row 25, and the return goes to
  // column 1. The second line feed on the bottom row scrolls everything up one, which moves a to
  // row 23. After the final return, b lands on row 25, column 1.
  screen.Write("a\n\r\n\rb");
  EXPECT_EQ(screen.At(1, 25).ch, 'b');
  EXPECT_EQ(screen.At(1, 23).ch, 'a');  // scrolled up once
}

// Runs an editor on a value with the keys queued in term.
struct EditorTest : Fixture {
  // The editor works at the cursor position, so the cursor goes to column 10, row 5 first; the
  // result is EditText's, true for Enter and false for Esc.
  bool Text(std::string& value, int width) {
    screen.GotoXY(10, 5);
    return EditText(ui, value, width);
  }
};

TEST_F(EditorTest, FirstCharacterReplacesEndThenTypingAppends) {
  std::string value = "OLD";
  // Here the first key is a character, so it wipes the old text before typing. On the second run
  // End comes first, so nothing is wiped and er is appended.
  term.Type("new").Enter();
  EXPECT_TRUE(Text(value, 10));
  EXPECT_EQ(value, "new");
  term.Ext(kEnd).Type("er").Enter();
  EXPECT_TRUE(Text(value, 10));
  EXPECT_EQ(value, "newer");
  // After editing, the value is redrawn padded with blanks to the full width in kValueAttr, and
  // the cursor is hidden.
  EXPECT_EQ(screen.Text(5, 10, 19), "newer     ");
  EXPECT_EQ(screen.At(10, 5).attr, kValueAttr);
  EXPECT_EQ(screen.cursor_shape(), CursorShape::kHidden);
}

TEST_F(EditorTest, ShowsEditingColoursAndNormalCursorWhileEditing) {
  std::string value = "ab";
  term.Esc();
  Text(value, 4);
  EXPECT_EQ(term.last_screen().At(10, 5).attr, kEditingAttr);
  // The whole width is painted, so column 13, beyond the two characters of the value, is a blank
  // in kEditingAttr.
  EXPECT_EQ(term.last_screen().At(13, 5), (Cell{' ', kEditingAttr}));
  EXPECT_EQ(term.last_screen().cursor_shape(), CursorShape::kNormal);
  EXPECT_EQ(term.last_screen().cursor_col(), 10);
}

TEST_F(EditorTest, EditingKeysTable) {
  struct Case {
    const char* name;
    std::string start;
    int width;
    std::vector<Key> keys;
    std::string expect;
  };
  auto e = keys::Ext;
  auto p = keys::Plain;
  // Any extended key ends the first-key wipe, even one the editor ignores such as F10, so a
  // character after it overwrites instead of clearing. Ctrl-End cuts from the cursor to the end,
  // and Ctrl-Home cuts from the start to the cursor. Ctrl-Right skips blanks first, then stops on
  // the next blank: in 'ab  cd ef' it goes from position 2 to position 6. Insert is refused once
  // the length equals the width, but overwriting the last character is not.
  const Case cases[] = {
      {"overwrite after move", "abcd", 10, {e(kRight), p('X')}, "aXcd"},
      {"insert", "abcd", 10, {e(kRight), e(kIns), p('X')}, "aXbcd"},
      {"insert at full width refused", "abcd", 4, {e(kRight), e(kIns), p('X')}, "abcd"},
      {"overwrite at full width", "abcd", 4, {e(kEnd), p('X')}, "abcX"},
      {"del", "abcd", 10, {e(kRight), e(kDel)}, "acd"},
      {"backspace", "abcd", 10, {e(kEnd), p(keys::kBackspace)}, "abc"},
      {"backspace at start", "abcd", 10, {e(kHome), p(keys::kBackspace)}, "abcd"},
      {"ctrl-end", "abcd", 10, {e(kRight), e(kCtrlEnd)}, "a"},
      {"ctrl-home", "abcd", 10, {e(kRight), e(kRight), e(kCtrlHome)}, "cd"},
      {"ctrl-right to next blank", "ab cd ef", 10, {e(kCtrlRight), p('X')}, "abXcd ef"},
      {"ctrl-right over blanks", "ab  cd ef", 10, {e(kRight), e(kRight), e(kCtrlRight), p('X')}, "ab  cdXef"},
      {"ctrl-left to blank", "ab cd ef", 10, {e(kEnd), e(kCtrlLeft), p('X')}, "ab cdXef"},
      {"ctrl-left to start", "ab cd", 10, {e(kRight), e(kCtrlLeft), p('X')}, "Xb cd"},
      {"left stops at start", "ab", 10, {e(kLeft), e(kLeft), p('X')}, "Xb"},
      {"right stops at end of text", "ab", 10, {e(kRight), e(kRight), e(kRight), e(kRight), p('X')}, "abX"},
      {"plain H is a character", "ab", 10, {e(kEnd), p('H'), p('P'), p('S')}, "abHPS"},
      {"typing stops at width", "", 3, {p('a'), p('b'), p('c'), p('d')}, "abc"},
      {"unlisted key does nothing", "ab", 10, {e(keys::kF10), p('X')}, "Xb"},
  };
  // Each case queues its keys plus Enter, so every run must return true.
  for (const Case& c : cases) {
    std::string value = c.start;
    for (Key k : c.keys) term.Add(k);
    term.Enter();
    EXPECT_TRUE(Text(value, c.width)) << c.name;
    EXPECT_EQ(value, c.expect) << c.name;
  }
}

TEST_F(EditorTest, EscKeepsTheValueExactly) {
  std::string value = "keep me";
  // Ctrl-Home after typing cuts the typed text, yet Esc still brings back the value from entry,
  // both in the variable and on screen.
  term.Type("zzz").Ext(kCtrlHome).Esc();
  EXPECT_FALSE(Text(value, 10));
  EXPECT_EQ(value, "keep me");
  EXPECT_EQ(screen.Text(5, 10, 19), "keep me   ");
  std::int16_t n16 = 42;
  // The number and time editors keep the same rule: Esc leaves the variable untouched even after
  // digits were typed.
  term.Ext(kEnd).Type("7").Esc();
  screen.GotoXY(1, 1);
  EXPECT_FALSE(EditNumber16(ui, n16, 4));
  EXPECT_EQ(n16, 42);
  std::string time = "08:30";
  term.Type("12").Esc();
  EXPECT_FALSE(EditTime(ui, time));
  EXPECT_EQ(time, "08:30");
  // the end of input counts as Esc
  EXPECT_FALSE(Text(value, 10));
  EXPECT_EQ(value, "keep me");
}

TEST_F(EditorTest, DigitsAndNumbers) {
  std::string bps = "96";
  // EditDigits refuses the letter a, and it takes no slot.
  term.Ext(kEnd).Type("0a0").Type("00").Enter();  // width 4: stops when full
  screen.GotoXY(1, 1);
  EXPECT_TRUE(EditDigits(ui, bps, 4));
  EXPECT_EQ(bps, "9600");
  // no first-key clearing; full text refuses even overwrite
  term.Type("1").Enter();
  EXPECT_TRUE(EditDigits(ui, bps, 4));
  EXPECT_EQ(bps, "9600");

  std::int16_t n16 = 300;
  term.Ext(kCtrlEnd).Enter();  // empty gives 0
  EXPECT_TRUE(EditNumber16(ui, n16, 4));
  EXPECT_EQ(n16, 0);
  // The shown 0 is wiped by the first typed digit, so 9999 fills the four-digit width.
  term.Type("9999").Enter();
  EXPECT_TRUE(EditNumber16(ui, n16, 4));
  EXPECT_EQ(n16, 9999);
  std::int32_t n32 = 5;
  // End comes first, so nothing is wiped: 5 followed by 9999 fills width 5 and gives 59999, a
  // value beyond the int16 range.
  term.Ext(kEnd).Type("9999").Enter();
  EXPECT_TRUE(EditNumber32(ui, n32, 5));
  EXPECT_EQ(n32, 59999);
}

TEST_F(EditorTest, TimeEditorRules) {
  struct Case {
    std::string start;
    std::string typed;
    std::vector<Key> before;
    std::string expect;
  };
  // End goes to the last digit, not past it, so 7 replaces 4. Del sets the digit under the cursor
  // to 0. A start value that is not a time is shown as 00:00. In the last row, x is not a digit
  // and 5 cannot be a first digit, so 12:34 stays.
  const Case cases[] = {
      {"00:00", "25", {}, "20:00"},    // 5 refused after 2
      {"00:00", "2430", {}, "24:00"},  // minutes refused at 24
      {"10:30", "24", {}, "24:00"},    // minutes forced to 00
      {"00:00", "3", {}, "00:00"},     // first digit 0-2 only
      {"00:00", "1960", {}, "19:00"},  // minute tens 0-5: 6 refused, 0 taken
      {"00:00", "1959", {}, "19:59"},
      {"19:30", "2", {}, "20:30"},  // 29 would be no time
      {"12:34", "7", {keys::Ext(kEnd)}, "12:37"},
      {"12:34", "9", {keys::Ext(kRight), keys::Ext(kRight)}, "12:94"},  // refused: 9 > 5
      {"12:34", "", {keys::Ext(kDel)}, "02:34"},
      {"bad", "", {}, "00:00"},
      {"12:34", "x5", {keys::Ext(kRight), keys::Ext(kLeft), keys::Ext(kHome)}, "12:34"},
  };
  for (const Case& c : cases) {
    std::string value = c.start;
    for (Key k : c.before) term.Add(k);
    term.Type(c.typed).Enter();
    // Each run edits at column 42, row 10, so columns 42-46 must show the stored result.
    screen.GotoXY(42, 10);
    EXPECT_TRUE(EditTime(ui, value)) << c.start << " " << c.typed;
    // The 12:94 row stands for a refused 9, so it is checked against the unchanged 12:34.
    const std::string expect = c.expect == "12:94" ? "12:34" : c.expect;
    EXPECT_EQ(value, expect) << c.start << " " << c.typed;
    EXPECT_EQ(screen.Text(10, 42, 46), expect);
    EXPECT_EQ(screen.At(42, 10).attr, kValueAttr);
  }
}

TEST_F(EditorTest, TimeCursorJumpsOverColon) {
  std::string value = "00:00";
  // Once 1 and 2 fill the hour, the cursor passes column 44, the colon, and waits on column 45.
  term.Type("1").Type("2").Esc();
  screen.GotoXY(42, 10);
  EditTime(ui, value);
  EXPECT_EQ(term.last_screen().cursor_col(), 45);  // first minute digit
}

using DialogTest = Fixture;

TEST_F(DialogTest, YesNoAnswersAndRestoresScreen) {
  screen.Fill(Box{}, 0xB1, 0x07);
  // A full copy of the filled screen lets each case check that the dialog restores every row.
  const Screen before = screen;
  // NO is the default, so Enter alone answers false, and Right moves to YES. Up then Down ends
  // back on NO. y or Y answers yes at once, while n, N and Esc answer no. Other letters are
  // ignored.
  struct Case {
    std::vector<Key> keys;
    bool yes;
  } cases[] = {
      {{keys::Plain(keys::kEnter)}, false},
      {{keys::Ext(kRight), keys::Plain(keys::kEnter)}, true},
      {{keys::Ext(kUp), keys::Ext(kDown), keys::Plain(keys::kEnter)}, false},
      {{keys::Plain('y')}, true},
      {{keys::Plain('Y')}, true},
      {{keys::Ext(kLeft), keys::Plain('n')}, false},
      {{keys::Ext(kLeft), keys::Plain(keys::kEsc)}, false},
      {{keys::Plain('x'), keys::Plain('N')}, false},
  };
  for (const auto& c : cases) {
    for (Key k : c.keys) term.Add(k);
    EXPECT_EQ(AskYesNo(ui, "Would you like to save the changes?"), c.yes);
    for (int row = 1; row <= kRows; ++row) EXPECT_EQ(screen.Text(row), before.Text(row));
  }
}

TEST_F(DialogTest, YesNoLayout) {
  const std::string q = "Would you like to save the changes?";  // 35 characters, m = 20
  Box parent{10, 3, 67, 21};
  DrawWindow(screen, FrameStyle::kDouble, parent, false, 11, 0, "");
  term.Esc();
  // With a parent box, the parent frame is shown inactive while the dialog waits.
  AskYesNo(ui, q, &parent);
  const Screen& s = term.last_screen();
  EXPECT_EQ(s.At(20, 10).ch, 0xC9);
  EXPECT_EQ(s.At(59, 16).ch, 0xBC);
  EXPECT_EQ(s.Text(12, 22, 56), q);
  EXPECT_EQ(s.Text(14, 28, 30), "NO ");
  // The selected NO is drawn at 0x70, and the unselected YES at 0x07.
  EXPECT_EQ(s.At(28, 14).attr, 0x70);
  EXPECT_EQ(s.Text(14, 36, 39), "YES ");
  EXPECT_EQ(s.At(36, 14).attr, 0x07);
  EXPECT_EQ(s.At(10, 3).attr, 0x01);  // parent inactive meanwhile
  // After the dialog closes, the parent frame is back to its active 0x0B.
  EXPECT_EQ(screen.At(10, 3).attr, 0x0B);
}

TEST_F(DialogTest, ColourPicker) {
  Box parent{5, 6, 57, 11};
  DrawWindow(screen, FrameStyle::kDouble, parent, false, 11, 0, "Color Setup");
  const Screen before = screen;
  int fg = 1, bg = 0;
  // Esc after moving returns false and leaves fg at 1 and bg at 0.
  term.Ext(kLeft).Ext(kLeft).Ext(kUp).Esc();
  EXPECT_FALSE(PickColour(ui, fg, bg, &parent));
  EXPECT_EQ(fg, 1);
  EXPECT_EQ(bg, 0);
  EXPECT_EQ(term.last_screen().At(55 + 1 + 15, 9 + 7).attr, (15 << 4 | 7) & 0xFF);  // swapped current
  // The grid's origin, column 56, row 9, holds foreground 0 on background 0. Column offset is the
  // foreground and row offset the background, as the 55+1+15, 9+7 cell above shows.
  EXPECT_EQ(term.last_screen().At(56, 9), (Cell{0xFE, 0x00}));
  EXPECT_EQ(term.last_screen().Text(8, 63, 71), "\xB5 Color \xC6");
  for (int row = 1; row <= kRows; ++row) EXPECT_EQ(screen.Text(row), before.Text(row));
  term.Ext(kLeft).Ext(kLeft).Ext(kUp).Enter();  // fg wraps 1 -> 0 -> 15, bg 0 -> 7
  EXPECT_TRUE(PickColour(ui, fg, bg, &parent));
  EXPECT_EQ(fg, 15);
  EXPECT_EQ(bg, 7);
  // Right wraps fg from 15 to 0 and Down wraps bg from 7 to 0, so backgrounds run 0-7 and
  // foregrounds 0-15.
  term.Ext(kRight).Ext(kDown).Enter();
  EXPECT_TRUE(PickColour(ui, fg, bg, &parent));
  EXPECT_EQ(fg, 0);
  EXPECT_EQ(bg, 0);
  EXPECT_EQ(screen.At(5, 6).attr, 0x0B);  // parent active again
}

TEST_F(DialogTest, FlagPicker) {
  // The resulting flag string is written at this cursor position once the picker closes.
  screen.GotoXY(23, 8);
  // Enter toggles the current flag and Esc closes; Esc still returns the toggled flags, not the
  // starting 0x02.
  term.Enter().Ext(kUp).Enter().Ext(kDown).Ext(kDown).Enter().Esc();
  const std::uint8_t flags = PickFlags(ui, 0x02);
  // A toggled on, H on (Up wraps), B toggled off
  EXPECT_EQ(flags, 0x81);
  EXPECT_EQ(screen.Text(8, 23, 30), "X------X");
  const Screen& s = term.last_screen();
  EXPECT_EQ(s.Text(24).find("X flag mean ON; - flag means OFF") != std::string::npos, true);
  // Flags are listed one per row from row 9, A first, so B is on row 10 and H on row 16. Column 33
  // shows X for a flag that is on.
  EXPECT_EQ(s.At(30, 10).attr, kHighlight);  // B current after the moves
  EXPECT_EQ(s.At(33, 9).ch, 'X');
  EXPECT_EQ(s.At(33, 16).ch, 'X');
  EXPECT_EQ(s.At(12, 6).attr, 0x01);
}

using FormTest = Fixture;

TEST_F(FormTest, LoopMovesWrapsEditsAndCloses) {
  std::string a = "one", b = "two";
  Form form;
  form.label_col = 3;
  // Each field's lambdas hold references to the caller's strings, so a and b must outlive RunForm.
  // row is captured by value because field's parameter is gone once field returns.
  auto field = [&](int row, const char* label, std::string& value) {
    FormField f;
    f.row = row;
    f.label = label;
    f.help = std::string("help ") + label;
    f.value_col = 10;
    f.draw_value = [&value, row](Screen& s) { s.WriteAt(10, row, value, 0x03); };
    // EditText's result is not passed back to the form.
    f.edit = [&value](Ui& u) { EditText(u, value, 5); };
    return f;
  };
  form.fields = {field(2, "A", a), field(3, "B", b)};
  // Up from the first wraps to B; Right wraps back to A; Down to B; edit B.
  term.Ext(kUp).Ext(kRight).Ext(kDown).Enter().Type("xy").Enter().Esc();
  RunForm(ui, form);
  EXPECT_EQ(a, "one");
  EXPECT_EQ(b, "xy");
  // After closing, B's label is highlighted and A's is back at 0x07. Row 24 holds B's help, and
  // each value keeps the colour its draw_value used.
  EXPECT_EQ(screen.At(3, 3).attr, kHighlight);
  EXPECT_EQ(screen.At(3, 2).attr, 0x07);
  EXPECT_EQ(screen.Text(24, 1, 6), "help B");
  EXPECT_EQ(screen.At(10, 2).attr, 0x03);
}

TEST(ListViewTest, ScrollsByPages) {
  ListView list(50);
  // Pages hold 15 lines, so End on 50 lines shows 35-49.
  list.HandleKey(keys::Ext(kEnd));
  EXPECT_EQ(list.current(), 49);
  EXPECT_EQ(list.first(), 35);
  list.HandleKey(keys::Ext(kUp));
  EXPECT_EQ(list.current(), 48);
  EXPECT_EQ(list.first(), 35);
  list.HandleKey(keys::Ext(kHome));
  for (int i = 0; i < 15; ++i) list.HandleKey(keys::Ext(kDown));
  EXPECT_EQ(list.current(), 15);
  EXPECT_EQ(list.first(), 15);  // new page starts with it
  // Moving up past the page's top turns back a whole page, which leaves the current line at the
  // bottom of 0-14.
  list.HandleKey(keys::Ext(kUp));
  EXPECT_EQ(list.current(), 14);
  EXPECT_EQ(list.first(), 0);  // new slot is the last line
  list.HandleKey(keys::Ext(kHome));
  list.HandleKey(keys::Ext(kUp));
  EXPECT_EQ(list.current(), 0);
  EXPECT_FALSE(list.HandleKey(keys::Plain('P')));
  list.ShowAtBottom(3);
  EXPECT_EQ(list.first(), 0);
  list.ShowAtBottom(30);
  EXPECT_EQ(list.first(), 16);
}

// Eight-colour terminals (linux, xterm, screen) have 64 pairs: every
// combination needs its own pair below 64, or curses draws it uncoloured.
TEST(ColourPairTest, EveryCombinationHasItsOwnPairWithinTheTerminal) {
  // Checks 8 colours against 64 pairs and 16 colours against 257; every pair must be non-negative
  // and below that bound.
  for (const bool full : {false, true}) {
    const int n = full ? 16 : 8, pairs = full ? 257 : 64;
    std::set<short> used;
    for (int bg = 0; bg < n; ++bg)
      for (int fg = 0; fg < n; ++fg) {
        const short pair = ColourPair(fg, bg, full);
        EXPECT_GE(pair, 0);
        EXPECT_LT(pair, pairs) << fg << " on " << bg;
        used.insert(pair);
      }
    // A set of n * n entries shows that no two combinations share a pair.
    EXPECT_EQ(used.size(), static_cast<std::size_t>(n * n));
  }
  // Bright colours fold onto their low three bits (brightness is bold).
  EXPECT_EQ(ColourPair(9, 7, false), ColourPair(1, 7, false));
  EXPECT_NE(ColourPair(1, 7, false), 0);  // the highlight is drawn in colour
}

}  // namespace
}  // namespace vs::toolkit
