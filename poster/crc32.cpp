/*
 * Builds a 256-entry lookup table for the reflected CRC-32 at compile time and uses it to fold one
 * byte at a time into a running value.
 */
#include "poster/crc32.h"

#include <array>

namespace vs::poster {
namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    table[i] = value;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t Crc32Update(std::uint8_t c, std::uint32_t running) {
  // The low byte of running, mixed with c, picks the table entry; the other 24 bits shift down by
  // eight.
  return kTable[(running ^ c) & 0xFF] ^ (running >> 8);
}

}  // namespace vs::poster
