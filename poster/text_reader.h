#pragma once
// The poster's reader for DOS text files: a line ends at a carriage return;
// line feeds and the end-of-file character 26 are dropped wherever they
// stand; a line longer than 255 characters is cut into pieces of 255.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "poster/file_access.h"

namespace vs::poster {

class TextReader {
 public:
  static constexpr std::size_t kMaxLine = 255;

  // Opens a host path (as the directory search found it, not looked up
  // again) shared for reading, trying tries times while another program
  // holds it. Result: 0 or a DOS error.
  int Open(const std::string& host_path, int tries = kRetryCount);
  // The next line; LineRead() tells whether one was read.
  std::string ReadLine();
  bool LineRead() const { return line_read_; }
  // Offset of the start of the last line read.
  std::int64_t LineStart() const { return line_start_; }
  void Close();

 private:
  bool Fill();
  platform::File file_;
  std::uint8_t buffer_[1024] = {};
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::int64_t buffer_start_ = 0;
  std::int64_t line_start_ = 0;
  bool line_read_ = false;
  bool at_end_ = false;
};

}  // namespace vs::poster
