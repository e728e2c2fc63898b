#pragma once
// A remote system's list database read through a large buffer: searches go
// over hundreds of thousands of records, one read call per buffer, and hand
// out the raw 221-byte records so a search decodes only what it shows.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "platform/file.h"
#include "records/list_entry.h"

namespace vs::door {

class DatabaseReader {
 public:
  // Read-only, without denying others. Result: 0 or a DosError.
  int Open(std::string_view dos_path);
  void Close();

  // Next whole record (raw bytes, valid until the next call); null at the end.
  const platform::Byte* NextRaw();
  bool Next(records::ListEntry& out);
  // The whole records buffered next, at least one unless at the end (then
  // null); they count as read. Valid until the next call.
  const platform::Byte* NextBlock(std::size_t& records);
  // Number (from 1) of the record that Next reads.
  std::int64_t next_number() const { return next_number_; }
  // Makes record n (from 1) the next one.
  void SeekNumber(std::int64_t n);
  // Record n; false when there is no whole record n.
  bool ReadNumber(std::int64_t n, records::ListEntry& out);
  // No whole record left to read.
  bool AtEnd() const { return next_number_ > count_; }

 private:
  bool Fill();

  platform::File file_;
  std::vector<platform::Byte> buffer_;
  std::size_t begin_ = 0;  // next unread byte in buffer_
  std::size_t end_ = 0;    // bytes held in buffer_
  std::int64_t next_number_ = 1;
  std::int64_t count_ = 0;
};

// The keyword occurs in the field text (up to its NUL) by the CP437 case
// rule. keyword_upper must be upper case (cp437::Upper) already.
bool FieldContains(const platform::Byte* field, std::size_t width, std::string_view keyword_upper);

}  // namespace vs::door
