#pragma once
// Finds a keyword in raw list database bytes by the CP437 case rule, sixteen
// positions per step: a search looks at each record only where the keyword
// may stand, then tests that record's fields exactly.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace vs::door {

class KeywordFinder {
 public:
  // keyword_upper: not empty, upper case (cp437::Upper) already.
  explicit KeywordFinder(std::string_view keyword_upper);

  // First position in [begin, end) where the whole keyword stands; end when
  // there is none.
  const platform::Byte* Find(const platform::Byte* begin, const platform::Byte* end) const;

  // Start of the first whole record of record_size bytes from at (a record's
  // start) on that may hold the keyword; end when none may.
  const platform::Byte* NextRecord(const platform::Byte* at, const platform::Byte* end, std::size_t record_size) const;

 private:
  bool MatchesAt(const platform::Byte* at) const;

  std::string keyword_;
  // Two keyword bytes checked first, each in either case: the rarest one in
  // text and the last one.
  std::size_t rare_at_ = 0;
  platform::Byte rare_[2] = {0, 0};
  platform::Byte last_[2] = {0, 0};
};

}  // namespace vs::door
