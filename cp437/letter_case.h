#pragma once
// The one case rule of CP437 text (list entries, keywords, descriptions):
// ASCII letters, and the accented letters that the code page holds in both
// cases (é and É, ü and Ü ...). A letter without a capital in the code page
// (ê, à ...) keeps its accent and its case. Never the locale's rule.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vs::cp437 {

// The capital of each byte, the byte itself where there is none.
const std::array<std::uint8_t, 256>& UpperTable();

char UpperChar(char c);
char LowerChar(char c);
std::string Upper(std::string_view text);
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace vs::cp437
