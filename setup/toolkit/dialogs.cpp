/*
 * Modal dialogs drawn onto the Ui's Screen. Each saves the area it will cover, draws a window,
 * reads keys through ui.ReadKey until it has an answer, then restores the saved area, so the
 * caller's screen comes back as it was. A parent Box, where given, is drawn inactive while the
 * dialog is up, and PickColour alone draws it active again afterwards. PickFlags also writes the
 * resulting flag string at the cursor position it found on entry.
 */
#include "setup/toolkit/dialogs.h"

#include <algorithm>

#include "cp437/colours.h"
#include "setup/toolkit/window.h"

namespace vs::toolkit {

using cp437::Attr;

bool AskYesNo(Ui& ui, std::string_view question, const Box* parent) {
  Screen& screen = ui.screen();
  const SavedArea saved = screen.Save(Box{});
  if (parent) ShowInactive(screen, *parent);
  // The window is centred on the question: a 40-character question gives m = 18, a box from column
  // 18 to 61.
  const int m = (76 - static_cast<int>(question.size())) / 2;
  DrawWindow(screen, FrameStyle::kDouble, Box{m, 10, 79 - m, 16}, true, cp437::kCyan, cp437::kBlack, "");
  screen.WriteAt(m + 2, 12, question, Attr(cp437::kCyan, cp437::kBlack));
  bool yes = false;
  bool answered = false;
  while (!answered) {
    screen.WriteAt(m + 8, 14, "NO ", yes ? 0x07 : 0x70);
    screen.WriteAt(m + 16, 14, "YES ", yes ? 0x70 : 0x07);
    const Key key = ui.ReadKey();
    if (IsExt(key, keys::kUp) || IsExt(key, keys::kDown) || IsExt(key, keys::kLeft) || IsExt(key, keys::kRight)) {
      // There are only two buttons, so any arrow key switches between them.
      yes = !yes;
    } else if (IsPlain(key, keys::kEnter)) {
      answered = true;
    } else if (IsPlain(key, 'Y') || IsPlain(key, 'y')) {
      yes = answered = true;
    } else if (IsPlain(key, 'N') || IsPlain(key, 'n') || IsEscape(key)) {
      yes = false;
      answered = true;
    }
  }
  screen.Restore(saved);
  return yes;
}

bool PickColour(Ui& ui, int& fg, int& bg, const Box* parent) {
  Screen& screen = ui.screen();
  const SavedArea saved = screen.Save(Box{54, 8, 74, 19});
  if (parent) ShowInactive(screen, *parent);
  DrawWindow(screen, FrameStyle::kDouble, Box{55, 8, 72, 17}, true, kActiveFrameFg, cp437::kBlack, "Color");
  for (int b = 0; b < 8; ++b)
    for (int f = 0; f < 16; ++f) screen.Set(56 + f, 9 + b, Cell{0xFE, Attr(f, b)});
  // Masking keeps any incoming pair inside the 16x8 grid.
  int cur_fg = fg & 0x0F, cur_bg = bg & 0x07;
  bool chosen = false;
  for (;;) {
    // The current cell shows its colours swapped.
    screen.Set(56 + cur_fg, 9 + cur_bg, Cell{0xFE, static_cast<std::uint8_t>((cur_fg << 4) | cur_bg)});
    const Key key = ui.ReadKey();
    screen.Set(56 + cur_fg, 9 + cur_bg, Cell{0xFE, Attr(cur_fg, cur_bg)});
    // Adding 15 modulo 16 steps back one with wrap-around: from 0 it goes to 15.
    if (IsExt(key, keys::kLeft))
      cur_fg = (cur_fg + 15) % 16;
    else if (IsExt(key, keys::kRight))
      cur_fg = (cur_fg + 1) % 16;
    else if (IsExt(key, keys::kUp))
      cur_bg = (cur_bg + 7) % 8;
    else if (IsExt(key, keys::kDown))
      cur_bg = (cur_bg + 1) % 8;
    else if (IsPlain(key, keys::kEnter)) {
      chosen = true;
      break;
    } else if (IsEscape(key)) {
      break;
    }
  }
  screen.Restore(saved);
  if (parent) ShowActive(screen, *parent);
  if (chosen) {
    fg = cur_fg;
    bg = cur_bg;
  }
  return chosen;
}

// Flag i is bit i, labelled 'A'+i, so flag C is value 4. Enter toggles the current flag, and Esc
// is the only way out, returning the toggled byte with no cancel.
std::uint8_t PickFlags(Ui& ui, std::uint8_t flags) {
  Screen& screen = ui.screen();
  // Read before anything is drawn, since the caller's field position is where FlagString writes
  // the result.
  const int at_col = screen.cursor_col(), at_row = screen.cursor_row();
  const SavedArea saved = screen.Save(Box{12, 3, 66, 22});
  ShowInactive(screen, Box{12, 6, 34, 15});
  DrawWindow(screen, FrameStyle::kDouble, Box{28, 7, 37, 18}, true, kActiveFrameFg, cp437::kBlack, "");
  StatusBar(screen, "X flag mean ON; - flag means OFF");
  auto draw_row = [&](int i, bool current) {
    const char label[2] = {static_cast<char>('A' + i), 0};
    screen.WriteAt(30, 9 + i, label, current ? kHighlight : 0x07);
    screen.WriteAt(33, 9 + i, (flags & (1 << i)) ? "X" : "-", Attr(cp437::kBrightCyan, cp437::kBlack));
  };
  for (int i = 0; i < 8; ++i) draw_row(i, i == 0);
  int current = 0;
  for (;;) {
    const Key key = ui.ReadKey();
    if (IsEscape(key)) break;
    // The old row loses its highlight before the move, and the new row gets it after.
    draw_row(current, false);
    if (IsExt(key, keys::kUp))
      current = (current + 7) % 8;
    else if (IsExt(key, keys::kDown))
      current = (current + 1) % 8;
    else if (IsPlain(key, keys::kEnter))
      flags = static_cast<std::uint8_t>(flags ^ (1 << current));
    draw_row(current, true);
  }
  screen.Restore(saved);
  FlagString(screen, at_col, at_row, flags);
  return flags;
}

void ShowMessage(Ui& ui, std::string_view title, const std::vector<std::string>& lines) {
  Screen& screen = ui.screen();
  const SavedArea saved = screen.Save(Box{});
  std::size_t width = title.size() + 6;
  for (const std::string& line : lines) width = std::max(width, line.size());
  // The inner width is the longest line, or the title plus 6, capped at kColumns-8; longer lines
  // are cut. Three lines give a box from row 9 to row 15.
  const int inner = static_cast<int>(std::min<std::size_t>(width, kColumns - 8));
  const int left = (kColumns - inner - 4) / 2 + 1;
  const int top = 9;
  const Box box{left, top, left + inner + 3, top + static_cast<int>(lines.size()) + 3};
  DrawWindow(screen, FrameStyle::kDouble, box, true, cp437::kBrightWhite, cp437::kRed, title);
  int row = top + 2;
  for (const std::string& line : lines)
    screen.WriteAt(left + 2, row++, line.substr(0, static_cast<std::size_t>(inner)),
                   Attr(cp437::kBrightWhite, cp437::kRed));
  StatusBar(screen, "Press any key");
  ui.ReadKey();
  screen.Restore(saved);
}

}  // namespace vs::toolkit
