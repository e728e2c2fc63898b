#pragma once
// List databases (ListName.DAT): read sequentially or by record number.
#include <cstdint>
#include <string_view>

#include "records/list_entry.h"
#include "records/record_file.h"

namespace vs::records {

class ListDatabase {
 public:
  // Read-only, without denying others. Result: 0 or a DosError.
  int Open(std::string_view dos_path);
  int Close() { return file_.Close(); }

  // Next whole record; false at the end.
  bool Next(ListEntry& out);
  // Number (from 1) of the record Next reads.
  std::int64_t next_number() const { return next_number_; }
  // Makes record n (from 1) the next one; false when n < 1.
  bool SeekNumber(std::int64_t n);
  // Record n (from 1); false when there is no whole record n. Leaves the
  // sequential position after record n.
  bool ReadNumber(std::int64_t n, ListEntry& out);
  // Number of whole records.
  std::int64_t Count() const { return file_.Count(); }

 private:
  RecordFile<ListEntry> file_;
  std::int64_t next_number_ = 1;
};

struct ListLookup {
  int error = 0;  // DosError of the open
  bool found = false;
  ListEntry entry;
};

// The first entry whose FileName equals file_name without regard to case.
ListLookup FindListEntry(std::string_view dos_path, std::string_view file_name);

}  // namespace vs::records
