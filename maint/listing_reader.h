#pragma once
// A listing read the way CONVERT reads it: in pieces of at most 89 bytes,
// each ending after a line feed or when 89 bytes were taken, so a longer
// line comes as several pieces. Buffered, for listings of any size.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace vs::maint {

inline constexpr std::size_t kPieceSize = 89;

class ListingReader {
 public:
  explicit ListingReader(platform::File& file, std::size_t buffer_size = 1 << 20);

  // Next piece, valid until the next call; false at the end or on a read
  // error (failed() tells which).
  bool Next(std::string_view& piece);
  // Back to the start of the file.
  bool Rewind();
  // The lines from the start of the file to its end, counted in large
  // reads (a line longer than a piece counts once); then back to the
  // start. A read error ends the count early: the next reading meets it.
  std::int64_t CountLines();
  bool failed() const { return failed_; }
  // Whether the last piece is the rest of a line longer than a piece.
  bool continues_line() const { return continues_line_; }

 private:
  bool Fill();

  platform::File& file_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_eof_ = false;
  bool failed_ = false;
  bool continues_line_ = false;
  bool line_ended_ = true;
};

}  // namespace vs::maint
