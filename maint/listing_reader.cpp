#include "maint/listing_reader.h"

#include <cstring>

namespace vs::maint {
namespace {

// Line feeds in text, eight bytes at a time: each byte lane of a sum
// counts the line feeds in its place, for up to 255 steps before the lanes
// are added up.
std::int64_t CountLineFeeds(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101U;
  constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FU;
  constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFU;
  constexpr std::uint64_t kShortOnes = 0x0001000100010001U;
  constexpr int kMaxSteps = 255;
  std::int64_t count = 0;
  std::size_t i = 0;
  while (i + sizeof(std::uint64_t) <= text.size()) {
    std::uint64_t lanes = 0;
    for (int step = 0; step < kMaxSteps && i + sizeof(std::uint64_t) <= text.size(); ++step) {
      std::uint64_t x = 0;
      std::memcpy(&x, text.data() + i, sizeof x);
      // The top bit of each byte that is a line feed, exactly; moved down
      // to a one.
      const std::uint64_t y = x ^ (kOnes * '\n');
      lanes += ~(((y & kLows) + kLows) | y | kLows) >> 7;
      i += sizeof(std::uint64_t);
    }
    const std::uint64_t pairs = (lanes & kEvenBytes) + ((lanes >> 8) & kEvenBytes);
    count += static_cast<std::int64_t>((pairs * kShortOnes) >> 48);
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
