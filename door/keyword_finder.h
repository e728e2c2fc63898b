#pragma once
// Finds a keyword in raw list database bytes without regard to the case of
// ASCII letters, sixteen positions per step: searches over every system look
// at each record only where the keyword may stand, then test it exactly.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace vs::door {

class KeywordFinder {
 public:
  // keyword_upper: not empty, upper case already.
  explicit KeywordFinder(std::string_view keyword_upper);

  // First position in [begin, end) where the whole keyword stands; end when
  // there is none.
  const platform::Byte* Find(const platform::Byte* begin, const platform::Byte* end) const;

 private:
  bool MatchesAt(const platform::Byte* at) const;

  std::string keyword_;
  // A letter is compared with 0x20 set on both sides, anything else as it is.
  platform::Byte first_fold_ = 0, first_ = 0;
  platform::Byte last_fold_ = 0, last_ = 0;
};

}  // namespace vs::door
