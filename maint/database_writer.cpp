/*
 * Buffers encoded list records in memory and writes them out about a megabyte at a time. Open
 * picks the mode: appending to the existing file, or building a replacement file. Add encodes
 * records and flushes at the threshold. Finish flushes, then closes or commits; Abandon undoes the
 * work instead. The first write failure stays in error_, and from then on Add refuses.
 */
#include "maint/database_writer.h"

#include <cerrno>
#include <cstring>

namespace vs::maint {
namespace {
constexpr std::size_t kFlushSize = 1 << 20;
}

bool DatabaseWriter::Open(std::string_view dos_path, bool append, std::string* error) {
  append_ = append;
  // One record of room past the threshold: Add encodes before checking and flushes once buffered_
  // reaches kFlushSize, so it never overruns.
  buffer_.resize(kFlushSize + records::ListEntry::kSize);
  if (append) {
    platform::OpenFlags flags;
    flags.access = platform::Access::kReadWrite;
    flags.create = true;
    errno = 0;
    if (file_.OpenDos(dos_path, flags) != 0) {
      *error = errno != 0 ? std::strerror(errno) : "cannot open " + std::string(dos_path);
      return false;
    }
    // A torn tail left by an interrupted writer is overwritten, so the new
    // records stay on record boundaries.
    const std::int64_t whole = file_.Size() / static_cast<std::int64_t>(records::ListEntry::kSize);
    records_in_file_ = whole;
    records_before_ = whole;
    const std::int64_t end = whole * static_cast<std::int64_t>(records::ListEntry::kSize);
    if (!file_.Truncate(end) || !file_.Seek(end)) {
      *error = std::strerror(errno);
      return false;
    }
    return true;
  }
  replacement_ = std::make_unique<platform::ReplacementFile>(dos_path);
  if (!replacement_->ok()) {
    *error = replacement_->error();
    return false;
  }
  return true;
}

bool DatabaseWriter::Add(const records::ListEntry& entry) {
  if (!error_.empty()) return false;
  entry.Encode(buffer_.data() + buffered_);
  buffered_ += records::ListEntry::kSize;
  ++records_in_file_;
  return buffered_ < kFlushSize || Flush();
}

bool DatabaseWriter::Flush() {
  if (buffered_ == 0) return true;
  const std::string_view bytes(reinterpret_cast<const char*>(buffer_.data()), buffered_);
  bool ok = append_ ? file_.Write(bytes) : replacement_->Write(bytes);
  // The buffer is emptied even on failure; only the first error is kept.
  buffered_ = 0;
  if (!ok && error_.empty()) error_ = append_ ? std::strerror(errno) : replacement_->error();
  return ok;
}

void DatabaseWriter::Abandon() {
  buffered_ = 0;
  if (append_) {
    // Cuts back to the record count found at Open, dropping every record appended since.
    if (file_.is_open()) file_.Truncate(records_before_ * static_cast<std::int64_t>(records::ListEntry::kSize));
  } else {
    replacement_.reset();
  }
}

bool DatabaseWriter::Finish(std::string* error) {
  // A stored error skips the flush, and that error is reported.
  bool ok = error_.empty() && Flush();
  if (ok) {
    if (append_) {
      ok = file_.Close() == 0;
      if (!ok) error_ = std::strerror(errno);
    } else {
      ok = replacement_->Commit();
      if (!ok) error_ = replacement_->error();
    }
  }
  if (!ok) *error = error_;
  return ok;
}

}  // namespace vs::maint
