#pragma once
// Keys in the codes of a DOS keyboard and the terminal that shows the
// screen model and delivers them. Tests script the keys; the program uses
// the curses terminal.
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "setup/toolkit/screen.h"

namespace vs::toolkit {

// A key as DOS reads it: plain codes (13 Enter, 27 Esc, 8 Backspace, the
// CP437 byte of a character) or extended codes, which a DOS program reads
// as 0 followed by the code.
struct Key {
  int code = 0;
  bool extended = false;
  bool operator==(const Key&) const = default;
};

namespace keys {
constexpr int kEnter = 13, kEsc = 27, kBackspace = 8;
constexpr int kHome = 71, kUp = 72, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kIns = 82, kDel = 83,
              kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlHome = 119, kF10 = 68, kAltF = 33;
constexpr Key Plain(int code) { return Key{code, false}; }
constexpr Key Ext(int code) { return Key{code, true}; }
// No more input (the terminal went away, a script ran out). Every screen
// treats it as Esc; the menu bar leaves without saving.
constexpr Key kClosed{-1, false};
}  // namespace keys

inline bool IsExt(Key key, int code) { return key.extended && key.code == code; }
inline bool IsPlain(Key key, int code) { return !key.extended && key.code == code; }
inline bool IsEscape(Key key) { return IsPlain(key, keys::kEsc) || key == keys::kClosed; }
// A character to type: a plain code of a printable CP437 byte.
inline bool IsCharacter(Key key) { return !key.extended && key.code >= 32 && key.code <= 255 && key.code != 127; }

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the screen, then waits for a key.
  virtual Key ReadKey(const Screen& screen) = 0;
  // Shows the screen, then waits.
  virtual void Pause(const Screen& screen, int ms) = 0;
  // Hands the terminal to a child program and takes it back.
  virtual void Suspend() {}
  virtual void Resume() {}
};

// The screen model and its terminal, passed to every screen of the program.
class Ui {
 public:
  explicit Ui(Terminal& terminal) : terminal_(terminal) {}
  Screen& screen() { return screen_; }
  Terminal& terminal() { return terminal_; }
  Key ReadKey() { return terminal_.ReadKey(screen_); }
  void Pause(int ms) { terminal_.Pause(screen_, ms); }

 private:
  Terminal& terminal_;
  Screen screen_;
};

// Keys from a script, then kClosed for ever. Pauses take no time; the
// screen at each key request can be observed through a hook.
class ScriptedTerminal : public Terminal {
 public:
  ScriptedTerminal& Add(Key key) {
    keys_.push_back(key);
    return *this;
  }
  ScriptedTerminal& Type(std::string_view cp437) {
    for (unsigned char c : cp437) keys_.push_back(keys::Plain(c));
    return *this;
  }
  ScriptedTerminal& Enter() { return Add(keys::Plain(keys::kEnter)); }
  ScriptedTerminal& Esc() { return Add(keys::Plain(keys::kEsc)); }
  ScriptedTerminal& Ext(int code, int times = 1) {
    for (int i = 0; i < times; ++i) Add(keys::Ext(code));
    return *this;
  }

  Key ReadKey(const Screen& screen) override {
    last_screen_ = screen;
    shown_.push_back(screen);
    if (keys_.empty()) {
      ++reads_after_end_;
      return keys::kClosed;
    }
    Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void Pause(const Screen& screen, int ms) override {
    last_screen_ = screen;
    paused_ms_ += ms;
  }
  void Suspend() override { ++suspends_; }

  std::size_t pending() const { return keys_.size(); }
  int reads_after_end() const { return reads_after_end_; }
  long paused_ms() const { return paused_ms_; }
  int suspends() const { return suspends_; }
  // The screen as it was shown at the latest key request or pause.
  const Screen& last_screen() const { return last_screen_; }
  // The screen at key request n (from 0), counted over the whole script.
  const Screen& screen_at_key(std::size_t n) const { return shown_.at(n); }
  std::size_t keys_read() const { return shown_.size(); }

 private:
  std::deque<Key> keys_;
  int reads_after_end_ = 0;
  long paused_ms_ = 0;
  int suspends_ = 0;
  Screen last_screen_;
  std::vector<Screen> shown_;
};

}  // namespace vs::toolkit
