#pragma once
// The matching rules of the searches: F tests the upper-cased file name
// against a wildcard pattern, K looks for a keyword in the name and the four
// description lines.
#include <string>

#include "platform/bytes.h"
#include "records/list_entry.h"

namespace vs::door {

enum class SearchKind { kFileName, kKeyword };

// The raw 221-byte record matches; out then holds it decoded with the fields
// the test upper-cased: F the name; K each field up to the one that holds the
// keyword (name, then description lines 1-4). word_upper is upper case.
bool MatchRecord(SearchKind kind, const platform::Byte* raw, const std::string& word_upper, records::ListEntry& out);

}  // namespace vs::door
