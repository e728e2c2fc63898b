/*
 * Wraps a RecordFile of ListEntry with numbering from 1. next_number_ holds the number Next will
 * read, and Open, Next, SeekNumber and ReadNumber keep it in step with the file position.
 * FindListEntry scans a database from the start for a file name that matches without regard to
 * case.
 */
#include "records/list_database.h"

#include "platform/dos_error.h"
#include "platform/ascii_text.h"

namespace vs::records {

int ListDatabase::Open(std::string_view dos_path) {
  next_number_ = 1;
  return file_.Open(dos_path, platform::OpenFlags{}, {}, 0);
}

bool ListDatabase::Next(ListEntry& out) {
  if (!file_.ReadNext(out)) return false;
  ++next_number_;
  return true;
}

bool ListDatabase::SeekNumber(std::int64_t n) {
  // Number n is index n - 1, so number 5 seeks to byte 4 × 221 = 884.
  if (n < 1 || !file_.Seek(n - 1)) return false;
  next_number_ = n;
  return true;
}

bool ListDatabase::ReadNumber(std::int64_t n, ListEntry& out) {
  // The Count check refuses a number past the last whole record before any seek.
  if (n < 1 || n > Count() || !file_.Read(n - 1, out)) return false;
  next_number_ = n + 1;
  return true;
}

ListLookup FindListEntry(std::string_view dos_path, std::string_view file_name) {
  ListLookup result;
  ListDatabase database;
  result.error = database.Open(dos_path);
  if (result.error != platform::kDosOk) return result;
  ListEntry entry;
  while (database.Next(entry)) {
    if (platform::EqualsIgnoreCase(entry.FileName, file_name)) {
      result.found = true;
      result.entry = entry;
      break;
    }
  }
  return result;
}

}  // namespace vs::records
