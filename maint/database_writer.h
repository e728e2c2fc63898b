#pragma once
// Writes a list database with large buffered writes. A new database is
// built beside the old one and replaces it only when complete, so a door
// browsing meanwhile never sees a half-written file; an appended one gets its
// records behind the last whole record.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/replace_file.h"
#include "records/list_entry.h"

namespace vs::maint {

class DatabaseWriter {
 public:
  // Result: true when the database can be written; error says why not.
  bool Open(std::string_view dos_path, bool append, std::string* error);
  bool Add(const records::ListEntry& entry);
  // Writes what is buffered and puts the database in place.
  bool Finish(std::string* error);
  // Leaves the database as it was before Open: an appended part is cut off
  // again, a new database is never put in place.
  void Abandon();
  // Whole records in the file after Finish.
  std::int64_t records_in_file() const { return records_in_file_; }
  const std::string& error() const { return error_; }

 private:
  bool Flush();

  bool append_ = false;
  platform::File file_;  // append mode
  std::unique_ptr<platform::ReplacementFile> replacement_;
  std::vector<platform::Byte> buffer_;
  std::size_t buffered_ = 0;
  std::int64_t records_in_file_ = 0;
  std::int64_t records_before_ = 0;
  std::string error_;
};

}  // namespace vs::maint
