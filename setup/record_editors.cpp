/*
 * Two list editors, for the limits table and for the user accounts, share one template,
 * RunMarkedEditor. An EditorLayout supplies the window, the header, the row drawing, the row form,
 * the check on new records and any extra keys. The rows are read into memory for display. Enter
 * and Del re-read the record at its index from the file, change it and write it back. Ins appends
 * after the records currently in the file. Del only toggles a Deleted mark, and after Escape, if
 * any mark was toggled, the user is asked and PackRecords is called with the answer. The row forms
 * are built from Field entries whose closures point into the record being edited.
 */
#include "setup/record_editors.h"

#include <functional>
#include <memory>
#include <vector>

#include "cp437/colours.h"
#include "platform/clock.h"
#include "records/accounts.h"
#include "records/limits.h"
#include "platform/ascii_text.h"
#include "frame/frame.h"
#include "setup/file_errors.h"
#include "setup/record_io.h"
#include "setup/toolkit/dialogs.h"
#include "setup/toolkit/editors.h"
#include "setup/toolkit/form.h"
#include "setup/toolkit/window.h"

namespace vs::setup {

using frame::Format;
using records::LimitRule;
using records::UserAccount;
using toolkit::Box;
using toolkit::Key;
using toolkit::Screen;
using toolkit::Ui;

namespace {

// The character drawn in the Del column of a marked record.
constexpr char kMark = static_cast<char>(0xFE);

// "│" replaced by the crossing character, everything else by "─".
std::string Rule(const std::string& header, char crossing) {
  // Gives the line under the header, keeping each column divider as a crossing at the same
  // position so the columns line up.
  std::string rule;
  for (char c : header) rule += c == '\xB3' ? crossing : '\xC4';
  return rule;
}

void DrawWindowOf(Screen& screen, const Box& box, const char* title) {
  toolkit::DrawWindow(screen, toolkit::FrameStyle::kDouble, box, true, toolkit::kActiveFrameFg, cp437::kBlack, title);
}

// window is drawn active by the list and inactive during a form, and also anchors the save prompt;
// area gives the columns and first row of the list lines; worth_adding decides whether a record
// filled in after Ins is stored at all.
template <class Record>
struct EditorLayout {
  Box window;
  const char* title;
  std::string header;
  char crossing;
  Box area;
  const char* status;
  std::function<void(Screen&, int row, const Record&, bool current)> draw_line;
  std::function<void(Ui&, Record&)> edit;
  std::function<bool(const Record&)> worth_adding;
  // Extra keys (Alt-F); true when the key was taken.
  std::function<bool(Ui&, Key, const std::vector<Record>&, toolkit::ListView&)> extra_key;
};

// Runs a row form over the list: the area it may cover is saved and the
// list window shown inactive meanwhile.
template <class Record>
void EditInForm(Ui& ui, const EditorLayout<Record>& layout, Record& record) {
  Screen& screen = ui.screen();
  // A fixed area that covers either form is saved, so the list behind it comes back unchanged
  // after the form.
  const toolkit::SavedArea saved = screen.Save(Box{8, 2, 76, 24});
  toolkit::ShowInactive(screen, layout.window);
  layout.edit(ui, record);
  screen.Restore(saved);
}

template <class Record>
void RunMarkedEditor(Ui& ui, const std::string& path, const EditorLayout<Record>& layout) {
  Screen& screen = ui.screen();
  std::vector<Record> rows;
  int rc = ReadRecords(path, rows, true);
  // When the file cannot be read, the error is reported and the editor never opens.
  if (rc != platform::kDosOk) {
    ReportFileError(ui, "Cannot open or create", path, DescribeError(path, rc));
    return;
  }
  DrawWindowOf(screen, layout.window, layout.title);
  screen.WriteAt(12, 4, layout.header, cp437::Attr(cp437::kBrightYellow, cp437::kBlack));
  screen.WriteAt(12, 5, Rule(layout.header, layout.crossing), cp437::Attr(cp437::kBrightYellow, cp437::kBlack));
  toolkit::ListView list(static_cast<int>(rows.size()));
  bool marked = false;
  // Set after a taken extra key so that its message on row 24 survives one redraw instead of being
  // covered by the status bar.
  bool keep_row24 = false;
  for (;;) {
    for (int line = 0; line < list.page(); ++line) {
      const int index = list.first() + line;
      const int row = layout.area.top + line;
      screen.Fill(Box{layout.area.left, row, layout.area.right, row}, ' ', 0x07);
      if (index < list.count()) layout.draw_line(screen, row, rows[index], index == list.current());
    }
    if (!keep_row24) toolkit::StatusBar(screen, layout.status);
    keep_row24 = false;
    const Key key = ui.ReadKey();
    if (toolkit::IsEscape(key)) break;
    if (list.HandleKey(key)) continue;
    if (layout.extra_key && layout.extra_key(ui, key, rows, list)) {
      keep_row24 = true;
      continue;
    }
    const int current = list.current();
    // Value-initialised, so Ins starts its form from an all-zero record.
    Record record{};
    if (toolkit::IsPlain(key, toolkit::keys::kEnter) && !rows.empty()) {
      // The record is re-read from the file rather than copied from rows, and rows changes only
      // after the write succeeds.
      rc = ReadRecord(path, current, record);
      if (rc == platform::kDosOk) {
        EditInForm(ui, layout, record);
        rc = WriteRecord(path, current, record);
        if (rc == platform::kDosOk) rows[current] = record;
      }
    } else if (toolkit::IsExt(key, toolkit::keys::kIns)) {
      EditInForm(ui, layout, record);
      // A record that fails worth_adding is dropped without a message.
      if (!layout.worth_adding(record)) continue;
      std::vector<Record> now;
      rc = ReadRecords(path, now);
      // The index used is the file's current record count, read again just now, so records
      // appended meanwhile by another program are not overwritten; the whole list is then re-read
      // and the cursor moved to the end.
      if (rc == platform::kDosOk) rc = WriteRecord(path, static_cast<std::int64_t>(now.size()), record);
      if (rc == platform::kDosOk) rc = ReadRecords(path, rows);
      list.SetCount(static_cast<int>(rows.size()));
      list.ShowLast();
    } else if (toolkit::IsExt(key, toolkit::keys::kDel) && !rows.empty()) {
      rc = ReadRecord(path, current, record);
      if (rc == platform::kDosOk) {
        // Del toggles, so a second Del unmarks; marked stays true once any toggle was written,
        // even if all were undone.
        record.Deleted = record.Deleted ? 0 : 1;
        rc = WriteRecord(path, current, record);
        if (rc == platform::kDosOk) {
          rows[current] = record;
          marked = true;
        }
      }
    } else {
      continue;
    }
    // One report covers Enter, Ins and Del alike; the editor stays open after it.
    if (rc != platform::kDosOk) ReportFileError(ui, "Cannot update", path, DescribeError(path, rc));
  }
  if (!marked) return;
  // The window box is passed so the question is placed relative to the list window; the answer
  // goes to PackRecords unchanged.
  const bool drop = toolkit::AskYesNo(ui, "Would you like to save the changes?", &layout.window);
  const std::string error = PackRecords<Record>(path, drop);
  if (!error.empty()) ReportFileError(ui, "Cannot pack", path, error + "; the file is unchanged");
}

// Form field helpers for the row forms (values at column 23).
constexpr int kValueCol = 23;

// The value is fetched through shown at each draw, so the form always shows the record's current
// value at column 23.
toolkit::FormField Field(int row, const char* label, const char* help, std::function<std::string()> shown,
                         std::function<void(Ui&)> edit) {
  toolkit::FormField f;
  f.row = row;
  f.label = label;
  f.help = help;
  f.value_col = kValueCol;
  f.draw_value = [shown, row](Screen& s) { s.WriteAt(kValueCol, row, shown(), toolkit::kValueAttr); };
  f.edit = std::move(edit);
  return f;
}

std::string FlagText(std::uint8_t flags) {
  std::string text;
  // Bit 0 comes first, e.g. 0x05 gives "X-X-----".
  for (int bit = 0; bit < 8; ++bit) text += (flags & (1 << bit)) ? 'X' : '-';
  return text;
}

}  // namespace

void EditLimitRule(Ui& ui, LimitRule& r) {
  DrawWindowOf(ui.screen(), Box{12, 6, 34, 15}, "FREQ Options");
  auto flag_field = [](int row, const char* label, std::uint8_t* flags, const char* help) {
    return Field(
        row, label, help, [flags] { return FlagText(*flags); },
        [flags](Ui& u) { *flags = toolkit::PickFlags(u, *flags); });
  };
  // The fields keep pointers into r, so every edit lands directly in the caller's record while the
  // form runs.
  std::int32_t* level = &r.SecurityLevel;
  std::int16_t* max = &r.MaxFreqs;
  std::int16_t* check = &r.CheckFlags;
  std::int32_t* cost = &r.CostPer100K;
  toolkit::Form form;
  form.label_col = 14;
  form.help_on_status_bar = true;
  form.fields = {
      Field(
          7, "Security", "Minimum Security Level Required", [level] { return Format("%-5ld", long(*level)); },
          [level](Ui& u) { toolkit::EditNumber32(u, *level, 5); }),
      flag_field(8, "A Flag  ", &r.FlagsA, "Flag A1 - A8 Setting"),
      flag_field(9, "B Flag  ", &r.FlagsB, "Flag B1 - B8 Setting"),
      flag_field(10, "C Flag  ", &r.FlagsC, "Flag C1 - C8 Setting"),
      flag_field(11, "D Flag  ", &r.FlagsD, "Flag D1 - D8 Setting"),
      Field(
          12, "# Freqs ", "Number of FREQs allowed for this security level and flag setting (0=Default)",
          [max] { return Format("%-4d", *max); }, [max](Ui& u) { toolkit::EditNumber16(u, *max, 4); }),
      Field(
          13, "Chk Flag", "Should the flags be checked when matching the Security Level",
          [check] { return std::string(*check == 1 ? "YES" : "NO "); },
          [check](Ui& u) {
            *check = *check == 1 ? 0 : 1;
            // The toggle has no editor of its own, so the new value is redrawn here at once.
            u.screen().WriteAt(kValueCol, 13, *check == 1 ? "YES" : "NO ", toolkit::kValueAttr);
          }),
      Field(
          14, "Cost    ", "Number of Credits required for 100kb of file requests",
          [cost] { return Format("%-3ld", long(*cost)); }, [cost](Ui& u) { toolkit::EditNumber32(u, *cost, 3); }),
  };
  toolkit::RunForm(ui, form);
}

void EditUserAccount(Ui& ui, UserAccount& a) {
  Screen& screen = ui.screen();
  DrawWindowOf(screen, Box{12, 7, 60, 11}, "User Record Editor");
  // Captures a by reference, so it always shows the record's current day.
  auto draw_day = [&a](Screen& s) { s.WriteAt(33, 9, Format("On day %03d", a.FreqDay), 0x07); };
  draw_day(screen);
  std::string* name = &a.UserName;
  std::int16_t* freqs = &a.FreqsToday;
  std::int32_t* credits = &a.Credits;
  toolkit::Form form;
  form.label_col = 14;
  form.help_on_status_bar = true;
  form.fields = {
      Field(
          8, "Name  ", "Full Name of the User (Must Match BBS User Record Exactly)",
          [name] { return Format("%-35s", name->c_str()); }, [name](Ui& u) { toolkit::EditText(u, *name, 35); }),
      Field(
          9, "Freqed", "Number of File requested on the day specified", [freqs] { return Format("%-4d", *freqs); },
          [&a, draw_day](Ui& u) {
            const std::int16_t before = a.FreqsToday;
            toolkit::EditNumber16(u, a.FreqsToday, 4);
            // The day is stamped with today's day of year when the count changes or is left at
            // zero, e.g. 3 edited to 5 stamps today, while 3 left as 3 keeps the old day.
            if (a.FreqsToday != before || a.FreqsToday == 0) {
              a.FreqDay = static_cast<std::int16_t>(platform::DayOfYear());
              draw_day(u.screen());
            }
          }),
      Field(
          10, "Credit", "Number of File Requests Credit in account",
          [credits] { return Format("%-5ld", long(*credits)); },
          [credits](Ui& u) { toolkit::EditNumber32(u, *credits, 5); }),
  };
  toolkit::RunForm(ui, form);
}

int FindAccount(const std::vector<UserAccount>& accounts, int after, const std::string& text) {
  // Case-insensitive substring search from the row after "after" to the end, without wrapping; -1
  // when none matches. An "after" of -1 starts at row 0, and empty text matches the next row.
  const std::string wanted = platform::UpperAscii(text);
  for (std::size_t i = static_cast<std::size_t>(after) + 1; i < accounts.size(); ++i)
    if (platform::UpperAscii(accounts[i].UserName).find(wanted) != std::string::npos) return static_cast<int>(i);
  return -1;
}

void RunLimitsEditor(Ui& ui, const std::string& door_dir) {
  EditorLayout<LimitRule> layout;
  layout.window = Box{10, 3, 67, 21};
  layout.title = "User Limits";
  layout.header = "Del Level \xB3           Flag Setting           \xB3 # FREQ ";
  layout.crossing = '\xC5';
  layout.area = Box{12, 6, 65, 20};
  layout.status = "[ESC] Exit   [Enter] Edit    [DEL] Delete   [INS] Add New";
  layout.draw_line = [](Screen& s, int row, const LimitRule& r, bool current) {
    const std::string first = Format(" %c  %-5ld", r.Deleted ? kMark : ' ', long(r.SecurityLevel));
    s.WriteAt(12, row, first + " \xB3", 0x07);
    if (current) s.WriteAt(12, row, first, toolkit::kHighlight);
    const std::uint8_t flags[4] = {r.FlagsA, r.FlagsB, r.FlagsC, r.FlagsD};
    // The four flag groups start at columns 24, 32, 40 and 48.
    for (int i = 0; i < 4; ++i) toolkit::FlagString(s, 12 + 12 + 8 * i, row, flags[i]);
    s.WriteAt(56, row, " \xB3 " + Format("%-5d", r.MaxFreqs), 0x07);
  };
  layout.edit = EditLimitRule;
  // A rule with security level 0 is not added.
  layout.worth_adding = [](const LimitRule& r) { return r.SecurityLevel != 0; };
  RunMarkedEditor(ui, door_dir + std::string(records::kLimitsFileName), layout);
}

void RunUserEditor(Ui& ui, const std::string& door_dir) {
  EditorLayout<UserAccount> layout;
  layout.window = Box{10, 3, 69, 21};
  layout.title = "User Records";
  layout.header = "Del User Name                           \xB3 FREQ \xB3 Credit";
  layout.crossing = '\xC1';
  layout.area = Box{12, 6, 67, 20};
  layout.status = "[ESC] Exit   [Enter] Edit    [DEL] Delete   [INS] Add New  [ALT-F] Find";
  layout.draw_line = [](Screen& s, int row, const UserAccount& a, bool current) {
    s.WriteAt(12, row,
              Format(" %c  %-35s   %-4d    %-5ld", a.Deleted ? kMark : ' ', a.UserName.c_str(), a.FreqsToday,
                     long(a.Credits)),
              current ? toolkit::kHighlight : 0x07);
  };
  layout.edit = EditUserAccount;
  // An account without a name is not added.
  layout.worth_adding = [](const UserAccount& a) { return !a.UserName.empty(); };
  // Shared so the search text stays in place between Alt-F presses for as long as this editor
  // runs.
  auto search = std::make_shared<std::string>();
  layout.extra_key = [search](Ui& u, Key key, const std::vector<UserAccount>& rows, toolkit::ListView& list) {
    if (!toolkit::IsExt(key, toolkit::keys::kAltF)) return false;
    Screen& s = u.screen();
    s.Fill(Box{1, 24, toolkit::kColumns, 24}, ' ', 0x00);
    s.WriteAt(1, 24, "Find: ", cp437::Attr(cp437::kCyan, cp437::kBlack));
    s.GotoXY(7, 24);
    // A cancelled entry returns false, so the status bar is drawn again on the next pass.
    if (!toolkit::EditText(u, *search, 35)) return false;
    const int found = FindAccount(rows, list.current(), *search);
    if (found >= 0) {
      // A match moves the cursor there and returns false so the status bar comes back; a miss
      // returns true, leaving " Not Found" on row 24 until the next key.
      list.ShowAtBottom(found);
      return false;
    }
    s.WriteAt(7, 24, " Not Found", cp437::Attr(cp437::kBrightRed, cp437::kBlack), true);
    return true;
  };
  RunMarkedEditor(ui, door_dir + std::string(records::kAccountsFileName), layout);
}

}  // namespace vs::setup
