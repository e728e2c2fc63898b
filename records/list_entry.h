#pragma once
// List database (ListName.DAT): 221-byte entries, numbered from 1.
//
//   0 FileName[13]   13 DescLine1[51]   64 DescLine2[51]
// 115 DescLine3[51] 166 DescLine4[51]  217 SizeKb i32
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/bytes.h"

namespace vs::records {

struct ListEntry {
  static constexpr std::size_t kSize = 221;
  static constexpr std::size_t kDescWidth = 51;

  std::string FileName;
  std::string DescLine1;
  std::string DescLine2;
  std::string DescLine3;
  std::string DescLine4;
  std::int32_t SizeKb = 0;

  // Description line 1-4, for loops over the four lines.
  const std::string& DescLine(int line) const;
  std::string& DescLine(int line);

  void Encode(platform::Byte* out) const;
  static ListEntry Decode(const platform::Byte* in);

  friend bool operator==(const ListEntry&, const ListEntry&) = default;
};

}  // namespace vs::records
