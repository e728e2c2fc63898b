/*
 * Full-screen editor for the fixed slots of the remote-systems file. It shows a list window of
 * slots, a form for one record with pickers for days and frequency, and the CONVERT switches kept
 * per list file. The list shows cached lines only. Each Enter reads the slot afresh from the file,
 * runs the form, writes the record back and rereads it, so the line shows what the file holds. Del
 * blanks the address and the name. SystemFlags packs the frequency bits, hold and crash, and the
 * day bits.
 */
#include "setup/systems_editor.h"

#include <vector>

#include "cp437/colours.h"
#include "records/list_switches.h"
#include "records/systems_file.h"
#include "frame/frame.h"
#include "setup/file_errors.h"
#include "setup/record_io.h"
#include "setup/toolkit/editors.h"
#include "setup/toolkit/form.h"
#include "setup/toolkit/window.h"

namespace vs::setup {

using records::FreqSystem;
using toolkit::Box;
using toolkit::Screen;
using toolkit::Ui;

namespace {

constexpr Box kListBox{35, 4, 58, 20};
constexpr Box kFormBox{10, 8, 65, 19};
// Same order as kFrequencyNames, so one index picks both the bit and its label.
constexpr std::uint16_t kFrequencies[3] = {records::kSysWeekly, records::kSysBiWeekly, records::kSysMonthly};
constexpr const char* kFrequencyNames[3] = {"Weekly   ", "Bi-Weekly", "Monthly  "};
constexpr std::uint16_t kFrequencyBits = records::kSysWeekly | records::kSysBiWeekly | records::kSysMonthly;

// A slot without an address shows as unused, numbered from 1; for example, slot 0 shows "NOT USED
// 1".
std::string ListLine(const FreqSystem& system, int slot) {
  if (!system.SystemAddress.empty()) return system.SystemAddress;
  return "NOT USED " + std::to_string(slot + 1);
}

// Returns the first frequency bit found, in the order weekly, bi-weekly, monthly; with none set it
// returns 0, which is weekly.
int FrequencyIndex(std::uint16_t flags) {
  for (int i = 0; i < 3; ++i)
    if (flags & kFrequencies[i]) return i;
  return 0;
}

void DrawWindowOf(Screen& screen, const Box& box, const char* title) {
  toolkit::DrawWindow(screen, toolkit::FrameStyle::kDouble, box, true, toolkit::kActiveFrameFg, cp437::kBlack, title);
}

// For weekly systems, Enter toggles the current day and the picker stays open until Escape. For
// other frequencies, Enter replaces all day bits with the chosen day and closes. The cursor is
// saved first so the day text can be rewritten where the form left it.
void DayPicker(Ui& ui, std::uint16_t& flags) {
  Screen& screen = ui.screen();
  const int at_col = screen.cursor_col(), at_row = screen.cursor_row();
  const toolkit::SavedArea saved = screen.Save(Box{8, 5, 79, 20});
  toolkit::ShowInactive(screen, kFormBox);
  DrawWindowOf(screen, Box{56, 8, 71, 16}, "Days");
  static constexpr const char* kNames[7] = {"Sunday   ", "Monday   ", "Tuesday  ", "Wednesday",
                                            "Thursday ", "Friday   ", "Saturday "};
  const bool weekly = (flags & records::kSysWeekly) != 0;
  toolkit::StatusBar(screen, weekly ? "X flag mean YES, - flag means NO" : "[ENTER] to select    [ESC] to abort");
  auto draw = [&](int day, bool current) {
    screen.WriteAt(58, 9 + day, kNames[day], current ? toolkit::kHighlight : 0x07);
    if (weekly)
      screen.WriteAt(68, 9 + day, (flags & records::SystemDayBit(day)) ? "X" : "-",
                     cp437::Attr(cp437::kBrightCyan, cp437::kBlack));
  };
  for (int day = 0; day < 7; ++day) draw(day, day == 0);
  int current = 0;
  for (;;) {
    const toolkit::Key key = ui.ReadKey();
    if (toolkit::IsEscape(key)) break;
    draw(current, false);
    // Up wraps: from Sunday (0), (0 + 6) % 7 gives 6, Saturday.
    if (toolkit::IsExt(key, toolkit::keys::kUp))
      current = (current + 6) % 7;
    else if (toolkit::IsExt(key, toolkit::keys::kDown))
      current = (current + 1) % 7;
    else if (toolkit::IsPlain(key, toolkit::keys::kEnter)) {
      if (weekly) {
        flags = static_cast<std::uint16_t>(flags ^ records::SystemDayBit(current));
      } else {
        flags = static_cast<std::uint16_t>((flags & ~records::kSysDayBits) | records::SystemDayBit(current));
        break;
      }
    }
    draw(current, true);
  }
  screen.Restore(saved);
  // Written after Restore, since Restore puts back the day text as it was before the picker
  // opened.
  screen.WriteAt(at_col, at_row, DayDisplay(flags), toolkit::kValueAttr);
}

// Escape leaves flags as they were, while Enter clears all three frequency bits and sets the
// chosen one. Up from weekly gives (0 + 2) % 3 = 2, monthly.
void FrequencyPicker(Ui& ui, std::uint16_t& flags) {
  Screen& screen = ui.screen();
  const toolkit::SavedArea saved = screen.Save(Box{8, 5, 79, 20});
  toolkit::ShowInactive(screen, kFormBox);
  DrawWindowOf(screen, Box{56, 9, 71, 13}, "Frequency");
  toolkit::StatusBar(screen, "[ENTER] - Select     [ESC] Abort");
  int current = FrequencyIndex(flags);
  for (int i = 0; i < 3; ++i) screen.WriteAt(58, 10 + i, kFrequencyNames[i], i == current ? toolkit::kHighlight : 0x07);
  for (;;) {
    const toolkit::Key key = ui.ReadKey();
    if (toolkit::IsEscape(key)) break;
    if (toolkit::IsPlain(key, toolkit::keys::kEnter)) {
      flags = static_cast<std::uint16_t>((flags & ~kFrequencyBits) | kFrequencies[current]);
      break;
    }
    screen.WriteAt(58, 10 + current, kFrequencyNames[current], 0x07);
    if (toolkit::IsExt(key, toolkit::keys::kUp))
      current = (current + 2) % 3;
    else if (toolkit::IsExt(key, toolkit::keys::kDown))
      current = (current + 1) % 3;
    screen.WriteAt(58, 10 + current, kFrequencyNames[current], toolkit::kHighlight);
  }
  screen.Restore(saved);
}

}  // namespace

// One letter per day from Sunday, '-' where the day bit is clear; for example, Monday and Friday
// give "-M---F-".
std::string DayDisplay(std::uint16_t flags) {
  static constexpr char kLetters[] = "SMTWTFS";
  std::string text;
  for (int day = 0; day < 7; ++day) text += (flags & records::SystemDayBit(day)) ? kLetters[day] : '-';
  return text;
}

// Only bi-weekly and monthly are trimmed, keeping the earliest set day. Example: bi-weekly with
// Monday and Wednesday keeps only Monday. Weekly flags, or flags with no day set, are returned
// unchanged.
std::uint16_t KeepEarliestDay(std::uint16_t flags) {
  if (!(flags & (records::kSysBiWeekly | records::kSysMonthly))) return flags;
  for (int day = 0; day < 7; ++day)
    if (flags & records::SystemDayBit(day))
      return static_cast<std::uint16_t>((flags & ~records::kSysDayBits) | records::SystemDayBit(day));
  return flags;
}

// Fields hold pointers into r and switches and change them directly, which works because RunForm
// finishes before this function returns. A record without any frequency bit starts as weekly.
void EditSystemRecord(Ui& ui, FreqSystem& r, std::string& switches) {
  Screen& screen = ui.screen();
  DrawWindowOf(screen, kFormBox, "FREQ Systems Setup");
  if (!(r.SystemFlags & kFrequencyBits)) r.SystemFlags |= records::kSysWeekly;
  constexpr int kCol = 24;
  auto show = [&screen](int row, const std::string& text) { screen.WriteAt(kCol, row, text, toolkit::kValueAttr); };
  auto text_field = [&](int row, const char* label, std::string& field, int width, const char* help) {
    toolkit::FormField f;
    f.row = row;
    f.label = label;
    f.help = help;
    f.value_col = kCol;
    std::string* p = &field;
    // Pads to the field width so that shorter text overwrites the old value completely.
    f.draw_value = [=](Screen&) { show(row, frame::Format("%-*s", width, p->c_str())); };
    f.edit = [=](Ui& u) { toolkit::EditText(u, *p, width); };
    return f;
  };
  std::uint16_t* flags = &r.SystemFlags;
  auto draw_hold_crash = [=](Screen&) {
    show(12, (*flags & records::kSysHold) ? "Y" : "N");
    show(13, (*flags & records::kSysCrash) ? "Y" : "N");
  };
  // Hold and crash exclude each other: turning one on clears the other. Both rows are redrawn
  // because either may have changed.
  auto toggle = [=](int row, const char* label, std::uint16_t bit, std::uint16_t other, const char* help) {
    toolkit::FormField f;
    f.row = row;
    f.label = label;
    f.help = help;
    f.value_col = kCol;
    f.draw_value = [=](Screen&) { show(row, (*flags & bit) ? "Y" : "N"); };
    f.edit = [=](Ui& u) {
      *flags = static_cast<std::uint16_t>(*flags ^ bit);
      if (*flags & bit) *flags = static_cast<std::uint16_t>(*flags & ~other);
      draw_hold_crash(u.screen());
    };
    return f;
  };
  toolkit::Form form;
  form.label_col = 12;
  std::int32_t* security = &r.MinSecurity;
  toolkit::FormField security_field;
  security_field.row = 15;
  security_field.label = "Security   ";
  security_field.help = "Security Level required for File Request for this system";
  security_field.value_col = kCol;
  security_field.draw_value = [=](Screen&) { show(15, frame::Format("%-5ld", static_cast<long>(*security))); };
  security_field.edit = [=](Ui& u) { toolkit::EditNumber32(u, *security, 5); };
  toolkit::FormField days;
  days.row = 16;
  days.label = "Freq Days  ";
  days.help = "On Which days should the File Requests for master list be sent";
  days.value_col = kCol;
  days.draw_value = [=](Screen&) { show(16, DayDisplay(*flags)); };
  days.edit = [=](Ui& u) { DayPicker(u, *flags); };
  toolkit::FormField frequency;
  frequency.row = 17;
  frequency.label = "Freq Freqcy";
  frequency.help = "How often would you like to request the master list";
  frequency.value_col = kCol;
  frequency.draw_value = [=](Screen&) { show(17, kFrequencyNames[FrequencyIndex(*flags)]); };
  // After a new frequency, days are cut down to one for non-weekly systems, and both the frequency
  // row and the day row are redrawn.
  frequency.edit = [=](Ui& u) {
    FrequencyPicker(u, *flags);
    *flags = KeepEarliestDay(*flags);
    show(17, kFrequencyNames[FrequencyIndex(*flags)]);
    show(16, DayDisplay(*flags));
  };
  form.fields = {
      text_field(9, "System Name", r.SystemName, 40, "The Name of the system to FREQ from"),
      text_field(10, "Net Address", r.SystemAddress, 18, "FidoNet style Netmail address (x:xxxx/xxxx)"),
      text_field(11, "List File  ", r.ListName, 8, "Name of this system's FREQable file database (no file extension)"),
      toggle(12, "Hold Mail  ", records::kSysHold, records::kSysCrash,
             "Should the FREQ mail be tagged as HOLD? [Y]es/[N]o"),
      toggle(13, "Crash Mail ", records::kSysCrash, records::kSysHold,
             "Should the FREQ mail be tagged as CRASH? [Y]es/[N]o"),
      text_field(14, "All FList  ", r.AllFilesName, 12,
                 "FileName to use when generate FREQ for the system's ALL FILE LIST [Blank=NO]"),
      security_field,
      days,
      frequency,
      text_field(18, "Switches   ", switches, 40,
                 "CONVERT switches for arrived lists (/C# /L# /K# /F# /B# /12 /Dc MEMBER=name)"),
  };
  toolkit::RunForm(ui, form);
}

void RunSystemsEditor(Ui& ui, const std::string& door_dir) {
  Screen& screen = ui.screen();
  const std::string path = door_dir + std::string(records::kSystemsFileName);
  // Padding first makes sure the file has at least kSystemSlots records. A shorter read afterwards
  // is reported as a read fault, and extra records are trimmed by the resize.
  int rc = records::PadSystemSlots(path);
  std::vector<FreqSystem> systems;
  if (rc == platform::kDosOk) {
    const records::SystemsRead read = records::ReadSystems(path);
    rc = read.error;
    systems = read.systems;
  }
  if (rc != platform::kDosOk || systems.size() < records::kSystemSlots) {
    ReportFileError(ui, "Cannot open or create", path,
                    DescribeError(path, rc == platform::kDosOk ? platform::kDosReadFault : rc));
    return;
  }
  systems.resize(records::kSystemSlots);
  std::vector<std::string> lines;
  for (int slot = 0; slot < records::kSystemSlots; ++slot) lines.push_back(ListLine(systems[slot], slot));

  DrawWindowOf(screen, kListBox, "FREQ Systems");
  toolkit::ListView list(records::kSystemSlots);
  // Rows past the end of the list are blanked, and the current slot gets the highlighted
  // attribute.
  auto draw_page = [&] {
    for (int line = 0; line < list.page(); ++line) {
      const int slot = list.first() + line;
      const std::string text = slot < list.count() ? frame::Format("%-20s", lines[slot].c_str()) : std::string(20, ' ');
      screen.WriteAt(37, 5 + line, text, slot == list.current() ? 0x1E : 0x0E);
    }
  };
  for (;;) {
    draw_page();
    const toolkit::Key key = ui.ReadKey();
    if (toolkit::IsEscape(key)) return;
    // Keys that move the selection are used up here; any other key falls through to the actions
    // below.
    if (list.HandleKey(key)) continue;
    const int slot = list.current();
    FreqSystem record;
    if (toolkit::IsPlain(key, toolkit::keys::kEnter)) {
      rc = ReadRecord(path, slot, record);
      if (rc == platform::kDosOk) {
        const toolkit::SavedArea saved = screen.Save(Box{});
        toolkit::ShowInactive(screen, kListBox);
        // The old list name and switches are kept so that the switches file is only rewritten when
        // one of them changes.
        const std::string old_list = record.ListName;
        const std::string old_switches = records::FormatListSwitches(
            records::LoadListSwitches(records::ListSwitchesPath(door_dir, record.ListName)));
        std::string switches = old_switches;
        EditSystemRecord(ui, record, switches);
        // The record is written back however the form was left, because EditSystemRecord returns
        // nothing to test.
        rc = WriteRecord(path, slot, record);
        screen.Restore(saved);
        // Reread so that the list line and the switches path use what the file now holds.
        if (rc == platform::kDosOk) rc = ReadRecord(path, slot, record);
        if (rc == platform::kDosOk && !record.ListName.empty() &&
            (switches != old_switches || record.ListName != old_list)) {
          // Switches are saved under the current list name; when the name changes, the file for
          // the old name is left as it is.
          const std::string switches_path = records::ListSwitchesPath(door_dir, record.ListName);
          std::string error;
          if (!records::SaveListSwitches(switches_path, records::ParseListSwitches(switches), &error))
            ReportFileError(ui, "Cannot update", switches_path, error);
        }
      }
    } else if (toolkit::IsExt(key, toolkit::keys::kDel)) {
      // Only the address and the name are blanked, so the other fields stay in the slot while the
      // list shows it as NOT USED.
      rc = ReadRecord(path, slot, record);
      if (rc == platform::kDosOk) {
        record.SystemAddress.clear();
        record.SystemName.clear();
        rc = WriteRecord(path, slot, record);
      }
    } else {
      continue;
    }
    // On failure the cached line is left unchanged.
    if (rc != platform::kDosOk) {
      ReportFileError(ui, "Cannot update", path, DescribeError(path, rc));
      continue;
    }
    lines[slot] = ListLine(record, slot);
  }
}

}  // namespace vs::setup
