#pragma once
// Reflected CRC-32 of IEEE 802.3 (polynomial 0xEDB88320), one byte at a time.
// Callers choose the start value and the final inversion.
#include <cstdint>

namespace vs::poster {

std::uint32_t Crc32Update(std::uint8_t c, std::uint32_t running);

}  // namespace vs::poster
