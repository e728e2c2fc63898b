/*
 * Draws window chrome on the screen model. CharsOf picks a row of kFrames by style. DrawFrame uses
 * that row to redraw a border in new colours while keeping any title found between the two title
 * marks, which DrawWindow places after filling and framing the box. ShowActive and ShowInactive
 * recolour a double frame this way. Row 24 holds either the centred status bar or the left-aligned
 * help line.
 */
#include "setup/toolkit/window.h"

#include <string>

#include "cp437/colours.h"

namespace vs::toolkit {
namespace {

// vertical, horizontal, bottom-right, top-left, top-right, bottom-left,
// title-left, title-right
struct FrameChars {
  std::uint8_t v, h, br, tl, tr, bl, title_left, title_right;
};
constexpr FrameChars kFrames[2] = {
    {0xB3, 0xC4, 0xD9, 0xDA, 0xBF, 0xC0, 0xB4, 0xC3},
    {0xBA, 0xCD, 0xBC, 0xC9, 0xBB, 0xC8, 0xB5, 0xC6},
};

const FrameChars& CharsOf(FrameStyle style) { return kFrames[style == FrameStyle::kDouble ? 1 : 0]; }

}  // namespace

void DrawFrame(Screen& screen, FrameStyle style, const Box& box, int fg, int bg) {
  const FrameChars& f = CharsOf(style);
  const std::uint8_t attr = cp437::Attr(fg, bg);
  // The title, between its two marks, keeps its text.
  int title_from = box.right, title_to = box.left;
  for (int col = box.left + 1; col < box.right; ++col) {
    // The first left mark opens the title, and a right mark after it closes it, the last such mark
    // winning.
    if (screen.At(col, box.top).ch == f.title_left && title_from == box.right) title_from = col;
    if (screen.At(col, box.top).ch == f.title_right && title_from < col) title_to = col;
  }
  for (int col = box.left + 1; col < box.right; ++col) {
    // The marks keep their characters in the new colours; cells between them are left untouched,
    // text and colours alike.
    if (col == title_from || col == title_to) {
      screen.Set(col, box.top, Cell{screen.At(col, box.top).ch, attr});
    } else if (col < title_from || col > title_to) {
      screen.Set(col, box.top, Cell{f.h, attr});
    }
    screen.Set(col, box.bottom, Cell{f.h, attr});
  }
  for (int row = box.top + 1; row < box.bottom; ++row) {
    screen.Set(box.left, row, Cell{f.v, attr});
    screen.Set(box.right, row, Cell{f.v, attr});
  }
  screen.Set(box.left, box.top, Cell{f.tl, attr});
  screen.Set(box.right, box.top, Cell{f.tr, attr});
  screen.Set(box.left, box.bottom, Cell{f.bl, attr});
  screen.Set(box.right, box.bottom, Cell{f.br, attr});
}

void ShowInactive(Screen& screen, const Box& box) {
  DrawFrame(screen, FrameStyle::kDouble, box, kInactiveFrameFg, cp437::kBlack);
}
void ShowActive(Screen& screen, const Box& box) {
  DrawFrame(screen, FrameStyle::kDouble, box, kActiveFrameFg, cp437::kBlack);
}

void DrawShadow(Screen& screen, const Box& box) {
  auto shade = [&screen](int col, int row) {
    std::uint8_t ch = screen.At(col, row).ch;
    if (ch == 0xB0 || ch == 0xB1 || ch == 0xB2) ch = 0xB1;
    screen.Set(col, row, Cell{ch, cp437::Attr(cp437::kDarkGray, cp437::kBlack)});
  };
  // The column loop also shades the corner below and right of the box; the bottom row starts two
  // columns in.
  for (int row = box.top + 1; row <= box.bottom + 1; ++row) shade(box.right + 1, row);
  for (int col = box.left + 2; col <= box.right; ++col) shade(col, box.bottom + 1);
}

void DrawWindow(Screen& screen, FrameStyle style, const Box& box, bool shadow, int fg, int bg, std::string_view title) {
  const std::uint8_t attr = cp437::Attr(fg, bg);
  screen.Fill(box, ' ', attr);
  DrawFrame(screen, style, box, fg, bg);
  if (!title.empty()) {
    const FrameChars& f = CharsOf(style);
    // The title block is mark, blank, text, blank, mark, ending just left of the corner: right 60
    // with "Paths" puts the marks at 51 and 59 and the text at 53 to 57.
    const int col = box.right - static_cast<int>(title.size()) - 4;
    screen.Set(col, box.top, Cell{f.title_left, attr});
    screen.Set(col + 1, box.top, Cell{' ', attr});
    screen.WriteAt(col + 2, box.top, title, cp437::Attr(cp437::kBrightYellow, bg));
    screen.Set(col + 2 + static_cast<int>(title.size()), box.top, Cell{' ', attr});
    screen.Set(col + 3 + static_cast<int>(title.size()), box.top, Cell{f.title_right, attr});
  }
  if (shadow) DrawShadow(screen, box);
  screen.GotoXY(box.right, box.bottom);
  // Later Write calls use the window's colours.
  screen.SetAttr(attr);
}

void StatusBar(Screen& screen, std::string_view text) {
  const std::uint8_t attr = cp437::Attr(cp437::kBlack, cp437::kBrightWhite);
  screen.Fill(Box{1, 24, kColumns, 24}, ' ', attr);
  // A 20-character text starts at column 30; 79 or 80 characters give 0, which is moved to column
  // 1.
  int col = (kColumns - static_cast<int>(text.size())) / 2;
  screen.WriteAt(col < 1 ? 1 : col, 24, text.substr(0, kColumns), attr);
}

void HelpLine(Screen& screen, std::string_view text) {
  screen.Fill(Box{1, 24, kColumns, 24}, ' ', cp437::Attr(cp437::kBlack, cp437::kBlack));
  screen.WriteAt(1, 24, text.substr(0, kColumns), cp437::Attr(cp437::kBrightWhite, cp437::kBlack));
}

void FlagString(Screen& screen, int col, int row, std::uint8_t flags) {
  std::string text;
  // Bit 0 is leftmost: flags 0x05 give "X-X-----".
  for (int bit = 0; bit < 8; ++bit) text += (flags & (1 << bit)) ? 'X' : '-';
  screen.WriteAt(col, row, text, cp437::Attr(cp437::kBrightCyan, cp437::kBlack));
}

}  // namespace vs::toolkit
