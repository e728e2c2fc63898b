/*
 * Drives a real terminal through ncursesw for the setup screens. Start checks that stdin and
 * stdout are terminals, installs signal and exit handlers that call endwin, teaches curses extra
 * key sequences, and builds the per-byte glyph table and the colour pairs. ReadKey draws the
 * Screen model cell by cell with Show, then waits in Decode, which turns curses keys and wide
 * characters into the program's Key codes. When the terminal is smaller than the drawn area, only
 * q, Esc or Ctrl-C get past the message, and input then counts as ended. g_curses_active is shared
 * by Start, Close, Suspend and Resume with the handlers, so a handler calls endwin only while
 * curses owns the screen.
 */
#include "setup/toolkit/curses_terminal.h"

#ifndef NCURSES_WIDECHAR
// Selects the wide-character curses API (get_wch, cchar_t, setcchar, mvadd_wch) used below; a
// build that already defines the macro keeps its own value.
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "cp437/colours.h"
#include "cp437/cp437.h"

namespace vs::toolkit {
namespace {

// Set by Start and Resume, cleared whenever the terminal is given back; volatile sig_atomic_t
// because the signal handler reads and writes it.
volatile std::sig_atomic_t g_curses_active = 0;

// In raw mode Ctrl-C is a key, not a signal; only the too-small message
// takes it.
constexpr int kCtrlC = 3;

// Gives the terminal back, then resets the handler to SIG_DFL and raises the signal again, so the
// process ends or stops just as it would have without the handler.
void RestoreOnSignal(int sig) {
  if (g_curses_active) {
    g_curses_active = 0;
    endwin();
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Registered with atexit, so a program that calls exit while curses is active still leaves a
// usable terminal.
void RestoreAtExit() {
  if (g_curses_active) {
    g_curses_active = 0;
    endwin();
  }
}

// DOS colour order to curses colour numbers.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
// SGR colour offsets in the same DOS order: DOS index 1 (blue) becomes ANSI 4, and DOS index 4
// (red) becomes ANSI 1.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Key sequences that terminals send whatever their terminfo entry says:
// PuTTY and tmux send "\e[1~" and "\e[4~" for Home and End under
// TERM=xterm, screen and linux name no Ctrl-cursor keys, and a terminal
// that ignores the keypad mode sends "\e[A" for Up. Each is taught to curses
// unless the entry already binds it.
constexpr int kCodeCtrlLeft = 0x2000, kCodeCtrlRight = 0x2001, kCodeCtrlHome = 0x2002, kCodeCtrlEnd = 0x2003;
// kCodeCtrlLeft to kCodeCtrlEnd are the program's own key codes, which Decode maps to the Ctrl
// cursor keys.
struct KnownSequence {
  const char* sequence;
  int code;
};
const KnownSequence kKnownSequences[] = {
    {"\x1b[A", KEY_UP},         {"\x1bOA", KEY_UP},
    {"\x1b[B", KEY_DOWN},       {"\x1bOB", KEY_DOWN},
    {"\x1b[D", KEY_LEFT},       {"\x1bOD", KEY_LEFT},
    {"\x1b[C", KEY_RIGHT},      {"\x1bOC", KEY_RIGHT},
    {"\x1b[1~", KEY_HOME},      {"\x1b[7~", KEY_HOME},
    {"\x1b[H", KEY_HOME},       {"\x1bOH", KEY_HOME},
    {"\x1b[4~", KEY_END},       {"\x1b[8~", KEY_END},
    {"\x1b[F", KEY_END},        {"\x1bOF", KEY_END},
    {"\x1b[2~", KEY_IC},        {"\x1b[3~", KEY_DC},
    {"\x1b[21~", KEY_F(10)},    {"\x1b[1;5D", kCodeCtrlLeft},
    {"\x1bOd", kCodeCtrlLeft},  {"\x1b[1;5C", kCodeCtrlRight},
    {"\x1bOc", kCodeCtrlRight}, {"\x1b[1;5H", kCodeCtrlHome},
    {"\x1b[7^", kCodeCtrlHome}, {"\x1b[1;5F", kCodeCtrlEnd},
    {"\x1b[8^", kCodeCtrlEnd},
};

// CP437 graphics that a locale without their glyphs (LANG=C, Latin-1)
// cannot show: the terminal's line drawing (ACS letter; double lines drawn
// single), or ASCII where the terminal has none.
struct LineDrawing {
  std::uint8_t cp437;
  // Letter given to NCURSES_ACS; BuildGlyphs uses it only when the terminal really maps it to its
  // alternate character set.
  char acs;
  // Used when the terminal has no such ACS glyph, and by LocaleText after curses has let go.
  char ascii;
};
constexpr LineDrawing kLineDrawing[] = {
    {0xB3, 'x', '|'}, {0xBA, 'x', '|'}, {0xC4, 'q', '-'}, {0xCD, 'q', '='}, {0xDA, 'l', '+'}, {0xC9, 'l', '+'},
    {0xD5, 'l', '+'}, {0xD6, 'l', '+'}, {0xBF, 'k', '+'}, {0xBB, 'k', '+'}, {0xB8, 'k', '+'}, {0xB7, 'k', '+'},
    {0xC0, 'm', '+'}, {0xC8, 'm', '+'}, {0xD4, 'm', '+'}, {0xD3, 'm', '+'}, {0xD9, 'j', '+'}, {0xBC, 'j', '+'},
    {0xBE, 'j', '+'}, {0xBD, 'j', '+'}, {0xC3, 't', '+'}, {0xCC, 't', '+'}, {0xC6, 't', '+'}, {0xC7, 't', '+'},
    {0xB4, 'u', '+'}, {0xB9, 'u', '+'}, {0xB5, 'u', '+'}, {0xB6, 'u', '+'}, {0xC2, 'w', '+'}, {0xCB, 'w', '+'},
    {0xD1, 'w', '+'}, {0xD2, 'w', '+'}, {0xC1, 'v', '+'}, {0xCA, 'v', '+'}, {0xCF, 'v', '+'}, {0xD0, 'v', '+'},
    {0xC5, 'n', '+'}, {0xCE, 'n', '+'}, {0xD8, 'n', '+'}, {0xD7, 'n', '+'}, {0xB0, 'h', '#'}, {0xB1, 'a', ':'},
    {0xB2, 'a', '#'}, {0xDB, '0', '#'}, {0xDC, '0', '#'}, {0xDD, '0', '#'}, {0xDE, '0', '#'}, {0xDF, '0', '#'},
    {0xFE, '`', '*'}, {0xF9, '~', 'o'}, {0xFA, '~', 'o'}, {0x18, '-', '^'}, {0x19, '.', 'v'},
};

// Linear search; null for bytes with no substitute, which then show as '?'.
const LineDrawing* LineDrawingOf(std::uint8_t cp437) {
  for (const LineDrawing& entry : kLineDrawing)
    if (entry.cp437 == cp437) return &entry;
  return nullptr;
}

// The locale's bytes for a character, empty when it has none.
std::string InLocale(char32_t code) {
  // MB_LEN_MAX is the most bytes any locale needs for one character, so wcrtomb cannot write past
  // the buffer.
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(code), &state);
  // wcrtomb returns (size_t)-1 when the locale set in Start cannot encode the character; that case
  // becomes the empty string that callers test for.
  return n == static_cast<std::size_t>(-1) ? std::string() : std::string(bytes, n);
}

// CP437 text for the terminal after curses has let go of it.
std::string LocaleText(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    const char32_t code = cp437::Cp437ToUnicode(byte);
    // ASCII passes through as one byte; anything else takes the locale's encoding, e.g. code point
    // 0x2500 gives three bytes in a UTF-8 locale.
    std::string local = code < 0x80 ? std::string(1, static_cast<char>(code)) : InLocale(code);
    if (local.empty()) {
      const LineDrawing* drawing = LineDrawingOf(byte);
      // Without curses there is no alternate character set, so only the ASCII column of the table
      // can be used here.
      local = drawing ? drawing->ascii : '?';
    }
    out += local;
  }
  return out;
}

}  // namespace

// An intensity bit moves the SGR code to the bright range: fg 14 on bg 1 gives 90+3 and 40+4, so
// "\x1b[0;93;44m".
std::string AnsiColour(std::uint8_t attr) {
  const int fg = cp437::AttrFg(attr), bg = cp437::AttrBg(attr);
  char sgr[32];
  std::snprintf(sgr, sizeof sgr, "\x1b[0;%d;%dm", (fg & 8 ? 90 : 30) + kAnsiColour[fg & 7],
                (bg & 8 ? 100 : 40) + kAnsiColour[bg & 7]);
  return sgr;
}

// With full colours, fg 15 on bg 15 is 1+240+15 = pair 256. Otherwise 1+bg*8+fg reaches 64 only
// for fg 7 on bg 7, and the modulo folds that to pair 0.
short ColourPair(int fg, int bg, bool full_colours) {
  if (full_colours) return static_cast<short>(1 + (bg & 15) * 16 + (fg & 15));
  return static_cast<short>((1 + (bg & 7) * 8 + (fg & 7)) % 64);
}

CursesTerminal::~CursesTerminal() { Close(); }

bool CursesTerminal::Start(std::string* error) {
  // Checked first, so no handler is installed and initscr never runs when input or output is
  // redirected.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    if (error) *error = "standard input and output must be a terminal";
    return false;
  }
  // Wide curses and InLocale both depend on the user's locale, so it must be set before initscr
  // and BuildGlyphs.
  std::setlocale(LC_ALL, "");
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, RestoreOnSignal);
  // Static, so a second Start in the same process does not register RestoreAtExit twice.
  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(RestoreAtExit);
    at_exit_registered = true;
  }
  // Curses waits only 40 ms after Esc for the rest of a sequence, so a lone Esc is reported
  // quickly.
  set_escdelay(40);
  if (!initscr()) {
    if (error) *error = "the terminal type is not known to curses";
    return false;
  }
  active_ = true;
  g_curses_active = 1;
  BuildGlyphs();
  // raw makes Ctrl-C and the other signal keys plain input; nonl keeps Enter as '\r', which Decode
  // accepts as well as '\n'.
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  // key_defined returns 0 when no code is bound to the sequence, so bindings from the terminfo
  // entry win.
  for (const KnownSequence& known : kKnownSequences)
    if (key_defined(known.sequence) == 0) define_key(known.sequence, known.code);
  if (has_colors()) {
    start_color();
    // Sixteen colours need pairs 1-256; the eight-colour scheme needs 64 pairs.
    full_colours_ = COLORS >= 16 && COLOR_PAIRS >= 257;
    colours_ = full_colours_ || COLOR_PAIRS >= 64;
    const int n = full_colours_ ? 16 : 8;
    // Curses colours 8-15 are the bright forms of 0-7, so the intensity bit is added to the mapped
    // base colour.
    auto colour = [](int c) { return static_cast<short>(kCursesColour[c & 7] + (c & 8)); };
    for (int bg = 0; colours_ && bg < n; ++bg)
      for (int fg = 0; fg < n; ++fg) {
        const short pair = ColourPair(fg, bg, full_colours_);
        // Pair 0 cannot be redefined; in eight-colour mode it is where fg 7 on bg 7 lands, which
        // gives the terminal's own colours.
        if (pair != 0) init_pair(pair, colour(fg), colour(bg));
      }
  }
  return true;
}

