#pragma once
// Framed windows with title and shadow, frames, the status bar, the help
// line, labels and flag strings.
#include <cstdint>
#include <string_view>

#include "setup/toolkit/screen.h"

namespace vs::toolkit {

enum class FrameStyle { kSingle = 0, kDouble = 1 };

// Colours every window of the setup program uses.
constexpr int kActiveFrameFg = 11;         // bright cyan on black
constexpr int kInactiveFrameFg = 1;        // blue on black
constexpr std::uint8_t kHighlight = 0x71;  // blue on light gray

// Box filled with blanks in the colours, framed; a title in the top border
// ending just left of the top-right corner; the shadow on request. Leaves
// the cursor at (right, bottom) and the colours set.
void DrawWindow(Screen& screen, FrameStyle style, const Box& box, bool shadow, int fg, int bg, std::string_view title);

// The column right of the box and the row under it turn dark gray on
// black, keeping their characters; shade blocks there become a dark "▒".
void DrawShadow(Screen& screen, const Box& box);

// Redraws the border of a box in new colours (the title text stays).
void DrawFrame(Screen& screen, FrameStyle style, const Box& box, int fg, int bg);
void ShowInactive(Screen& screen, const Box& box);
void ShowActive(Screen& screen, const Box& box);

void StatusBar(Screen& screen, std::string_view text);  // row 24, centred, black on bright white
void HelpLine(Screen& screen, std::string_view text);   // row 24 from column 1, bright white
// "X" or "-" for flag 1 (bit value 1) to flag 8, bright cyan on black.
void FlagString(Screen& screen, int col, int row, std::uint8_t flags);

}  // namespace vs::toolkit
