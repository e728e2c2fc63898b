// A caller's search word against the records of a remote system's list:
// the F and K tests of one record, and the keyword finder that lets a search
// over every system skip records, which must never skip one the exact test
// takes. Input parts: the word as typed, then the list records.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cp437/letter_case.h"
#include "door/keyword_finder.h"
#include "door/list_match.h"
#include "fuzz/fuzz_support.h"
#include "records/list_entry.h"

using namespace vs;

namespace {

constexpr std::size_t kRecord = records::ListEntry::kSize;

bool Matches(door::SearchKind kind, const platform::Byte* record, const std::string& word_upper) {
  records::ListEntry entry;
  return door::MatchRecord(kind, record, word_upper, entry);
}

// The records the keyword search takes when the finder picks the candidates.
std::vector<std::size_t> FoundThroughFinder(const std::vector<platform::Byte>& records, const std::string& word_upper) {
  const door::KeywordFinder finder(word_upper);
  const platform::Byte* const begin = records.data();
  const platform::Byte* const end = begin + records.size();
  std::vector<std::size_t> found;
  const platform::Byte* at = begin;
  while (at != end) {
    const platform::Byte* hit = finder.Find(at, end);
    if (hit == end) break;
    if (hit < at || hit + word_upper.size() > end) std::abort();
    const platform::Byte* record = at + static_cast<std::size_t>(hit - at) / kRecord * kRecord;
    if (Matches(door::SearchKind::kKeyword, record, word_upper)) found.push_back((record - begin) / kRecord);
    at = record + kRecord;
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = fuzz::SplitParts(fuzz::AsText(data, size), 2);
  const std::string word_upper = cp437::Upper(parts[0]);
  // Whole records only, in a buffer of their exact size so that a read past
  // the last one is caught.
  const std::size_t count = parts[1].size() / kRecord;
  const std::vector<platform::Byte> records(parts[1].begin(), parts[1].begin() + count * kRecord);

  std::vector<std::size_t> expected;
  for (std::size_t i = 0; i < count; ++i) {
    Matches(door::SearchKind::kFileName, records.data() + i * kRecord, word_upper);
    if (Matches(door::SearchKind::kKeyword, records.data() + i * kRecord, word_upper)) expected.push_back(i);
  }
  if (!word_upper.empty() && FoundThroughFinder(records, word_upper) != expected) std::abort();
  return 0;
}
