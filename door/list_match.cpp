#include "door/list_match.h"

#include "door/database_reader.h"
#include "platform/ascii_text.h"
#include "records/wild_match.h"

namespace vs::door {

using records::ListEntry;

bool MatchRecord(SearchKind kind, const platform::Byte* raw, const std::string& word_upper, ListEntry& out) {
  if (kind == SearchKind::kFileName) {
    std::string name = platform::UpperAscii(platform::GetText(raw, 13));
    if (!records::WildMatch(word_upper, name)) return false;
    out = ListEntry::Decode(raw);
    out.FileName = std::move(name);
    return true;
  }
  static constexpr std::size_t kOffsets[5] = {0, 13, 64, 115, 166};
  static constexpr std::size_t kWidths[5] = {13, 51, 51, 51, 51};
  int field = 0;
  while (field < 5 && !FieldContains(raw + kOffsets[field], kWidths[field], word_upper)) ++field;
  if (field == 5) return false;
  out = ListEntry::Decode(raw);
  out.FileName = platform::UpperAscii(out.FileName);
  for (int line = 1; line <= field; ++line) out.DescLine(line) = platform::UpperAscii(out.DescLine(line));
  return true;
}

}  // namespace vs::door