// Fills the table that Show indexes by cell byte: the Unicode glyph if it is ASCII or the locale
// can encode it, else the line-drawing substitute, else '?'.
void CursesTerminal::BuildGlyphs() {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t code = cp437::Cp437Glyph(static_cast<std::uint8_t>(byte));
    Glyph& glyph = glyphs_[static_cast<std::size_t>(byte)];
    glyph = Glyph{L'?', A_NORMAL};
    if (code < 0x80 || !InLocale(code).empty()) {
      glyph.ch = static_cast<wchar_t>(code);
    } else if (const LineDrawing* drawing = LineDrawingOf(static_cast<std::uint8_t>(byte))) {
      // NCURSES_ACS reads the map that initscr filled, so this must run after initscr; a result
      // without A_ALTCHARSET means the terminal lacks the glyph.
      const chtype acs = NCURSES_ACS(drawing->acs);
      glyph = (acs & A_ALTCHARSET) ? Glyph{static_cast<wchar_t>(acs & A_CHARTEXT), A_ALTCHARSET}
                                   : Glyph{static_cast<wchar_t>(drawing->ascii), A_NORMAL};
    }
  }
}

void CursesTerminal::Close(const std::vector<ColouredText>& farewell) {
  if (active_) {
    // A terminal without an alternate screen (the Linux console) would keep
    // the setup screen: leave it cleared, as the program leaves its screen.
    const char* alternate = tigetstr("smcup");
    // tigetstr returns null for an absent capability and (char*)-1 for one that is not a string;
    // either way there is no alternate screen.
    if (alternate == nullptr || alternate == reinterpret_cast<char*>(-1)) {
      attrset(A_NORMAL);
      erase();
      move(0, 0);
      refresh();
    }
    // Show and ShowTooSmall may have hidden the cursor; the shell gets it back.
    curs_set(1);
    endwin();
    active_ = false;
    g_curses_active = 0;
  }
  // The farewell is written after endwin with plain stdio, so it stays on the normal screen.
  if (farewell.empty()) return;
  std::string out;
  for (const ColouredText& piece : farewell) {
    out += AnsiColour(piece.attr);
    out += LocaleText(piece.cp437);
  }
  out += "\x1b[0m";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

// Only kDrawnRows rows are required; Show draws further rows of the model, up to kRows, where the
// terminal has them.
bool CursesTerminal::Fits() const { return LINES >= kDrawnRows && COLS >= kColumns; }

void CursesTerminal::ShowTooSmall() {
  erase();
  attrset(A_NORMAL);
  char text[120];
  std::snprintf(text, sizeof text, "VSDSetup needs a terminal of at least %dx%d; this one is %dx%d.", kColumns,
                kDrawnRows, COLS, LINES);
  mvaddnstr(0, 0, text, COLS);
  mvaddnstr(1, 0, "Enlarge the window, or press q or Esc to leave without saving.", COLS);
  curs_set(0);
  refresh();
}

// Redraws every cell on each call and leaves it to curses to send only the changes.
bool CursesTerminal::Show(const Screen& screen) {
  if (!Fits()) {
    ShowTooSmall();
    return false;
  }
  const int rows = LINES < kRows ? LINES : kRows;
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= kColumns; ++col) {
      const Cell cell = screen.At(col, row);
      const int fg = cp437::AttrFg(cell.attr), bg = cp437::AttrBg(cell.attr);
      const Glyph& glyph = glyphs_[cell.ch];
      attr_t attrs = static_cast<attr_t>(glyph.attrs) | (cell.blink ? A_BLINK : A_NORMAL);
      short pair = 0;
      if (colours_) {
        pair = ColourPair(fg, bg, full_colours_);
        // Eight-colour terminals have no bright foreground, so bold stands for it; ColourPair
        // masks off background intensity.
        if (!full_colours_ && (fg & 8)) attrs |= A_BOLD;
      } else if (bg != 0) {
        attrs |= A_REVERSE;
      }
      const wchar_t wide[2] = {glyph.ch, 0};
      cchar_t cc;
      setcchar(&cc, wide, attrs, pair, nullptr);
      mvadd_wch(row - 1, col - 1, &cc);
    }
  }
  const bool hidden = screen.cursor_shape() == CursorShape::kHidden;
  curs_set(hidden ? 0 : 1);
  const int crow = screen.cursor_row(), ccol = screen.cursor_col();
  // A cursor outside the drawn area is not moved there and stays after the last written cell.
  if (crow >= 1 && crow <= rows && ccol >= 1 && ccol <= kColumns) move(crow - 1, ccol - 1);
  refresh();
  return true;
}

