#pragma once
// The batch programs' colour console. Text is CP437, as the programs' own
// messages are written. On a terminal it gets colours, a scroll window and
// UTF-8 when the locale asks for it; anywhere else (cron, a pipe, a log) it
// is plain text: no escape sequences and no carriage returns, in UTF-8 or,
// under any other locale (C, POSIX), in ASCII.
#include <cstdio>
#include <string>
#include <string_view>

namespace vs::frame {

// What the console's text becomes: the CP437 bytes, UTF-8, or ASCII with
// the nearest letter or line character.
enum class ConsoleText { kCp437, kUtf8, kAscii };

class Console {
 public:
  // terminal: escape sequences allowed.
  Console(std::FILE* out, bool terminal, ConsoleText text);
  // Standard output, with terminal and character set taken from it and from
  // the locale.
  static Console ForStdout();

  // Quiet: Print writes nothing, PrintError still does.
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  void Print(std::string_view cp437_text);
  void PrintError(std::string_view cp437_text);
  // Ends the cursor's row when text stands on it, so that what another
  // program writes to the same output starts on a line of its own. That line
  // end stands for the one the next text begins with.
  void EndLine();
  void SetColour(int colour);  // 0-15, the DOS colour numbers
  void ClearScreen();
  // Output scrolls between rows top and bottom (1-based); the cursor goes to
  // the window's top left. Columns always span the full width.
  void SetWindow(int top, int bottom);
  // Gives the whole screen back at the end of a run with the cursor on a
  // fresh line below the output, where the shell's prompt is to come; off a
  // terminal, ends the last line.
  void Restore();

  void HideCursor();
  void ShowCursor();
  // Text at a 1-based column of the row rows_up above the cursor's; the
  // cursor comes back to its row. With clear_rest the row is cleared from
  // that column first. The moves are relative, so they keep working inside
  // the scroll window. Nothing at all is written when not on a terminal.
  void PrintAbove(int rows_up, int column, std::string_view cp437_text, bool clear_rest = false);

  bool terminal() const { return terminal_; }

  // The sequences of ShowCursor and Restore, for a signal handler that may
  // only write(2) them. Resetting the scroll window homes the cursor: it is
  // saved before and put back after.
  static constexpr std::string_view kShowCursor = "\x1b[?25h";
  static constexpr std::string_view kRestoreScreen =
      "\x1b[0m\x1b"
      "7\x1b[r\x1b"
      "8";

 private:
  std::string Translate(std::string_view cp437_text) const;
  void Write(std::string_view bytes);

  std::FILE* out_;
  bool terminal_;
  ConsoleText text_;
  bool quiet_ = false;
  // Nothing has been written on the cursor's row yet.
  bool fresh_line_ = true;
  // EndLine wrote a line end that the next text's leading one would double.
  bool line_ended_early_ = false;
};

}  // namespace vs::frame
