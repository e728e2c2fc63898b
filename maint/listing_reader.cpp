#include "maint/listing_reader.h"

#include <bit>
#include <cstring>

namespace vs::maint {
namespace {

// Line feeds in text, eight bytes at a time.
std::int64_t CountLineFeeds(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101U;
  constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FU;
  std::int64_t count = 0;
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= text.size(); i += sizeof(std::uint64_t)) {
    std::uint64_t x = 0;
    std::memcpy(&x, text.data() + i, sizeof x);
    // The top bit of each byte that is a line feed, exactly.
    const std::uint64_t y = x ^ (kOnes * '\n');
    count += std::popcount(~(((y & kLows) + kLows) | y | kLows));
  }
  for (; i < text.size(); ++i) count += text[i] == '\n';
  return count;
}

}  // namespace

ListingReader::ListingReader(const platform::File& file) {
  failed_ = mapped_.Map(file.fd()) != 0;
  text_ = mapped_.bytes();
}

bool ListingReader::Next(std::string_view& piece) {
  const std::size_t available = text_.size() - at_;
  if (available == 0) return false;
  const std::size_t window = available < kPieceSize ? available : kPieceSize;
  const char* start = text_.data() + at_;
  const void* line_feed = std::memchr(start, '\n', window);
  const std::size_t length =
      line_feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(line_feed) - start) + 1 : window;
  piece = std::string_view(start, length);
  at_ += length;
  continues_line_ = !line_ended_;
  line_ended_ = line_feed != nullptr;
  return true;
}

std::int64_t ListingReader::CountLines() {
  Rewind();
  if (text_.empty()) return 0;
  return CountLineFeeds(text_) + (text_.back() != '\n' ? 1 : 0);
}

void ListingReader::Rewind() {
  at_ = 0;
  continues_line_ = false;
  line_ended_ = true;
}

}  // namespace vs::maint
