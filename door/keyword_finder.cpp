/*
 * Searches raw bytes for an upper-case keyword under the CP437 upper-case table. The constructor
 * picks two probe bytes: the rarest inner byte by Commonness, and the last byte. Each is kept in
 * upper and lower case. Find tests only the probes at each start, thirty-two starts per SSE2 pass
 * and then byte by byte, and confirms hits with MatchesAt. NextRecord rounds a hit back to its
 * record's start.
 */
#include "door/keyword_finder.h"

#include <array>

#include "cp437/letter_case.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vs::door {

using platform::Byte;

namespace {

// How often a byte stands in a file list's names and descriptions, roughly:
// blanks and common letters high, rare letters and CP437 beyond ASCII low.
int Commonness(Byte upper) {
  // Scores run from 100 for the blank downward. For example, 'E' at index 1 scores 99, 'Z' is
  // absent and below 0x80 so it scores 10, and any byte from 0x80 scores 0.
  static constexpr std::string_view kByFrequency = " ETAOINSRHLDCUMFPGWYB.0123456789VK-";
  const std::size_t at = kByFrequency.find(static_cast<char>(upper));
  if (at != std::string_view::npos) return 100 - static_cast<int>(at);
  return upper < 0x80 ? 10 : 0;
}

}  // namespace

KeywordFinder::KeywordFinder(std::string_view keyword_upper) : keyword_(keyword_upper) {
  const std::size_t last = keyword_.size() - 1;
  rare_at_ = 0;
  // The last byte is already a probe, so only the bytes before it compete. For "ZIP", 'I' scores
  // 95 and 'Z' scores 10, so rare_at_ stays 0 and the probes are 'Z' and 'P'. A one-byte keyword
  // uses that byte for both probes.
  for (std::size_t i = 1; i < last; ++i)
    if (Commonness(static_cast<Byte>(keyword_[i])) < Commonness(static_cast<Byte>(keyword_[rare_at_]))) rare_at_ = i;
  const auto rare = static_cast<Byte>(keyword_[rare_at_]);
  const auto tail = static_cast<Byte>(keyword_[last]);
  rare_[0] = rare;
  rare_[1] = static_cast<Byte>(cp437::LowerChar(static_cast<char>(rare)));
  last_[0] = tail;
  last_[1] = static_cast<Byte>(cp437::LowerChar(static_cast<char>(tail)));
}

bool KeywordFinder::MatchesAt(const Byte* at) const {
  // Each raw byte is mapped through the table before comparing, so every byte that upper-cases to
  // the keyword byte matches.
  const std::array<std::uint8_t, 256>& upper = cp437::UpperTable();
  for (std::size_t i = 0; i < keyword_.size(); ++i)
    if (upper[at[i]] != static_cast<Byte>(keyword_[i])) return false;
  return true;
}

const Byte* KeywordFinder::Find(const Byte* begin, const Byte* end) const {
  const std::size_t k = keyword_.size();
  if (static_cast<std::size_t>(end - begin) < k) return end;
  // Last position where the keyword can still begin.
  const Byte* const last_start = end - k;
  const Byte* at = begin;
#if defined(__SSE2__)
  // Thirty-two starting positions at a time: the rare and the last keyword
  // byte must both fit before the rest is compared.
  const __m128i rare_a = _mm_set1_epi8(static_cast<char>(rare_[0]));
  const __m128i rare_b = _mm_set1_epi8(static_cast<char>(rare_[1]));
  const __m128i last_a = _mm_set1_epi8(static_cast<char>(last_[0]));
  const __m128i last_b = _mm_set1_epi8(static_cast<char>(last_[1]));
  auto candidates = [&](const Byte* from) {
    const __m128i rare = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + rare_at_));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k - 1));
    return _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(rare, rare_a), _mm_cmpeq_epi8(rare, rare_b)),
                         _mm_or_si128(_mm_cmpeq_epi8(tail, last_a), _mm_cmpeq_epi8(tail, last_b)));
  };
  // Runs only while all thirty-two starts lie at or before last_start, so both 16-byte loads at
  // each probe offset stay inside [begin, end).
  while (last_start - at >= 32) {
    const __m128i low = candidates(at);
    const __m128i high = candidates(at + 16);
    if (_mm_movemask_epi8(_mm_or_si128(low, high)) != 0) {
      // Bit n of mask stands for the start at + n, with the low sixteen bits taken from the first
      // load and the high bits from the second. ctz takes the lowest set bit and mask &= mask - 1
      // clears it, so the earliest full match is returned.
      auto mask =
          static_cast<unsigned>(_mm_movemask_epi8(low)) | (static_cast<unsigned>(_mm_movemask_epi8(high)) << 16);
      while (mask != 0) {
        const Byte* candidate = at + __builtin_ctz(mask);
        if (MatchesAt(candidate)) return candidate;
        mask &= mask - 1;
      }
    }
    at += 32;
  }
#endif
  // This loop finishes what the SSE2 loop left, or does the whole search without SSE2; here only
  // the rare probe is tested first.
  for (; at <= last_start; ++at)
    if ((at[rare_at_] == rare_[0] || at[rare_at_] == rare_[1]) && MatchesAt(at)) return at;
  return end;
}

const Byte* KeywordFinder::NextRecord(const Byte* at, const Byte* end, std::size_t record_size) const {
  const Byte* found = Find(at, end);
  if (found == end) return end;
  // Rounds the hit offset down to a whole record. With record_size 221, a hit 500 bytes on gives
  // 500 / 221 * 221 = 442. The caller must still test that record's fields.
  return at + static_cast<std::size_t>(found - at) / record_size * record_size;
}

}  // namespace vs::door
