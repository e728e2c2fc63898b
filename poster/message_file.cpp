/*
 * Buffered random access to one host file through a single window of kWindowSize bytes. Seek sets
 * the offset, and Read and Write copy through the window, calling Load to move it. Load flushes a
 * changed window before reading the new one. window_start_, window_count_ (the valid bytes) and
 * changed_ are the shared state; Close and Flush write the window back.
 */
#include "poster/message_file.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_error.h"
#include "poster/file_access.h"

namespace vs::poster {

MessageFile::MessageFile() : window_(kWindowSize, 0) {}

MessageFile::~MessageFile() { Close(); }

int MessageFile::Open(const std::string& host_path, bool must_exist) {
  Close();
  platform::OpenFlags flags;
  flags.access = platform::Access::kReadWrite;
  flags.share = platform::Share::kDenyNone;
  flags.create = !must_exist;
  // Only access-denied results are retried, up to kRetryCount opens; any other result ends the
  // loop at once.
  int rc = platform::kDosAccessDenied;
  for (int attempt = 0; attempt < kRetryCount && rc == platform::kDosAccessDenied; ++attempt) {
    rc = file_.Open(host_path, flags);
  }
  window_start_ = 0;
  window_count_ = 0;
  changed_ = false;
  offset_ = 0;
  return rc;
}

int MessageFile::Close() {
  if (!file_.is_open()) return platform::kDosOk;
  const int flushed = Flush();
  const int closed = file_.Close();
  return flushed != platform::kDosOk ? flushed : closed;
}

int MessageFile::Flush() {
  if (!changed_) return platform::kDosOk;
  changed_ = false;
  return WriteAt(file_, window_start_, window_.data(), window_count_);
}

int MessageFile::Load(std::int64_t offset) {
  const int rc = Flush();
  // The window is emptied at the new offset even when flushing fails, so its old bytes are not
  // read again.
  window_start_ = offset;
  window_count_ = 0;
  if (rc != platform::kDosOk) return rc;
  const long got = ReadUpTo(file_, offset, window_.data(), window_.size());
  // A negative count is a read failure: the file's own error, or kDosReadFault when it gives none.
  if (got < 0) return file_.last_error() != 0 ? file_.last_error() : platform::kDosReadFault;
  window_count_ = static_cast<std::size_t>(got);
  return platform::kDosOk;
}

int MessageFile::Seek(std::int64_t offset) {
  offset_ = offset;
  // Within the window's span nothing is loaded, even past its valid bytes; Read and Write then
  // load on demand.
  if (offset >= window_start_ && offset < window_start_ + static_cast<std::int64_t>(kWindowSize)) {
    return platform::kDosOk;
  }
  return Load(offset);
}

std::size_t MessageFile::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t window_end = window_start_ + static_cast<std::int64_t>(window_count_);
    if (offset_ < window_start_ || offset_ >= window_end) {
      // An empty load means the end of the file, so Read returns fewer bytes. E.g. window 0..3999
      // full, offset 3990, count 20: 10 bytes are copied, then Load(4000) gives the other 10.
      if (Load(offset_) != platform::kDosOk || window_count_ == 0) break;
      continue;
    }
    const std::size_t at = static_cast<std::size_t>(offset_ - window_start_);
    const std::size_t n = std::min(count - done, window_count_ - at);
    std::memcpy(out + done, &window_[at], n);
    done += n;
    offset_ += static_cast<std::int64_t>(n);
  }
  return done;
}

int MessageFile::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t window_end = window_start_ + static_cast<std::int64_t>(window_count_);
    // Writing may extend the window's valid part, but never leave a gap in it.
    if (offset_ < window_start_ || offset_ > window_end ||
        offset_ >= window_start_ + static_cast<std::int64_t>(kWindowSize)) {
      const int rc = Load(offset_);
      if (rc != platform::kDosOk) return rc;
      continue;
    }
    const std::size_t at = static_cast<std::size_t>(offset_ - window_start_);
    const std::size_t n = std::min(count - done, kWindowSize - at);
    std::memcpy(&window_[at], in + done, n);
    // Writing at window_end, e.g. at offset 100 with 100 valid bytes, grows the valid part to 100
    // plus n.
    window_count_ = std::max(window_count_, at + n);
    changed_ = true;
    done += n;
    offset_ += static_cast<std::int64_t>(n);
  }
  return platform::kDosOk;
}

std::int64_t MessageFile::Size() {
  // Written bytes still held in the window may lie past the file's end on disk.
  return std::max(file_.Size(), window_start_ + static_cast<std::int64_t>(window_count_));
}

}  // namespace vs::poster
