#pragma once
// Whole-record access for the editors of the setup program: each call opens
// the file, does its one job and closes it again.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
#include "platform/replace_file.h"
#include "records/record_file.h"

namespace vs::setup {

inline platform::OpenFlags EditFlags(bool create) {
  platform::OpenFlags flags;
  flags.access = platform::Access::kReadWrite;
  flags.create = create;
  return flags;
}

// Every whole record. Result: 0 or a DosError.
template <class Record>
int ReadRecords(std::string_view path, std::vector<Record>& out, bool create = false) {
  records::RecordFile<Record> file;
  const int rc = file.Open(path, EditFlags(create), {}, 5000);
  if (rc != platform::kDosOk) return rc;
  out = file.ReadRest();
  return platform::kDosOk;
}

// Writes record index in place; index equal to the count appends.
template <class Record>
int WriteRecord(std::string_view path, std::int64_t index, const Record& record) {
  records::RecordFile<Record> file;
  const int rc = file.Open(path, EditFlags(false), {}, 5000);
  if (rc != platform::kDosOk) return rc;
  if (!file.Write(index, record)) return platform::kDosWriteFault;
  return file.Close();
}

template <class Record>
int ReadRecord(std::string_view path, std::int64_t index, Record& out) {
  records::RecordFile<Record> file;
  const int rc = file.Open(path, EditFlags(false), {}, 5000);
  if (rc != platform::kDosOk) return rc;
  return file.Read(index, out) ? platform::kDosOk : platform::kDosReadFault;
}

// The pack at the end of an editor visit: drop_marked keeps only the rows
// whose Deleted is 0; otherwise every row stays, with its mark cleared. The
// file is held deny-all meanwhile and replaced through a temporary file
// beside it, so a failure leaves it as it was. Empty result, or the reason.
template <class Record>
std::string PackRecords(std::string_view path, bool drop_marked) {
  records::RecordFile<Record> file;
  platform::OpenFlags flags = EditFlags(false);
  flags.share = platform::Share::kDenyAll;
  const int rc = file.Open(path, flags, {}, 5000);
  if (rc != platform::kDosOk) return "cannot open (DOS error " + std::to_string(rc) + ")";
  std::vector<Record> kept;
  for (Record& r : file.ReadRest()) {
    if (drop_marked && r.Deleted != 0) continue;
    r.Deleted = 0;
    kept.push_back(r);
  }
  std::string error;
  if (!platform::ReplaceFileContents(path, records::EncodeRecords(kept), &error))
    return error.empty() ? "write error" : error;
  return {};
}

}  // namespace vs::setup
