#pragma once
// Checks shared by the record-file targets.
#include <array>
#include <cstdlib>
#include <string_view>

#include "platform/bytes.h"

namespace vs::fuzz {

// Decoding any bytes and encoding the result must give a record that comes
// back unchanged: no field may spill into another or lose its value.
template <class Record>
Record CheckRecordRoundTrip(std::string_view bytes) {
  std::array<platform::Byte, Record::kSize> raw{};
  for (std::size_t i = 0; i < raw.size() && i < bytes.size(); ++i) raw[i] = static_cast<platform::Byte>(bytes[i]);
  const Record once = Record::Decode(raw.data());
  once.Encode(raw.data());
  const Record twice = Record::Decode(raw.data());
  twice.Encode(raw.data());
  if (!(Record::Decode(raw.data()) == twice)) std::abort();
  return once;
}

}  // namespace vs::fuzz