// Loops until it has a key the program knows; unknown function keys and control characters are
// skipped, not returned.
Key CursesTerminal::Decode() {
  for (;;) {
    wint_t ch = 0;
    const int kind = get_wch(&ch);
    // ERR (for example at the end of input) becomes kClosed, which callers treat as leaving.
    if (kind == ERR) return keys::kClosed;
    if (kind == KEY_CODE_YES) {
      switch (ch) {
        case KEY_UP: return keys::Ext(keys::kUp);
        case KEY_DOWN: return keys::Ext(keys::kDown);
        case KEY_LEFT: return keys::Ext(keys::kLeft);
        case KEY_RIGHT: return keys::Ext(keys::kRight);
        // Some terminfo entries report Home and End as Find, Select or KEY_LL.
        case KEY_HOME:
        case KEY_FIND: return keys::Ext(keys::kHome);
        case KEY_END:
        case KEY_SELECT:
        case KEY_LL: return keys::Ext(keys::kEnd);
        case KEY_IC: return keys::Ext(keys::kIns);
        case KEY_DC: return keys::Ext(keys::kDel);
        case KEY_F(10): return keys::Ext(keys::kF10);
        case KEY_BACKSPACE: return keys::Plain(keys::kBackspace);
        case KEY_ENTER: return keys::Plain(keys::kEnter);
        case KEY_RESIZE: return Key{};  // the caller shows the screen again
        case kCodeCtrlLeft: return keys::Ext(keys::kCtrlLeft);
        case kCodeCtrlRight: return keys::Ext(keys::kCtrlRight);
        case kCodeCtrlHome: return keys::Ext(keys::kCtrlHome);
        case kCodeCtrlEnd: return keys::Ext(keys::kCtrlEnd);
        default: break;
      }
      // Ctrl with cursor keys: xterm's extended key names.
      const char* name = keyname(static_cast<int>(ch));
      if (name) {
        if (std::strcmp(name, "kLFT5") == 0) return keys::Ext(keys::kCtrlLeft);
        if (std::strcmp(name, "kRIT5") == 0) return keys::Ext(keys::kCtrlRight);
        if (std::strcmp(name, "kHOM5") == 0) return keys::Ext(keys::kCtrlHome);
        if (std::strcmp(name, "kEND5") == 0) return keys::Ext(keys::kCtrlEnd);
      }
      continue;
    }
    if (ch == '\r' || ch == '\n') return keys::Plain(keys::kEnter);
    if (ch == 127 || ch == 8) return keys::Plain(keys::kBackspace);
    // The next character is read without waiting: f or F already queued makes Alt-F, and any other
    // character is pushed back for the next call.
    if (ch == 27) {
      // Alt-F arrives as Esc followed by the letter.
      nodelay(stdscr, TRUE);
      wint_t next = 0;
      const int got = get_wch(&next);
      nodelay(stdscr, FALSE);
      if (got == OK && (next == 'f' || next == 'F')) return keys::Ext(keys::kAltF);
      if (got != ERR) unget_wch(static_cast<wchar_t>(next));
      return keys::Plain(keys::kEsc);
    }
    // Returned so that ReadKey can use it on the too-small screen; other characters below 32 are
    // dropped.
    if (ch == kCtrlC) return keys::Plain(kCtrlC);
    if (ch < 32) continue;
    // A character whose CP437 result is below 32 is ignored.
    const int byte = cp437::UnicodeToCp437(static_cast<char32_t>(ch));
    if (byte >= 32) return keys::Plain(byte);
  }
}

