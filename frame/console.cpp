/*
 * Turns the programs' CP437 text into CP437, UTF-8 or ASCII for the output. On a terminal it also
 * writes ANSI colour, scroll-window, cursor and clear sequences, and those calls do nothing
 * elsewhere. fresh_line_ records whether the cursor's row holds text, so EndLine and Restore add a
 * line end only when needed. Every write is flushed at once.
 */
#include "frame/console.h"

#include <unistd.h>

#include "cp437/cp437.h"
#include "platform/environment.h"

namespace vs::frame {
namespace {

// ANSI colour index of each DOS colour 0-7.
constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

Console::Console(std::FILE* out, bool terminal, ConsoleText text) : out_(out), terminal_(terminal), text_(text) {}

Console Console::ForStdout() {
  const bool utf8 = platform::LocaleIsUtf8();
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  // A terminal without UTF-8 may well show CP437 (the Linux console's
  // font); cron mail and the journal take only what the locale names.
  ConsoleText text = utf8 ? ConsoleText::kUtf8 : terminal ? ConsoleText::kCp437 : ConsoleText::kAscii;
  return Console(stdout, terminal, text);
}

std::string Console::Translate(std::string_view cp437_text) const {
  std::string out;
  out.reserve(cp437_text.size());
  for (char ch : cp437_text) {
    auto c = static_cast<unsigned char>(ch);
    // Off a terminal carriage returns are dropped, so "\n\r" messages become plain LF lines.
    if (c == '\r' && !terminal_) continue;
    switch (text_) {
      case ConsoleText::kUtf8: cp437::AppendUtf8(out, cp437::Cp437ToUnicode(c)); break;
      case ConsoleText::kAscii: out += cp437::Cp437ToAscii(c); break;
      case ConsoleText::kCp437: out += ch; break;
    }
  }
  return out;
}

void Console::Write(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), out_);
  std::fflush(out_);
}

void Console::Print(std::string_view cp437_text) {
  if (!quiet_) PrintError(cp437_text);
}

void Console::PrintError(std::string_view cp437_text) {
  // The first non-empty text after EndLine loses one leading LF, because EndLine already wrote it.
  // The flag is cleared either way.
  if (line_ended_early_ && !cp437_text.empty()) {
    line_ended_early_ = false;
    if (cp437_text.front() == '\n') cp437_text.remove_prefix(1);
  }
  // A CR leaves the state unchanged, so text ending in "\n\r" still counts as a fresh line.
  for (char ch : cp437_text) {
    if (ch == '\n') {
      fresh_line_ = true;
    } else if (ch != '\r') {
      fresh_line_ = false;
    }
  }
  Write(Translate(cp437_text));
}

void Console::EndLine() {
  if (fresh_line_) return;
  Write(terminal_ ? "\r\n" : "\n");
  fresh_line_ = true;
  line_ended_early_ = true;
}

void Console::SetColour(int colour) {
  if (!terminal_ || quiet_) return;
  colour &= 15;
  // Colour 12 gives 12&7=4, kAnsiOfDos[4]=1, and 90+1=91. DOS blue 1 gives 30+4=34.
  int base = colour >= 8 ? 90 : 30;
  std::fprintf(out_, "\x1b[0;%dm", base + kAnsiOfDos[colour & 7]);
  std::fflush(out_);
}

void Console::ClearScreen() {
  if (!terminal_ || quiet_) return;
  std::fputs("\x1b[2J\x1b[H", out_);
  std::fflush(out_);
  fresh_line_ = true;
}

void Console::SetWindow(int top, int bottom) {
  if (!terminal_ || quiet_) return;
  // SetWindow(7, 23) writes "\x1b[7;23r\x1b[7;1H".
  std::fprintf(out_, "\x1b[%d;%dr\x1b[%d;1H", top, bottom, top);
  std::fflush(out_);
  fresh_line_ = true;
}

void Console::Restore() {
  // This runs even when quiet, so the scroll window is always reset.
  if (terminal_) Write(kRestoreScreen);
  if (!fresh_line_) Write(terminal_ ? "\r\n" : "\n");
  fresh_line_ = true;
}

void Console::HideCursor() {
  if (!terminal_ || quiet_) return;
  Write("\x1b[?25l");
}

void Console::ShowCursor() {
  if (!terminal_ || quiet_) return;
  Write(kShowCursor);
}

void Console::PrintAbove(int rows_up, int column, std::string_view cp437_text, bool clear_rest) {
  if (!terminal_ || quiet_) return;
  std::string out;
  // Up rows_up, to the column, then down again. With rows_up 0 only the column moves.
  // PrintAbove(2, 10, "OK") writes "\x1b[2A\x1b[10G" + "OK" + "\x1b[2B".
  if (rows_up > 0) out += "\x1b[" + std::to_string(rows_up) + "A";
  out += "\x1b[" + std::to_string(column) + "G";
  if (clear_rest) out += "\x1b[K";
  out += Translate(cp437_text);
  if (rows_up > 0) out += "\x1b[" + std::to_string(rows_up) + "B";
  Write(out);
  fresh_line_ = false;  // the cursor stands at the text's end column
}

}  // namespace vs::frame
