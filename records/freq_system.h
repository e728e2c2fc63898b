#pragma once
// SYSTEM.DAT: 94-byte records, one per remote system (50 slots).
//
//  0 ListName[9]   9 LastListMonth i16  11 LastListDay i16
// 13 SystemAddress[20]  33 SystemName[42]  75 AllFilesName[13]
// 88 SystemFlags u16    90 MinSecurity i32
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/bytes.h"

namespace vs::records {

// SystemFlags bits.
inline constexpr std::uint16_t kSysCrash = 0x0001;
inline constexpr std::uint16_t kSysHold = 0x0002;
inline constexpr std::uint16_t kSysSunday = 0x0004;  // Monday 0x0008 ... Saturday 0x0100
inline constexpr std::uint16_t kSysDayBits = 0x01FC;
inline constexpr std::uint16_t kSysWeekly = 0x0200;
inline constexpr std::uint16_t kSysBiWeekly = 0x0400;
inline constexpr std::uint16_t kSysMonthly = 0x0800;

// Day bit of a weekday (0 = Sunday).
constexpr std::uint16_t SystemDayBit(int week_day) { return static_cast<std::uint16_t>(kSysSunday << week_day); }

inline constexpr int kSystemSlots = 50;

struct FreqSystem {
  static constexpr std::size_t kSize = 94;

  std::string ListName;
  std::int16_t LastListMonth = 0;
  std::int16_t LastListDay = 0;
  std::string SystemAddress;
  std::string SystemName;
  std::string AllFilesName;
  std::uint16_t SystemFlags = 0;
  std::int32_t MinSecurity = 0;

  void Encode(platform::Byte* out) const;
  static FreqSystem Decode(const platform::Byte* in);

  friend bool operator==(const FreqSystem&, const FreqSystem&) = default;
};

}  // namespace vs::records
