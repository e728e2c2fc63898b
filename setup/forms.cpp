/*
 * Builds the full-screen forms that edit the setup record in place: paths, site, system options,
 * colours and paging hours. Each Run*Form draws its window and builds a toolkit::Form, then hands
 * it to RunForm. Each field holds a drawing closure and an editing closure that point straight
 * into the record, so it changes as fields are edited and must outlive the form. Typed paths go
 * through DosFormOfTypedPath and NormalizePath, which door_layout also uses.
 */
#include "setup/forms.h"

#include "cp437/colours.h"
#include "platform/ascii_text.h"
#include "platform/dos_path.h"
#include "frame/frame.h"
#include "setup/create_jam_base.h"
#include "setup/toolkit/dialogs.h"
#include "setup/toolkit/editors.h"
#include "setup/toolkit/form.h"
#include "setup/toolkit/window.h"

namespace vs::setup {

using records::SetupRecord;
using toolkit::Box;
using toolkit::FormField;
using toolkit::Screen;
using toolkit::Ui;

namespace {

constexpr std::uint8_t kValue = toolkit::kValueAttr;

// Left justification pads short text with blanks to width, so a shorter new value covers the old
// one on screen. Longer text is not cut.
std::string Padded(const std::string& text, int width) { return frame::Format("%-*s", width, text.c_str()); }
std::string Num(long value, int width) { return frame::Format("%-*ld", width, value); }

void DrawFormWindow(Screen& screen, const Box& box, const char* title) {
  toolkit::DrawWindow(screen, toolkit::FrameStyle::kDouble, box, true, toolkit::kActiveFrameFg, cp437::kBlack, title);
}

// A field whose value is a text shown at (col, row).
FormField TextField(int row, std::string label, std::string help, int col, std::function<std::string()> shown,
                    std::function<void(Ui&)> edit) {
  FormField f;
  f.row = row;
  f.label = std::move(label);
  f.help = std::move(help);
  f.value_col = col;
  // col, row and the shown callback are copied into the closure, so it stays valid after TextField
  // returns.
  f.draw_value = [shown, col, row](Screen& s) { s.WriteAt(col, row, shown(), kValue); };
  f.edit = std::move(edit);
  return f;
}

}  // namespace

std::string DosFormOfTypedPath(const std::string& typed, const std::string& old_value, std::string* refusal) {
  // Only text starting with '/' is a host path; DOS text and anything else come back unchanged.
  if (typed.empty() || typed[0] != '/') return typed;
  const std::string dos = platform::DosFormOfHostPath(typed);
  if (!dos.empty()) return dos;
  *refusal = typed + " is outside every drive of VOSTRAND_DRIVES; map its drive there first";
  // On refusal the old value comes back, so a host path outside the map does not blank the field.
  return old_value;
}

// For example "c:\vostrand" becomes "C:\VOSTRAND\", and with names_file "c:\msg\base\" becomes
// "C:\MSG\BASE".
std::string NormalizePath(std::string value, bool names_file) {
  value = platform::UpperAscii(value);
  const auto separator = [&value] { return !value.empty() && (value.back() == '\\' || value.back() == '/'); };
  // A directory gets a backslash unless it already ends in either separator. For a file name the
  // pop below undoes that, so exactly one trailing separator goes.
  if (!value.empty() && !separator()) value += '\\';
  if (names_file && separator()) value.pop_back();
  return value;
}

void RunPathsForm(Ui& ui, SetupRecord& s) {
  const Box box{5, 7, 76, 22};
  DrawFormWindow(ui.screen(), box, "System Paths");
  // RemoteAccess outranks ProBoard, and others holds only when neither is set and Others is. Only
  // then does the shared row hold a list file, stored without a trailing backslash.
  const bool others = (s.BbsType & records::kBbsRemoteAccess) == 0 && (s.BbsType & records::kBbsProBoard) == 0 &&
                      (s.BbsType & records::kBbsOthers) != 0;
  const bool remote_access = (s.BbsType & records::kBbsRemoteAccess) != 0;
  const bool pro_board = !remote_access && (s.BbsType & records::kBbsProBoard) != 0;
  // The one field means a different thing per BBS; the label says which.
  const char* local_label = remote_access ? "RA FDB   " : pro_board ? "PB System" : "Dir List ";
  const char* local_help = remote_access ? "Path to RA's File Database (checked for files already here)"
                           : pro_board   ? "Path to Proboard's system directory (FILECFG.PRO)"
                                         : "Full Name & Path of the file listing the directories with FILES.BBS";
  struct PathRow {
    const char* label;
    std::string* field;
    std::string help;
    bool names_file;
  };
  // Rows are laid out from row 8 down in this order. JAM, LogFile and Semaphore always name a
  // file; the shared row does so only for Others.
  const PathRow rows[] = {
      {"Hudson   ", &s.HudsonPath, "Path to Hudson/EzyCom type message base files", false},
      {"JAM      ", &s.JamBaseName, "Full Path and Name (w/o Extension) of JAM/Squish message base file", true},
      {"NetMail  ", &s.NetmailDir, "Path where the Outgoing Fidonet style netmail (*.MSG) is stored", false},
      {"Door     ", &s.DoorDir, "Door Directory, (Where Vostrand and its files are located", false},
      {"Swapping ", &s.SwapDir, "Directory where swapping files should be placed (default: Current)", false},
      {"LogFile  ", &s.LogFileName, "[Path]Filename to record run time info. (% <-> node # \xB3i.e. Vostr%.LOG)", true},
      {"Inbound  ", &s.InboundDir, "Path where Incoming files are stored", false},
      {"Sec. Inb ", &s.SecureInboundDir, "Path where Incoming files are stored of a secured session", false},
      {"FREQ File", &s.ReceivedDir, "Path where received FREQ files will be moved to", false},
      {"Semaphore", &s.RescanSemaphore, "Path and Name of semaphore to be created to have mailer rescan NetMail base",
       true},
      {local_label, &s.FileAreaPath, local_help, others},
      {"RA Sema  ", &s.RaSemaphoreDir, "Path to the RA Semaphore directory, must match RA setup", false},
      {"Outbound ", &s.OutboundDir, "BinkleyTerm-style outbound of binkd (empty = write *.MSG netmail)", false},
      {"Lists    ", &s.ReceivedListsDir, "Where arrived master file lists are kept (empty = LISTS in Door dir)", false},
  };
  toolkit::Form form;
  form.label_col = 7;
  int row = 8;
  for (const PathRow& r : rows) {
    std::string* field = r.field;
    const bool names_file = r.names_file;
    // Only the JAM row offers to create a base; it is recognised by the field's address, not its
    // label.
    const bool jam = field == &s.JamBaseName;
    form.fields.push_back(TextField(
        row++, r.label, r.help, 17, [field] { return Padded(*field, 40); },
        [field, names_file, jam, &s, box](Ui& u) {
          // The cursor position is saved before editing so the value can be redrawn there after
          // message boxes and the create dialog.
          const int col = u.screen().cursor_col(), at = u.screen().cursor_row();
          std::string value = *field;
          const bool entered = toolkit::EditText(u, value, 40);
          // The edited text is not stored directly. A refused host path keeps the old value, and
          // the result is normalized whatever EditText returned.
          std::string refusal;
          *field = NormalizePath(DosFormOfTypedPath(value, *field, &refusal), names_file);
          if (!refusal.empty()) toolkit::ShowMessage(u, "Path", {refusal});
          // Creation is offered only when EditText reports the value entered and the record's base
          // type is JAM. The form's box is handed to AskYesNo.
          if (jam && entered && s.MessageBaseType == records::kBaseJam &&
              toolkit::AskYesNo(u, "Create JAM base?", &box)) {
            const auto failures = CreateJamBase(u, *field);
            if (!failures.empty()) toolkit::ShowMessage(u, "JAM base", failures);
          }
          // Padded to 40 so a shorter value wipes out the old text.
          u.screen().WriteAt(col, at, Padded(*field, 40), kValue);
        }));
  }
  toolkit::RunForm(ui, form);
}

void RunSiteForm(Ui& ui, SetupRecord& s) {
  DrawFormWindow(ui.screen(), Box{12, 9, 68, 16}, "System Infos");
  struct SiteRow {
    const char* label;
    std::string* field;
    int width;
    const char* help;
  };
  const SiteRow rows[] = {
      {"System Name", &s.SystemName, 40, "BBS Name (Name of Your Site)"},
      {"Sysop Name ", &s.SysopName, 40, "System Operator's Name (First MI Last)"},
      {"Phone #    ", &s.Phone, 25, "Telephone Number of Your BBS"},
      {"Net Address", &s.SiteAddress, 19, "Network Address of Your BBS, (i.e. FidoNet x:xxxx/xxxx.x)"},
  };
  toolkit::Form form;
  form.label_col = 14;
  int row = 11;
  for (const SiteRow& r : rows) {
    std::string* field = r.field;
    const int width = r.width;
    // The edit width equals the shown width, so a value never grows past its padding.
    form.fields.push_back(TextField(
        row++, r.label, r.help, 27, [field, width] { return Padded(*field, width); },
        [field, width](Ui& u) { toolkit::EditText(u, *field, width); }));
  }
  toolkit::RunForm(ui, form);
}

namespace {

std::string MessageTypeName(std::uint16_t type) {
  switch (type) {
    case records::kBaseJam: return "JAM Message Base    ";
    case records::kBaseSquish: return "Squish (*.MSG) base";
    case records::kBaseEzycom: return "EzyCom Message base";
    // Any unknown type shows as Hudson, and NextMessageType also sends unknown values to Hudson.
    default: return "Hudson Message Base ";
  }
}

// One step per edit: Hudson, JAM, Squish, EzyCom, then Hudson again.
std::uint16_t NextMessageType(std::uint16_t type) {
  switch (type) {
    case records::kBaseHudson: return records::kBaseJam;
    case records::kBaseJam: return records::kBaseSquish;
    case records::kBaseSquish: return records::kBaseEzycom;
    default: return records::kBaseHudson;
  }
}

std::string BbsTypeName(std::uint16_t type) {
  if (type & records::kBbsRemoteAccess) return "RemoteAccess";
  if (type & records::kBbsProBoard) return "ProBoard    ";
  return "Others      ";
}

// RA, then ProBoard, then Others, then RA. A value with none of the three bits comes back
// unchanged, so editing it does nothing.
std::uint16_t NextBbsType(std::uint16_t type) {
  if (type & records::kBbsRemoteAccess) return records::kBbsProBoard;
  if (type & records::kBbsProBoard) return records::kBbsOthers;
  if (type & records::kBbsOthers) return records::kBbsRemoteAccess;
  return type;
}

}  // namespace

void RunSystemForm(Ui& ui, SetupRecord& s) {
  DrawFormWindow(ui.screen(), Box{15, 4, 67, 20}, "System Setup");
  toolkit::Form form;
  form.label_col = 17;
  constexpr int kCol = 34;
  // Writes at the cursor, not at a fixed column, so the cursor must be at the field's value when
  // an edit runs.
  auto redraw = [](Ui& u, const std::string& text) {
    u.screen().WriteAt(u.screen().cursor_col(), u.screen().cursor_row(), text, kValue);
  };
  auto number16 = [&](int row, const char* label, std::int16_t& field, int width, const char* help) {
    std::int16_t* p = &field;
    return TextField(
        row, label, help, kCol, [p, width] { return Num(*p, width); },
        [p, width](Ui& u) { toolkit::EditNumber16(u, *p, width); });
  };
  auto number32 = [&](int row, const char* label, std::int32_t& field, int width, const char* help) {
    std::int32_t* p = &field;
    return TextField(
        row, label, help, kCol, [p, width] { return Num(*p, width); },
        [p, width](Ui& u) { toolkit::EditNumber32(u, *p, width); });
  };
  // The option bits mean "no" (kNoLogoff, kNoPaging, kNoFossil, kNoProtect), so a clear bit shows
  // Y and a set one N. Each edit flips the bit with XOR.
  auto toggle = [&](int row, const char* label, std::uint16_t bit, const char* help) {
    std::uint16_t* flags = &s.OptionFlags;
    return TextField(
        row, label, help, kCol, [flags, bit] { return std::string((*flags & bit) ? "N" : "Y"); },
        [flags, bit, redraw](Ui& u) {
          *flags = static_cast<std::uint16_t>(*flags ^ bit);
          redraw(u, (*flags & bit) ? "N" : "Y");
        });
  };
  // Pointers into s are captured, so the closures change the record itself.
  std::uint16_t* base = &s.MessageBaseType;
  std::uint16_t* bbs = &s.BbsType;
  std::string* bps = &s.LockedBps;
  form.fields = {
      TextField(
          5, "Message Type   ", "Type of Message base to use (Hudson/JAM/Squish/EzyCom)", kCol,
          [base] { return MessageTypeName(*base); },
          [base, redraw](Ui& u) {
            *base = NextMessageType(*base);
            redraw(u, MessageTypeName(*base));
          }),
      TextField(
          6, "System Type    ", "Type of BBS system Running (RA/ProBoard/Others)", kCol,
          [bbs] { return BbsTypeName(*bbs); },
          [bbs, redraw](Ui& u) {
            *bbs = NextBbsType(*bbs);
            redraw(u, BbsTypeName(*bbs));
          }),
      number16(7, "Maximum FREQs  ", s.MaxFreqsPerDay, 3, "Default Maximum FREQs allowed per user per day"),
      number16(8, "Message Area # ", s.MessageArea, 4, "Message Area/Conference number (HUDSON/EzyCom)"),
      number16(9, "File Area #    ", s.FileArea, 4, "File Area/Conference/FDB Number"),
      toggle(10, "Allow Logoff   ", records::kNoLogoff, "Allow User to logoff from the door? ([Y]es/[N]o)"),
      toggle(11, "Allow Paging   ", records::kNoPaging, "Allow User to page SYSOP while in the door ([Y]es/[N]o)"),
      number32(12, "Co-Sysop Access", s.CoSysopSecurity, 5,
               "User has Sysop Access with this security level or above (i.e 100)"),
      toggle(13, "Use Fossil     ", records::kNoFossil, "Should Vostrand use Fossil Driver? ([Y]es/[N]o)"),
      TextField(
          14, "Locked BPS     ", "What BPS is the Modem's port locked at? (Blank = Not Locked)", kCol,
          [bps] { return Padded(*bps, 7); },
          [bps, redraw](Ui& u) {
            const int col = u.screen().cursor_col();
            // EditDigits moves the cursor, so it is put back at the start column before the
            // redraw. The padding to 7 also blanks the column just past the six digits.
            toolkit::EditDigits(u, *bps, 6);
            u.screen().GotoXY(col, u.screen().cursor_row());
            redraw(u, Padded(*bps, 7));
          }),
      number16(15, "Time In Door   ", s.MaxDoorTime, 4, "Maximum Time a user is allowed in the door (0=Not Limit)"),
      number16(16, "Inactivity Time", s.InactivityTimeout, 4, "What is the Inactivity timeout in seconds"),
      number16(17, "Day old of FREQ", s.KeepDays, 2,
               "Days to keep unreceived FREQs before deleting them (Default = 2 days)"),
      number32(18, "Cost of Request", s.CostPer100K, 3,
               "Default Number of Credits required to file request 100KB of Files"),
      toggle(19, "Protect FREQs  ", records::kNoProtect,
             "Should the system protect the FREQs if credit is an option? ([Y]es/[N]o)"),
  };
  toolkit::RunForm(ui, form);
}

void RunColourForm(Ui& ui, SetupRecord& s) {
  const Box box{5, 6, 57, 11};
  DrawFormWindow(ui.screen(), box, "Color Setup");
  // Each row's closures copy row, both colour pointers and box.
  auto field = [&box](int row, const char* label, std::int16_t* fg, std::int16_t* bg, const char* help) {
    FormField f;
    f.row = row;
    f.label = label;
    f.help = help;
    f.value_col = 20;
    // Foreground is masked to 0-15 and background to 0-7, so an out-of-range stored value still
    // gives a valid attribute. The sample text previews the pair.
    f.draw_value = [=](Screen& screen) {
      screen.WriteAt(20, row, "Example Color Text", cp437::Attr(*fg & 0x0F, *bg & 0x07));
    };
    f.edit = [=](Ui& u) {
      int f_colour = *fg, b_colour = *bg;
      // A cancelled pick leaves both colours as they were, and the sample is redrawn either way.
      if (toolkit::PickColour(u, f_colour, b_colour, &box)) {
        *fg = static_cast<std::int16_t>(f_colour);
        *bg = static_cast<std::int16_t>(b_colour);
      }
      u.screen().WriteAt(20, row, "Example Color Text", cp437::Attr(*fg & 0x0F, *bg & 0x07));
    };
    return f;
  };
  toolkit::Form form;
  form.label_col = 8;
  form.fields = {
      field(8, "Chat User  ", &s.ChatUserFg, &s.ChatUserBg, "Color to use for the user during chatting"),
      field(9, "Char Sysop ", &s.ChatSysopFg, &s.ChatSysopBg, "Color to use for the sysop during the chatting")};
  toolkit::RunForm(ui, form);
}

void RunPagingForm(Ui& ui, SetupRecord& s) {
  DrawFormWindow(ui.screen(), Box{25, 4, 55, 18}, "Paging Info");
  ui.screen().WriteAt(42, 8, "Start   End", cp437::Attr(cp437::kBrightWhite, cp437::kBlack));
  toolkit::Form form;
  form.label_col = 27;
  std::int16_t* duration = &s.PageDuration;
  form.fields.push_back(TextField(
      6, "Page Duration", "Number of Beeps should be composed when paging sysop?", 42,
      [duration] { return Num(*duration, 4); }, [duration](Ui& u) { toolkit::EditNumber16(u, *duration, 4); }));
  static constexpr const char* kDays[records::kWeekDays] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                            "Thursday", "Friday", "Saturday"};
  for (int day = 0; day < records::kWeekDays; ++day) {
    std::string* start = &s.PagingStart[day];
    std::string* end = &s.PagingEnd[day];
    // Days take rows 10 to 16 under the Start/End heading on row 8, with start at column 42 and
    // end at column 49.
    const int row = 10 + day;
    FormField f;
    f.row = row;
    f.label = Padded(kDays[day], 13);
    f.help = std::string("Paging Start & End Time for ") + kDays[day] + " (24 hours format, Start=End to disable)";
    f.value_col = 42;
    f.draw_value = [=](Screen& screen) {
      screen.WriteAt(42, row, *start, kValue);
      screen.WriteAt(49, row, *end, kValue);
    };
    // One edit goes through both times in turn, start then end, moving the cursor to each.
    f.edit = [=](Ui& u) {
      u.screen().GotoXY(42, row);
      toolkit::EditTime(u, *start);
      u.screen().GotoXY(49, row);
      toolkit::EditTime(u, *end);
    };
    form.fields.push_back(std::move(f));
  }
  toolkit::RunForm(ui, form);
}

}  // namespace vs::setup
