#pragma once
// The matching rules of the searches: F tests the upper-cased file name
// against a wildcard pattern, K looks for a keyword in the name and the four
// description lines; both by the CP437 case rule.
#include <string>

#include "platform/bytes.h"
#include "records/list_entry.h"

namespace vs::door {

enum class SearchKind { kFileName, kKeyword };

// The raw 221-byte record matches; out then holds it decoded, its name upper
// case and its description lines as stored (one case rule for every line
// shown). word_upper is upper case (cp437::Upper).
bool MatchRecord(SearchKind kind, const platform::Byte* raw, const std::string& word_upper, records::ListEntry& out);

}  // namespace vs::door
