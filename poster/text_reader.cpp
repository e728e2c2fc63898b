/*
 * Reads a DOS text file through a 1024-byte buffer; Fill refills it and keeps buffer_start_ at the
 * file offset of the buffer's first byte, from which ReadLine reports where each line began.
 */
#include "poster/text_reader.h"

#include "platform/dos_error.h"
#include "poster/file_access.h"

namespace vs::poster {

namespace {
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kEof = 26;
}  // namespace

int TextReader::Open(const std::string& host_path, int tries) {
  count_ = next_ = 0;
  buffer_start_ = line_start_ = 0;
  at_end_ = false;
  const int rc = OpenHostForReading(file_, host_path, tries);
  if (rc != platform::kDosOk) return rc;
  line_read_ = Fill();
  return platform::kDosOk;
}

bool TextReader::Fill() {
  buffer_start_ += static_cast<std::int64_t>(count_);
  next_ = 0;
  // A short read of a disk file has met its end: no read is spent to hear it.
  const long n = file_.is_open() && !at_end_ ? file_.Read(buffer_, sizeof buffer_) : -1;
  count_ = n > 0 ? static_cast<std::size_t>(n) : 0;
  at_end_ = count_ < sizeof buffer_;
  return count_ > 0;
}

std::string TextReader::ReadLine() {
  std::string line;
  if (next_ == count_) Fill();
  // A line feed directly after the carriage return that ended the previous line is skipped before
  // the start is taken: "AB\r\nCD" gives "AB", then "CD" starting at offset 4.
  if (next_ < count_ && buffer_[next_] == kLf) ++next_;
  line_start_ = buffer_start_ + static_cast<std::int64_t>(next_);
  line_read_ = false;
  for (;;) {
    if (next_ == count_ && !Fill()) break;
    const std::uint8_t c = buffer_[next_++];
    if (c == kLf || c == kEof) continue;
    if (c == kCr) {
      line_read_ = true;
      break;
    }
    line.push_back(static_cast<char>(c));
    line_read_ = true;
    // The rest of a longer line comes back from the next call.
    if (line.size() == kMaxLine) break;
  }
  return line;
}

void TextReader::Close() { file_.Close(); }

}  // namespace vs::poster
