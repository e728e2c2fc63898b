#include "cp437/letter_case.h"

namespace vs::cp437 {
namespace {

// The small and capital letters of the code page beyond ASCII.
constexpr std::uint8_t kPairs[][2] = {
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x87, 0x80},  // ç Ç
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
};

constexpr std::array<std::uint8_t, 256> MakeTable(bool upper) {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<std::uint8_t>(c);
    if (upper && c >= 'a' && c <= 'z') table[c] = static_cast<std::uint8_t>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') table[c] = static_cast<std::uint8_t>(c + 32);
  }
  for (const auto& pair : kPairs) table[pair[upper ? 0 : 1]] = pair[upper ? 1 : 0];
  return table;
}

constexpr std::array<std::uint8_t, 256> kUpper = MakeTable(true);
constexpr std::array<std::uint8_t, 256> kLower = MakeTable(false);

}  // namespace

const std::array<std::uint8_t, 256>& UpperTable() { return kUpper; }

char UpperChar(char c) { return static_cast<char>(kUpper[static_cast<std::uint8_t>(c)]); }

char LowerChar(char c) { return static_cast<char>(kLower[static_cast<std::uint8_t>(c)]); }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

}  // namespace vs::cp437
