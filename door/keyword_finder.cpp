#include "door/keyword_finder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vs::door {

using platform::Byte;

namespace {

bool IsLetter(Byte c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
Byte FoldBit(Byte c) { return IsLetter(c) ? 0x20 : 0; }
Byte Upper(Byte c) { return c >= 'a' && c <= 'z' ? static_cast<Byte>(c - 32) : c; }

}  // namespace

KeywordFinder::KeywordFinder(std::string_view keyword_upper) : keyword_(keyword_upper) {
  const auto first = static_cast<Byte>(keyword_.front());
  const auto last = static_cast<Byte>(keyword_.back());
  first_fold_ = FoldBit(first);
  first_ = static_cast<Byte>(first | first_fold_);
  last_fold_ = FoldBit(last);
  last_ = static_cast<Byte>(last | last_fold_);
}

bool KeywordFinder::MatchesAt(const Byte* at) const {
  for (std::size_t i = 0; i < keyword_.size(); ++i)
    if (Upper(at[i]) != static_cast<Byte>(keyword_[i])) return false;
  return true;
}

const Byte* KeywordFinder::Find(const Byte* begin, const Byte* end) const {
  const std::size_t k = keyword_.size();
  if (static_cast<std::size_t>(end - begin) < k) return end;
  // Last position where the keyword can still begin.
  const Byte* const last_start = end - k;
  const Byte* at = begin;
#if defined(__SSE2__)
  // Sixteen starting positions at a time: the first and the last keyword
  // byte must both fit before the rest is compared.
  const __m128i first_fold = _mm_set1_epi8(static_cast<char>(first_fold_));
  const __m128i first = _mm_set1_epi8(static_cast<char>(first_));
  const __m128i last_fold = _mm_set1_epi8(static_cast<char>(last_fold_));
  const __m128i last = _mm_set1_epi8(static_cast<char>(last_));
  while (last_start - at >= 16) {
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k - 1));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(heads, first_fold), first),
                                       _mm_cmpeq_epi8(_mm_or_si128(tails, last_fold), last));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(both));
    while (mask != 0) {
      const Byte* candidate = at + __builtin_ctz(mask);
      if (MatchesAt(candidate)) return candidate;
      mask &= mask - 1;
    }
    at += 16;
  }
#endif
  for (; at <= last_start; ++at)
    if (static_cast<Byte>(at[0] | first_fold_) == first_ && MatchesAt(at)) return at;
  return end;
}

}  // namespace vs::door
