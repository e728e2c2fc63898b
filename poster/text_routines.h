#pragma once
// String routines shared by the poster and its message-base formats.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/net_address.h"
#include "platform/ascii_text.h"

namespace vs::poster {

std::string TrimLeft(std::string_view text, char c = ' ');

// Padded to width with c; a longer text is cut to its first width characters.
std::string PadLeft(std::string_view text, std::size_t width, char c);
std::string PadRight(std::string_view text, std::size_t width, char c);

// The suite's one trim and ASCII case rule, under the names and types the
// formats use.
inline std::string Trim(std::string_view text) { return std::string(platform::Trim(text)); }
inline std::string UpperCase(std::string_view text) { return platform::UpperAscii(text); }
inline char LowerChar(char c) { return platform::LowerAsciiChar(c); }

// Leading blanks, optional sign, decimal digits, or "$" and hex digits;
// anything else (also an empty number) gives nothing.
std::optional<long> ParseNumber(std::string_view text);
// The form the formats use: blanks trimmed at both ends, 0 on any error.
long NumberOrZero(std::string_view text);

// First n characters (the whole text when shorter).
std::string_view CutTo(std::string_view text, std::size_t n);

// The n-th word (1-based) of a text; words are separated by blanks, tabs and
// ";", and a word directly after ";" keeps that ";" in front. Empty when the
// text has fewer words.
std::string NthWord(std::string_view text, int n);

// Name case: first letter of each word upper, other letters lower; every
// character that is not an ASCII letter separates words ("JOHN O'BRIEN" ->
// "John O'Brien"; CP437 letters above 122 stay as they are).
std::string NameCase(std::string_view name);

using formats::NetAddress;

// An address value of the poster's switches and control lines, relative to
// defaults ("101" -> the defaults' zone and net, node 101, point 0); a part
// that is not a number gives 0, and the poster acts on the result anyway.
inline NetAddress ReadAddress(std::string_view text, const NetAddress& defaults) {
  NetAddress address;
  formats::ParseNetAddress(text, address, &defaults);
  return address;
}

}  // namespace vs::poster
