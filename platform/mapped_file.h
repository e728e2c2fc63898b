#pragma once
// A whole file mapped read-only, for reading a large file in one pass
// without copying it. Another program that cuts the file shorter while it
// is mapped would otherwise end this one (SIGBUS) at the first read behind
// the new end: those pages read as zeros instead, and truncated() tells.
#include <cstddef>
#include <string_view>

namespace vs::platform {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the bytes of an open file as they are now. Result: 0 or the errno;
  // an empty file maps as no bytes.
  int Map(int fd);
  void Unmap();

  std::string_view bytes() const { return {data_, size_}; }
  // The file was cut shorter while mapped: bytes() is no longer its text.
  bool truncated() const;

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  int guard_ = -1;  // slot of the truncation guard
};

}  // namespace vs::platform
