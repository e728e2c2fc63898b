#pragma once
// Temporary door directories, file bytes and screen searches for the setup
// program's tests.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "setup/toolkit/screen.h"
#include "setup/toolkit/terminal.h"

namespace vs::setup::testing {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/vsdsetup_test_XXXXXX";
    path_ = ::mkdtemp(pattern);
    path_ += '/';
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  // The directory with a trailing "/", usable as door directory text.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// The whole screen as lines of CP437 text.
inline bool ScreenHas(const toolkit::Screen& screen, const std::string& text) {
  for (int row = 1; row <= toolkit::kRows; ++row)
    if (screen.Text(row).find(text) != std::string::npos) return true;
  return false;
}

// Whether any screen shown at a key request had the text.
inline bool EverShown(const toolkit::ScriptedTerminal& term, const std::string& text) {
  for (std::size_t i = 0; i < term.keys_read(); ++i)
    if (ScreenHas(term.screen_at_key(i), text)) return true;
  return false;
}

}  // namespace vs::setup::testing
