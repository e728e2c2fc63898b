#pragma once
// The screen model shown in a real terminal through ncursesw: CP437 as
// Unicode, the 16 colours (bright ones as bold where the terminal has only
// eight), the cursor shapes, and the terminal's keys decoded into DOS key
// codes. The terminal is given back on every way out, also on a signal.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "setup/toolkit/terminal.h"

namespace vs::toolkit {

struct ColouredText {
  std::uint8_t attr;
  std::string cp437;
};

class CursesTerminal : public Terminal {
 public:
  CursesTerminal() = default;
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // Takes over the terminal. False, with a reason, when stdin/stdout is
  // not a terminal that curses can drive.
  bool Start(std::string* error);
  // Gives the terminal back (its old contents reappear) and prints the
  // text in colour after it.
  void Close(const std::vector<ColouredText>& farewell = {});

  Key ReadKey(const Screen& screen) override;
  void Pause(const Screen& screen, int ms) override;
  void Suspend() override;
  void Resume() override;

 private:
  // The screen as the program draws it; false when the terminal is too
  // small for it and shows a message instead.
  bool Show(const Screen& screen);
  bool Fits() const;
  void ShowTooSmall();
  Key Decode();
  void BuildGlyphs();

  // What a CP437 byte shows as: its glyph where the locale has one, else
  // the terminal's line drawing (A_ALTCHARSET) or ASCII.
  struct Glyph {
    wchar_t ch;
    unsigned long attrs;  // curses attributes
  };
  std::array<Glyph, 256> glyphs_{};
  bool active_ = false;
  bool left_too_small_ = false;
  bool colours_ = false;
  bool full_colours_ = false;
};

// The SGR sequence for a DOS attribute, as the closing lines use it.
std::string AnsiColour(std::uint8_t attr);

// The curses colour pair for a foreground and a background. With 16
// colours every one of the 256 combinations has its own pair (1-256).
// Eight-colour terminals (the Linux console, xterm, screen) have only 64
// pairs: the 64 combinations of the low three bits fill pairs 1-63 and 0,
// light gray on light gray taking pair 0, the terminal's own colours.
short ColourPair(int fg, int bg, bool full_colours);

}  // namespace vs::toolkit
