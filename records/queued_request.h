#pragma once
// FREQFILE.DAT: 76-byte request records in the order they were queued.
//
//  0 FileName[13]  13 SystemAddress[20]  33 UserName[35]
// 68 State i16     70 QueuedDay i16      72 Cost i32
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace vs::records {

inline constexpr std::int16_t kStateNew = 0;
inline constexpr std::int16_t kStateSent = 1;
inline constexpr std::int16_t kStateReceived = 2;
inline constexpr std::int16_t kStateDeleted = 3;

// "[NEW]", "[SEN]", "[REC]", "[DEL]"; empty for any other value.
std::string_view StateTag(std::int16_t state);

struct QueuedRequest {
  static constexpr std::size_t kSize = 76;

  std::string FileName;
  std::string SystemAddress;
  std::string UserName;
  std::int16_t State = kStateNew;
  std::int16_t QueuedDay = 0;
  std::int32_t Cost = 0;

  // Open while NEW or SEN.
  bool IsOpen() const { return State == kStateNew || State == kStateSent; }

  void Encode(platform::Byte* out) const;
  static QueuedRequest Decode(const platform::Byte* in);

  friend bool operator==(const QueuedRequest&, const QueuedRequest&) = default;
};

}  // namespace vs::records
