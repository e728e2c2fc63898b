#pragma once
// Little-endian fields and fixed NUL-terminated text fields of on-disk
// records. Everything works on unsigned bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vs::platform {

using Byte = std::uint8_t;

inline std::uint16_t GetU16(const Byte* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::int16_t GetI16(const Byte* p) { return static_cast<std::int16_t>(GetU16(p)); }
inline std::uint32_t GetU32(const Byte* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t GetI32(const Byte* p) { return static_cast<std::int32_t>(GetU32(p)); }

inline void PutU16(Byte* p, std::uint16_t v) {
  p[0] = static_cast<Byte>(v);
  p[1] = static_cast<Byte>(v >> 8);
}
inline void PutI16(Byte* p, std::int16_t v) { PutU16(p, static_cast<std::uint16_t>(v)); }
inline void PutU32(Byte* p, std::uint32_t v) {
  p[0] = static_cast<Byte>(v);
  p[1] = static_cast<Byte>(v >> 8);
  p[2] = static_cast<Byte>(v >> 16);
  p[3] = static_cast<Byte>(v >> 24);
}
inline void PutI32(Byte* p, std::int32_t v) { PutU32(p, static_cast<std::uint32_t>(v)); }

// Text up to the first NUL, or the whole field when it holds none.
inline std::string GetText(const Byte* p, std::size_t width) {
  std::size_t n = 0;
  while (n < width && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Text into a field of width bytes: cut to width-1, NUL after it, rest zero.
inline void PutText(Byte* p, std::size_t width, std::string_view text) {
  if (width == 0) return;
  const std::size_t n = text.size() < width - 1 ? text.size() : width - 1;
  if (n > 0) std::memcpy(p, text.data(), n);
  std::memset(p + n, 0, width - n);
}

// Pascal string: length byte, then up to capacity characters.
inline std::string GetPascal(const Byte* p, std::size_t capacity) {
  std::size_t n = p[0] < capacity ? p[0] : capacity;
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}
inline void PutPascal(Byte* p, std::size_t capacity, std::string_view text) {
  std::size_t n = text.size() < capacity ? text.size() : capacity;
  p[0] = static_cast<Byte>(n);
  for (std::size_t i = 0; i < capacity; ++i) p[1 + i] = i < n ? static_cast<Byte>(text[i]) : 0;
}

}  // namespace vs::platform
