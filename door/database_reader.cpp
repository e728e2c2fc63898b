/*
 * Reads fixed-size list records in order through one large buffer. Open counts whole records from
 * the file size. NextRaw, NextBlock and Next hand records out of the buffer, calling Fill when
 * less than a record remains, while next_number_ tracks the position so AtEnd needs no file call.
 * SeekNumber empties the buffer, so the next read refills from the new place.
 */
#include "door/database_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "cp437/letter_case.h"

namespace vs::door {
namespace {

constexpr std::size_t kRecord = records::ListEntry::kSize;
constexpr std::size_t kBufferRecords = 4096;  // about 900 KB per read

}  // namespace

int DatabaseReader::Open(std::string_view dos_path) {
  Close();
  const int error = file_.OpenDos(dos_path, platform::OpenFlags{});
  if (error != 0) return error;
  const std::int64_t size = file_.Size();
  // A trailing partial record is not counted: 1000 bytes of 221-byte records give 4, and a failed
  // size gives 0.
  count_ = size < 0 ? 0 : size / static_cast<std::int64_t>(kRecord);
  buffer_.resize(kBufferRecords * kRecord);
  return 0;
}

void DatabaseReader::Close() {
  if (file_.is_open()) file_.Close();
  begin_ = end_ = 0;
  next_number_ = 1;
  count_ = 0;
}

bool DatabaseReader::Fill() {
  // Keep a partial record, then read as many whole buffers as come.
  const std::size_t rest = end_ - begin_;
  // The leftover bytes of a split record move to the front so that the record ends up contiguous.
  if (rest > 0) std::memmove(buffer_.data(), buffer_.data() + begin_, rest);
  begin_ = 0;
  end_ = rest;
  // A read may return fewer bytes than asked, so this loops until one whole record is held; a
  // result of 0 or less ends the data.
  while (end_ < kRecord) {
    const long got = file_.Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got <= 0) return false;
    end_ += static_cast<std::size_t>(got);
  }
  return true;
}

const platform::Byte* DatabaseReader::NextRaw() {
  if (AtEnd()) return nullptr;
  if (end_ - begin_ < kRecord && !Fill()) return nullptr;
  const platform::Byte* record = buffer_.data() + begin_;
  begin_ += kRecord;
  ++next_number_;
  return record;
}

const platform::Byte* DatabaseReader::NextBlock(std::size_t& records) {
  records = 0;
  if (AtEnd()) return nullptr;
  if (end_ - begin_ < kRecord && !Fill()) return nullptr;
  // left caps the block at the counted records, so trailing partial bytes never go out: count 4
  // with next 3 gives at most 2.
  const auto left = static_cast<std::size_t>(count_ - next_number_ + 1);
  records = std::min((end_ - begin_) / kRecord, left);
  const platform::Byte* block = buffer_.data() + begin_;
  begin_ += records * kRecord;
  next_number_ += static_cast<std::int64_t>(records);
  return block;
}

bool DatabaseReader::Next(records::ListEntry& out) {
  const platform::Byte* raw = NextRaw();
  if (raw == nullptr) return false;
  out = records::ListEntry::Decode(raw);
  return true;
}

void DatabaseReader::SeekNumber(std::int64_t n) {
  if (n < 1) n = 1;
  begin_ = end_ = 0;
  next_number_ = n;
  file_.Seek((n - 1) * static_cast<std::int64_t>(kRecord));
}

bool DatabaseReader::ReadNumber(std::int64_t n, records::ListEntry& out) {
  if (n < 1 || n > count_) return false;
  SeekNumber(n);
  return Next(out);
}

bool FieldContains(const platform::Byte* field, std::size_t width, std::string_view keyword_upper) {
  const auto* nul = static_cast<const platform::Byte*>(std::memchr(field, 0, width));
  const std::size_t length = nul == nullptr ? width : static_cast<std::size_t>(nul - field);
  const std::size_t k = keyword_upper.size();
  // An empty keyword matches every field, even an empty one.
  if (k == 0) return true;
  if (k > length) return false;
  const std::array<platform::Byte, 256>& upper = cp437::UpperTable();
  const auto first = static_cast<platform::Byte>(keyword_upper[0]);
  for (std::size_t i = 0; i + k <= length; ++i) {
    if (upper[field[i]] != first) continue;
    std::size_t j = 1;
    while (j < k && upper[field[i + j]] == static_cast<platform::Byte>(keyword_upper[j])) ++j;
    if (j == k) return true;
  }
  return false;
}

}  // namespace vs::door
