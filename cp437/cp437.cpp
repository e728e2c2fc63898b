/*
 * Converts between code page 437 bytes and Unicode, and between whole CP437 texts and UTF-8. Two
 * tables carry the glyphs, one for 0x00-0x1F and one for 0x80-0xFF. The byte-to-Unicode functions
 * index them, while UnicodeToCp437 searches them one entry at a time. Utf8ToCp437 decodes each
 * UTF-8 sequence itself and sends the code through that search.
 */
#include "cp437/cp437.h"

namespace vs::cp437 {
namespace {

// Index 0 is a blank, so Cp437Glyph shows NUL as a space. The null that ends each literal is why
// the counts below are one more than the glyphs.
constexpr char16_t kLow[] =
    u" \u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C"
    u"\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC";

constexpr char16_t kHigh[] =
    u"ÇüéâäàåçêëèïîìÄÅ"
    u"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    u"áíóúñÑªº¿⌐¬½¼¡«»"
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩"
    u"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

static_assert(sizeof(kLow) / sizeof(kLow[0]) == 33, "32 low glyphs");
static_assert(sizeof(kHigh) / sizeof(kHigh[0]) == 129, "128 high glyphs");

}  // namespace

char32_t Cp437Glyph(std::uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte == 0x7F) return U'\u2302';
  return Cp437ToUnicode(byte);
}

char32_t Cp437ToUnicode(std::uint8_t byte) { return byte < 0x80 ? char32_t(byte) : char32_t(kHigh[byte - 0x80]); }

int UnicodeToCp437(char32_t code) {
  if (code < 0x80) return int(code);
  for (int i = 0; i < 128; ++i)
    if (kHigh[i] == code) return 0x80 + i;
  // The search starts at 1 because index 0 is a space, which the ASCII case above has already
  // returned.
  for (int i = 1; i < 32; ++i)
    if (kLow[i] == code) return i;
  if (code == U'\u2302') return 0x7F;
  // Common stand-ins that terminals send for the same glyphs.
  if (code == U'\u03B2') return 0xE1;  // beta for sharp s
  if (code == U'\u2211') return 0xE4;  // n-ary sum for sigma
  if (code == U'\u03BC') return 0xE6;  // mu for micro sign
  return -1;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char b : text) AppendUtf8(out, Cp437ToUnicode(b));
  return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // extra is the number of continuation bytes the lead byte announces, or -1 for a byte that
    // leads no sequence. For é, C3 A9: C3 >> 5 is 6, so extra is 1 and the code starts as C3 &
    // 0x1F = 3; adding A9 & 0x3F gives 0xE9.
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    char32_t code = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    // The whole sequence must fit in the text, so one cut off at the end is invalid.
    bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < utf8.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const unsigned char cont = static_cast<unsigned char>(utf8[i + k]);
      if ((cont & 0xC0) != 0x80)
        valid = false;
      else
        code = (code << 6) | (cont & 0x3F);
    }
    // A bad sequence costs one byte and one '?', and decoding resumes at the very next byte.
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    const int byte = UnicodeToCp437(code);
    out += byte < 0 ? '?' : char(byte);
    i += 1 + extra;
  }
  return out;
}

char Cp437ToAscii(std::uint8_t byte) {
  // 0x80-0xFF, sixteen to a row.
  static constexpr std::string_view kNearest =
      "CueaaaaceeeiiiAA"
      "EaAooouuyOUcLYPf"
      "aiounNao?--?"
      "?!<>"
      "###|++++++|+++++"
      "++++-++++++++=++"
      "+++++++++++#####"
      "aBGpSsutFTOd8fen"
      "=+><||/~o..vn2* ";
  return byte < 0x80 ? static_cast<char>(byte) : kNearest[byte - 0x80];
}

}  // namespace vs::cp437
