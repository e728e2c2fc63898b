#pragma once
// LIMITS.VSD: 28-byte rows, tried in file order.
//
//  0 SecurityLevel i32  4 Deleted i16  6 CheckFlags i16
//  8 FlagsA u8  9 FlagsB u8  10 FlagsC u8  11 FlagsD u8
// 12 MaxFreqs i16  14 CostPer100K i32  18 reserved[10] (written as zero)
#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"

namespace vs::records {

struct LimitRule {
  static constexpr std::size_t kSize = 28;

  std::int32_t SecurityLevel = 0;
  std::int16_t Deleted = 0;
  std::int16_t CheckFlags = 0;
  std::uint8_t FlagsA = 0;
  std::uint8_t FlagsB = 0;
  std::uint8_t FlagsC = 0;
  std::uint8_t FlagsD = 0;
  std::int16_t MaxFreqs = 0;
  std::int32_t CostPer100K = 0;

  void Encode(platform::Byte* out) const;
  static LimitRule Decode(const platform::Byte* in);

  friend bool operator==(const LimitRule&, const LimitRule&) = default;
};

}  // namespace vs::records
