#pragma once
// Expected record images built byte by byte from the documented offsets, so
// the encoders are checked against the layout and not against themselves.
#include <cstdint>
#include <string>
#include <string_view>

namespace vs::testing {

class Golden {
 public:
  explicit Golden(std::size_t size) : bytes_(size, '\0') {}
  Golden& Text(std::size_t offset, std::string_view text) {
    bytes_.replace(offset, text.size(), text);
    return *this;
  }
  Golden& U8(std::size_t offset, std::uint8_t v) {
    bytes_[offset] = static_cast<char>(v);
    return *this;
  }
  Golden& U16(std::size_t offset, std::uint16_t v) {
    bytes_[offset] = static_cast<char>(v & 0xFF);
    bytes_[offset + 1] = static_cast<char>(v >> 8);
    return *this;
  }
  Golden& U32(std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return *this;
  }
  const std::string& bytes() const { return bytes_; }
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(bytes_.data()); }

 private:
  std::string bytes_;
};

// Encodes a record into a string of its size.
template <class Record>
std::string Encoded(const Record& record) {
  std::string out(Record::kSize, '\x55');
  record.Encode(reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

}  // namespace vs::testing
