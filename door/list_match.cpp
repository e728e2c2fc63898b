/*
 * Tests one raw list record. F upper-cases the 13-byte name and matches it against the pattern
 * with WildMatch. K checks the name and the four 51-byte description fields with FieldContains and
 * stops at the first field that holds the word.
 */
#include "door/list_match.h"

#include "cp437/letter_case.h"
#include "door/database_reader.h"
#include "records/wild_match.h"

namespace vs::door {

using records::ListEntry;

bool MatchRecord(SearchKind kind, const platform::Byte* raw, const std::string& word_upper, ListEntry& out) {
  if (kind == SearchKind::kFileName) {
    std::string name = cp437::Upper(platform::GetText(raw, 13));
    if (!records::WildMatch(word_upper, name)) return false;
    out = ListEntry::Decode(raw);
    // The upper-cased name replaces the decoded one, so the caller sees the name as it was
    // matched.
    out.FileName = std::move(name);
    return true;
  }
  static constexpr std::size_t kOffsets[5] = {0, 13, 64, 115, 166};
  static constexpr std::size_t kWidths[5] = {13, 51, 51, 51, 51};
  for (int field = 0; field < 5; ++field) {
    if (!FieldContains(raw + kOffsets[field], kWidths[field], word_upper)) continue;
    out = ListEntry::Decode(raw);
    out.FileName = cp437::Upper(out.FileName);
    return true;
  }
  return false;
}

}  // namespace vs::door
