#pragma once
// VOSTRAND.USR: 50-byte caller accounts, found by exact UserName.
//
//  0 UserName[36]  36 FreqsToday i16  38 FreqDay i16  40 Deleted i16
// 42 Credits i32   46 CommittedCredits i32
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/bytes.h"

namespace vs::records {

struct UserAccount {
  static constexpr std::size_t kSize = 50;

  std::string UserName;
  std::int16_t FreqsToday = 0;
  std::int16_t FreqDay = 0;
  std::int16_t Deleted = 0;
  std::int32_t Credits = 0;
  std::int32_t CommittedCredits = 0;

  void Encode(platform::Byte* out) const;
  static UserAccount Decode(const platform::Byte* in);

  friend bool operator==(const UserAccount&, const UserAccount&) = default;
};

}  // namespace vs::records
