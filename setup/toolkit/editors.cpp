/*
 * Edits a value in place at the screen's cursor. EditLine runs a key loop over a working copy and
 * copies it back only on Enter. Text, digit and number editors all share it, with numbers edited
 * as their decimal text and parsed back. EditTime has its own loop over the four digits of HH:MM
 * and checks each digit as it is typed. Every editor ends by redrawing the field in the resting
 * colours and hiding the cursor.
 */
#include "setup/toolkit/editors.h"

#include <cstdlib>

namespace vs::toolkit {
namespace {

enum class LineMode { kText, kDigits };

// Cuts the text to the width and pads it with blanks, so a shorter value also wipes what a longer
// one left in the field.
void DrawField(Screen& screen, int col, int row, const std::string& text, int width, std::uint8_t attr) {
  std::string shown = text.substr(0, static_cast<std::size_t>(width));
  shown.resize(static_cast<std::size_t>(width), ' ');
  screen.WriteAt(col, row, shown, attr);
}

bool EditLine(Ui& ui, std::string& value, int width, LineMode mode) {
  Screen& screen = ui.screen();
  const int col = screen.cursor_col(), row = screen.cursor_row();
  std::string buf = value.substr(0, static_cast<std::size_t>(width));
  const auto w = static_cast<std::size_t>(width);
  std::size_t pos = 0;
  bool insert = false;
  bool first_key = true;
  screen.SetCursorShape(CursorShape::kNormal);
  bool accepted = false;
  for (;;) {
    DrawField(screen, col, row, buf, width, kEditingAttr);
    screen.GotoXY(col + static_cast<int>(pos), row);
    const Key key = ui.ReadKey();
    // The cursor may sit just after the text but never past the field's last cell: width 8 with
    // "abc" gives 3, and with "abcdefgh" gives 7.
    const std::size_t last = std::min(buf.size(), w - 1);  // furthest cursor stop
    if (IsPlain(key, keys::kEnter)) {
      accepted = true;
      break;
    }
    if (IsEscape(key)) break;
    if (IsCharacter(key)) {
      const char c = static_cast<char>(key.code);
      const bool digit = c >= '0' && c <= '9';
      // Digit mode drops non-digits, and drops every character once the text fills the width, even
      // in overwrite mode.
      if (mode == LineMode::kDigits && (!digit || buf.size() >= w)) {
        first_key = false;
        continue;
      }
      if (pos < w) {
        // In text mode a character typed as the very first key starts a fresh value: for "door",
        // typing "a" first leaves "a" with the cursor at 1.
        if (first_key && mode == LineMode::kText) buf.clear();
        if (insert) {
          if (buf.size() < w) buf.insert(pos++, 1, c);
        } else {
          if (pos < buf.size())
            buf[pos] = c;
          else
            buf += c;
          // After typing into the last cell, pos reaches the width, so more characters are ignored
          // until the cursor moves back.
          ++pos;
        }
      }
    } else if (IsPlain(key, keys::kBackspace)) {
      if (pos > 0 && pos <= buf.size()) buf.erase(--pos, 1);
    } else if (key.extended) {
      switch (key.code) {
        case keys::kLeft:
          if (pos > 0) --pos;
          break;
        case keys::kRight:
          if (pos < last) ++pos;
          break;
        case keys::kHome: pos = 0; break;
        case keys::kEnd: pos = last; break;
        // Steps off the current cell, past blanks, then to the blank or end after the next word:
        // in "ab cd ef" from 2 it stops at 5.
        case keys::kCtrlRight:
          if (pos < buf.size()) ++pos;
          while (pos < buf.size() && buf[pos] == ' ') ++pos;
          while (pos < buf.size() && buf[pos] != ' ') ++pos;
          if (pos > last) pos = last;
          break;
        // Mirrors Ctrl-Right but stops on the blank before the word, or at 0: in "ab cd" from 4 it
        // stops at 2.
        case keys::kCtrlLeft:
          if (pos > 0) --pos;
          while (pos > 0 && buf[pos] == ' ') --pos;
          while (pos > 0 && buf[pos] != ' ') --pos;
          break;
        case keys::kIns: insert = !insert; break;
        case keys::kDel:
          if (pos < buf.size()) buf.erase(pos, 1);
          break;
        case keys::kCtrlEnd:
          if (pos < buf.size()) buf.erase(pos);
          break;
        case keys::kCtrlHome:
          buf.erase(0, std::min(pos, buf.size()));
          pos = 0;
          break;
        default: break;
      }
    }
    // Any key but Enter or Esc ends the first-key state, so moving the cursor first makes typing
    // edit the old text instead of replacing it.
    first_key = false;
  }
  if (accepted) value = buf;
  DrawField(screen, col, row, value, width, kValueAttr);
  screen.SetCursorShape(CursorShape::kHidden);
  return accepted;
}

template <typename Int>
bool EditNumber(Ui& ui, Int& value, int width) {
  // A negative number keeps its minus sign in the text; digit mode only filters what is typed.
  std::string text = std::to_string(value);
  if (!EditLine(ui, text, width, LineMode::kDigits)) return false;
  value = static_cast<Int>(std::strtol(text.c_str(), nullptr, 10));
  return true;
}

}  // namespace

bool EditText(Ui& ui, std::string& value, int width) { return EditLine(ui, value, width, LineMode::kText); }
bool EditDigits(Ui& ui, std::string& value, int width) { return EditLine(ui, value, width, LineMode::kDigits); }
bool EditNumber16(Ui& ui, std::int16_t& value, int width) { return EditNumber(ui, value, width); }
bool EditNumber32(Ui& ui, std::int32_t& value, int width) { return EditNumber(ui, value, width); }

bool EditTime(Ui& ui, std::string& value) {
  Screen& screen = ui.screen();
  const int col = screen.cursor_col(), row = screen.cursor_row();
  // Any five-character value is taken as it stands; anything else starts from 00:00.
  std::string buf = value.size() == 5 ? value : "00:00";
  static constexpr int kDigitAt[4] = {0, 1, 3, 4};
  int k = 0;
  auto hour_is_24 = [&buf] { return buf[0] == '2' && buf[1] == '4'; };
  screen.SetCursorShape(CursorShape::kNormal);
  bool accepted = false;
  for (;;) {
    screen.WriteAt(col, row, buf, kEditingAttr);
    screen.GotoXY(col + kDigitAt[k], row);
    const Key key = ui.ReadKey();
    if (IsPlain(key, keys::kEnter)) {
      accepted = true;
      break;
    }
    if (IsEscape(key)) break;
    if (key.extended) {
      switch (key.code) {
        case keys::kLeft:
          if (k > 0) --k;
          break;
        case keys::kRight:
          if (k < 3) ++k;
          break;
        case keys::kHome: k = 0; break;
        case keys::kEnd: k = 3; break;
        // Del zeroes the digit under the cursor: the value stays HH:MM.
        case keys::kDel: buf[kDigitAt[k]] = '0'; break;
        default: break;
      }
      continue;
    }
    // Any plain key other than a digit, Backspace included, is ignored.
    if (key.code < '0' || key.code > '9') continue;
    const char d = static_cast<char>(key.code);
    bool ok = false;
    // Hours run to 24 at most: the first digit goes up to 2, and the second up to 4 after a 2.
    // Minutes, with tens up to 5, are only typed while the hour is not 24.
    switch (k) {
      case 0: ok = d <= '2'; break;
      case 1: ok = buf[0] != '2' || d <= '4'; break;
      default: ok = !hour_is_24() && (k == 3 || d <= '5'); break;
    }
    if (!ok) continue;
    buf[kDigitAt[k]] = d;
    // A first digit of 2 before a second digit above 4 would leave no
    // valid time; the second digit then starts again from 0.
    if (buf[0] == '2' && buf[1] > '4') buf[1] = '0';
    // Hour 24 allows no minutes: typing 4 into "23:45" at the second digit gives "24:45", then
    // "24:00".
    if (hour_is_24()) buf.replace(3, 2, "00");
    if (k < 3) ++k;
  }
  if (accepted) value = buf;
  screen.WriteAt(col, row, accepted ? buf : value, kValueAttr);
  screen.SetCursorShape(CursorShape::kHidden);
  return accepted;
}

}  // namespace vs::toolkit
