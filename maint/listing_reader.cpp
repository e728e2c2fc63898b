#include "maint/listing_reader.h"

#include <cstring>

namespace vs::maint {

ListingReader::ListingReader(platform::File& file, std::size_t buffer_size)
    : file_(file), buffer_(buffer_size < 2 * kPieceSize ? 2 * kPieceSize : buffer_size) {}

// Keeps the unread bytes and reads behind them until the buffer is full or
// the file ends.
bool ListingReader::Fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (!at_eof_ && end_ < buffer_.size()) {
    long n = file_.Read(buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0) {
      failed_ = true;
      at_eof_ = true;
      return false;
    }
    if (n == 0) at_eof_ = true;
    end_ += static_cast<std::size_t>(n);
  }
  return true;
}

bool ListingReader::Next(std::string_view& piece) {
  if (end_ - begin_ < kPieceSize && !at_eof_) Fill();
  const std::size_t available = end_ - begin_;
  if (available == 0) return false;
  const std::size_t window = available < kPieceSize ? available : kPieceSize;
  const char* start = buffer_.data() + begin_;
  const void* line_feed = std::memchr(start, '\n', window);
  const std::size_t length =
      line_feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(line_feed) - start) + 1 : window;
  piece = std::string_view(start, length);
  begin_ += length;
  continues_line_ = !line_ended_;
  line_ended_ = line_feed != nullptr;
  return true;
}

std::int64_t ListingReader::CountLines() {
  std::int64_t lines = 0;
  char last = '\n';
  if (Rewind()) {
    for (long n; (n = file_.Read(buffer_.data(), buffer_.size())) > 0;) {
      const char* const end = buffer_.data() + n;
      for (const char* at = buffer_.data(); (at = static_cast<const char*>(std::memchr(at, '\n', end - at))); ++at)
        ++lines;
      last = end[-1];
    }
  }
  if (last != '\n') ++lines;
  Rewind();
  return lines;
}

bool ListingReader::Rewind() {
  begin_ = end_ = 0;
  at_eof_ = false;
  failed_ = false;
  continues_line_ = false;
  line_ended_ = true;
  return file_.Seek(0);
}

}  // namespace vs::maint
