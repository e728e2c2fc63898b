#pragma once
// A listing read the way CONVERT reads it: in pieces of at most 89 bytes,
// each ending after a line feed or when 89 bytes were taken, so a longer
// line comes as several pieces. The listing is mapped, not copied, so
// reading it again (the count, the study, the conversion) costs no reads.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file.h"
#include "platform/mapped_file.h"

namespace vs::maint {

inline constexpr std::size_t kPieceSize = 89;

class ListingReader {
 public:
  // The listing as it is when the reader is made.
  explicit ListingReader(const platform::File& file);

  // Next piece, valid while the reader lives; false at the end or when the
  // listing cannot be read (failed() tells which).
  bool Next(std::string_view& piece);
  // Back to the start of the listing.
  void Rewind();
  // The lines of the whole listing (a line longer than a piece counts
  // once); then back to the start.
  std::int64_t CountLines();
  // The listing could not be mapped, or was cut shorter while read.
  bool failed() const { return failed_ || mapped_.truncated(); }
  // Whether the last piece is the rest of a line longer than a piece.
  bool continues_line() const { return continues_line_; }

 private:
  platform::MappedFile mapped_;
  std::string_view text_;
  std::size_t at_ = 0;
  bool failed_ = false;
  bool continues_line_ = false;
  bool line_ended_ = true;
};

}  // namespace vs::maint
