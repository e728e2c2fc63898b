#pragma once
// Small helpers for the poster's tests: a scratch directory, whole-file
// reads and writes, little-endian expectations and a fixed clock.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace vs::poster::testing {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vsposterXXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian numbers as they stand in a record.
inline std::string U16(std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
inline std::string U32(std::uint32_t v) {
  return U16(static_cast<std::uint16_t>(v)) + U16(static_cast<std::uint16_t>(v >> 16));
}
inline std::uint32_t GetU32At(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}
inline std::string Zeros(std::size_t n) { return std::string(n, '\0'); }
// A text in a NUL-padded field of width bytes.
inline std::string Field(std::string_view text, std::size_t width) {
  std::string f(text);
  f.resize(width, '\0');
  return f;
}

// 5 March 1995 14:07:09 on a clock that runs in UTC.
// A length-prefixed string field of capacity characters.
inline std::string Pascal(std::string_view text, std::size_t capacity) {
  std::string field(1, static_cast<char>(text.size()));
  field += text;
  field.resize(capacity + 1, '\0');
  return field;
}

// Area text of the numbered formats: the number in digits places, then the
// directory.
inline std::string NumberedArea(int number, int digits, const ScratchDir& dir) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", digits, number);
  return text + dir.path();
}

inline constexpr std::time_t kFixedNow = 794412429;

class FixedClock {
 public:
  explicit FixedClock(std::time_t now = kFixedNow) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    platform::SetClockForTesting([now] { return now; });
  }
  ~FixedClock() { platform::SetClockForTesting({}); }
};

// Runs body in a child process whose files cannot grow past limit bytes, as
// on a full disk. Result: whether body reported success (0).
inline bool SucceedsWithFileSizeLimit(std::uint64_t limit, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit size_limit{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &size_limit);
    ::_exit(body() == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vs::poster::testing