// Redraws before each key, so a resize (Decode returns an empty Key) is answered by showing the
// screen again. Once the too-small message has been left, every call returns kClosed at once.
Key CursesTerminal::ReadKey(const Screen& screen) {
  if (!active_ || left_too_small_) return keys::kClosed;
  for (;;) {
    const bool shown = Show(screen);
    const Key key = Decode();
    if (key == keys::kClosed) return key;
    if (!shown) {
      // The way out of a terminal too small to work in; the program then
      // leaves as at the end of input, without saving.
      if (IsPlain(key, 'q') || IsPlain(key, 'Q') || IsPlain(key, keys::kEsc) || IsPlain(key, kCtrlC)) {
        left_too_small_ = true;
        return keys::kClosed;
      }
      continue;
    }
    // Ctrl-C is swallowed in normal use, and a key typed just as the terminal shrank is dropped so
    // the next pass shows the message.
    if (key == Key{} || IsPlain(key, kCtrlC) || !Fits()) continue;
    return key;
  }
}

void CursesTerminal::Pause(const Screen& screen, int ms) {
  if (active_) Show(screen);
  napms(ms);
}

void CursesTerminal::Suspend() {
  if (!active_) return;
  // Saves the curses terminal modes so that Resume can restore them after another program has used
  // the terminal.
  def_prog_mode();
  endwin();
  g_curses_active = 0;
}

void CursesTerminal::Resume() {
  if (!active_) return;
  reset_prog_mode();
  g_curses_active = 1;
  // The next refresh repaints everything, since the screen may have been overwritten in between.
  clearok(curscr, TRUE);
  refresh();
}

}  // namespace vs::toolkit
