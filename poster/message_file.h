#pragma once
// A buffered file of the stored-message base: reads and writes go through a
// 4000-byte window that is written back when it changed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"

namespace vs::poster {

class MessageFile {
 public:
  static constexpr std::size_t kWindowSize = 4000;

  MessageFile();
  ~MessageFile();
  MessageFile(const MessageFile&) = delete;
  MessageFile& operator=(const MessageFile&) = delete;

  // Opens a host path read and write, deny none; created when missing unless
  // must_exist. Result: 0 or a DOS error.
  int Open(const std::string& host_path, bool must_exist);
  int Close();  // writes a changed window back; 0 or the first DOS error
  bool is_open() const { return file_.is_open(); }

  // At the current offset through the window; results are DOS errors.
  // Read gives the count it got (less at the end of the file).
  std::size_t Read(void* buffer, std::size_t count);
  int Write(const void* buffer, std::size_t count);
  int Seek(std::int64_t offset);
  int Flush();
  std::int64_t Size();
  std::int64_t Offset() const { return offset_; }

 private:
  int Load(std::int64_t offset);
  platform::File file_;
  std::vector<std::uint8_t> window_;
  std::int64_t window_start_ = 0;
  std::size_t window_count_ = 0;
  bool changed_ = false;
  std::int64_t offset_ = 0;
};

}  // namespace vs::poster
