#pragma once
// Small pieces shared by the Hudson, Squish and Ezycom bases.
#include <cstddef>
#include <string>
#include <string_view>

namespace vs::poster {

// Sets or clears the bits of flag in bits.
template <class T>
void SetFlag(T& bits, T flag, bool on) {
  bits = static_cast<T>(on ? (bits | flag) : (bits & ~flag));
}

// An area text made of a number in its first digits characters and a
// directory after it ("001C:\RA\MSGBASE"). The number is 0 when unreadable;
// the directory gets a trailing backslash. fits is false when the directory
// is longer than max_dir characters: such a path is refused rather than cut
// to a different directory.
struct AreaPath {
  long number = 0;
  std::string directory;
  bool fits = true;
};
AreaPath SplitAreaPath(std::string_view text, std::size_t digits, std::size_t max_dir);

}  // namespace vs::poster
