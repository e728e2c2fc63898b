#pragma once
// A typed fixed-record file: count, read record n, write record n, append.
// Every record type has kSize, Encode(Byte*) and static Decode(const Byte*).
// Only whole records count; a short last record is never read.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "platform/file.h"

namespace vs::records {

template <class Record>
class RecordFile {
 public:
  static constexpr std::size_t kSize = Record::kSize;

  // Opens through OpenShared (access-denied retry). Result: 0 or a DosError.
  int Open(std::string_view dos_path, const platform::OpenFlags& flags, const std::function<void()>& idle = {},
           int timeout_ms = 20000) {
    return platform::OpenShared(file_, dos_path, flags, idle, timeout_ms);
  }
  int Close() { return file_.Close(); }
  bool is_open() const { return file_.is_open(); }
  platform::File& file() { return file_; }
  const platform::File& file() const { return file_; }

  // Number of whole records.
  std::int64_t Count() const {
    const std::int64_t size = file_.Size();
    return size < 0 ? 0 : size / static_cast<std::int64_t>(kSize);
  }

  // Positions so that ReadNext reads record index (from 0).
  // An index whose offset no file position holds is refused.
  bool Seek(std::int64_t index) {
    constexpr std::int64_t kMaxIndex = INT64_MAX / static_cast<std::int64_t>(kSize);
    return index >= 0 && index <= kMaxIndex && file_.Seek(index * static_cast<std::int64_t>(kSize));
  }

  // Next whole record from the current position; false at the end.
  bool ReadNext(Record& out) {
    std::array<platform::Byte, kSize> raw;
    if (!file_.ReadExact(raw.data(), raw.size())) return false;
    out = Record::Decode(raw.data());
    return true;
  }

  bool Read(std::int64_t index, Record& out) { return Seek(index) && ReadNext(out); }

  bool Write(std::int64_t index, const Record& record) {
    std::array<platform::Byte, kSize> raw{};
    record.Encode(raw.data());
    return Seek(index) && file_.Write(raw.data(), raw.size());
  }

  // Writes behind the last whole record, so a torn tail left by a crashed
  // writer is overwritten instead of shifting every later record.
  bool Append(const Record& record) { return Write(Count(), record); }

  // Reads from the current position to the end, at most max_records.
  std::vector<Record> ReadRest(std::size_t max_records = static_cast<std::size_t>(-1)) {
    std::vector<Record> records;
    Record record;
    while (records.size() < max_records && ReadNext(record)) records.push_back(record);
    return records;
  }

 private:
  platform::File file_;
};

// Encodes records back to back, ready for a whole-file replacement.
template <class Record>
std::string EncodeRecords(const std::vector<Record>& records) {
  std::string bytes(records.size() * Record::kSize, '\0');
  for (std::size_t i = 0; i < records.size(); ++i)
    records[i].Encode(reinterpret_cast<platform::Byte*>(bytes.data()) + i * Record::kSize);
  return bytes;
}

}  // namespace vs::records
