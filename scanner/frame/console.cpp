/*
 * Writes CP437 text to a stream, converting each byte through Cp437ToUtf8 when the locale's
 * codeset is UTF-8 and passing bytes through otherwise. ForStdout sets both flags once, from the
 * locale and from isatty. Print drops CR when the stream is not a terminal. Colour, clear,
 * scroll-window and restore calls send ANSI escape sequences only to a terminal, and every call
 * flushes at once.
 */
#include "scanner/frame/console.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

namespace vs::frame {
namespace {

// Code points of CP437 bytes 0x80-0xFF.
constexpr char16_t kHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// ANSI colour index of each DOS colour 0-7.
constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::string Cp437ToUtf8(unsigned char c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  // The table holds only code points below 0x10000, so each result is two or three bytes: 0x80
  // gives U+00C7, encoded as 0xC3 0x87.
  unsigned code = kHighHalf[c - 0x80];
  std::string out;
  if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
  } else {
    // Three-byte form: 0xB0 gives U+2591, encoded as 0xE2 0x96 0x91.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (code & 0x3F));
  return out;
}

Console::Console(std::FILE* out, bool terminal, bool utf8) : out_(out), terminal_(terminal), utf8_(utf8) {}

Console Console::ForStdout() {
  // The locale must be set from the environment before nl_langinfo, else the C locale's codeset is
  // reported; only the exact spelling "UTF-8" turns conversion on.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  return Console(stdout, isatty(STDOUT_FILENO) == 1, utf8);
}

void Console::Print(std::string_view cp437_text) {
  std::string out;
  out.reserve(cp437_text.size());
  for (char ch : cp437_text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '\r' && !terminal_) continue;
    if (utf8_) {
      out += Cp437ToUtf8(c);
    } else {
      out += ch;
    }
  }
  std::fwrite(out.data(), 1, out.size(), out_);
  std::fflush(out_);
}

void Console::SetColour(int colour) {
  if (!terminal_) return;
  // DOS colours 8-15 are the bright ones (ANSI 90-97); DOS orders blue before red, ANSI the
  // reverse, so 14 gives 90 + kAnsiOfDos[6] = 93.
  colour &= 15;
  int base = colour >= 8 ? 90 : 30;
  std::fprintf(out_, "\x1b[0;%dm", base + kAnsiOfDos[colour & 7]);
  std::fflush(out_);
}

void Console::ClearScreen() {
  if (!terminal_) return;
  std::fputs("\x1b[2J\x1b[H", out_);
  std::fflush(out_);
}

void Console::SetWindow(int top, int bottom) {
  if (!terminal_) return;
  // Limits scrolling to rows top..bottom and puts the cursor at the start of row top.
  std::fprintf(out_, "\x1b[%d;%dr\x1b[%d;1H", top, bottom, top);
  std::fflush(out_);
}

void Console::Restore() {
  if (!terminal_) return;
  // Resets the attributes and makes the whole screen scroll again.
  std::fputs("\x1b[0m\x1b[r", out_);
  std::fflush(out_);
}

}  // namespace vs::frame
