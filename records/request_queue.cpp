/*
 * Works on FREQFILE.DAT, the queue of QueuedRequest records. Appends, single-state updates and
 * rewrites hold the file through LockForReplace, while ReadQueue only opens it. QueueRewrite runs
 * in order: Begin locks and rewinds, and ReadNext walks and counts records. Then Replace writes
 * the kept records plus every whole record not yet read, or Abandon releases the lock.
 */
#include "records/request_queue.h"

#include <sys/stat.h>

#include <array>

#include "platform/dos_error.h"
#include "platform/find_files.h"
#include "platform/replace_file.h"

namespace vs::records {

using platform::Byte;

namespace {
constexpr std::int64_t kRecordSize = static_cast<std::int64_t>(QueuedRequest::kSize);
}

int AppendRequests(std::string_view dos_path, const std::vector<QueuedRequest>& requests,
                   const std::function<void()>& idle, int timeout_ms) {
  RecordFile<QueuedRequest> queue;
  const int rc = platform::LockForReplace(queue.file(), dos_path, timeout_ms, idle);
  if (rc != platform::kDosOk) return rc;
  // The end counts only whole records, so a torn tail is written over. For example, a 160-byte
  // file holds 2 records and the batch starts at byte 152.
  const std::int64_t end = queue.Count() * kRecordSize;
  const std::string bytes = EncodeRecords(requests);
  if (!queue.file().Seek(end) || !queue.file().Write(bytes)) {
    // All or nothing: a half-written batch would be half-remembered.
    queue.file().Truncate(end);
    return platform::kDosWriteFault;
  }
  return queue.Close();
}

QueueRead ReadQueue(std::string_view dos_path, const std::function<void()>& idle, std::size_t max_records) {
  QueueRead result;
  RecordFile<QueuedRequest> queue;
  result.error = queue.Open(dos_path, platform::OpenFlags{}, idle);
  if (result.error == platform::kDosOk) result.records = queue.ReadRest(max_records);
  return result;
}

int QueueRewrite::Begin(std::string_view dos_path, int timeout_ms, const std::function<void()>& idle) {
  dos_path_ = dos_path;
  records_read_ = 0;
  // A batch run never creates the queue; only a door's append does.
  if (!platform::FileExists(dos_path)) return platform::kDosFileNotFound;
  const int rc = platform::LockForReplace(queue_.file(), dos_path, timeout_ms, idle);
  if (rc != platform::kDosOk) return rc;
  return queue_.Seek(0) ? platform::kDosOk : platform::kDosReadFault;
}

std::uint64_t QueueRewrite::inode() const {
  struct stat st;
  // Gives 0 when fstat fails.
  return fstat(queue_.file().fd(), &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
}

bool QueueRewrite::ReadNext(QueuedRequest& out) {
  if (!queue_.ReadNext(out)) return false;
  ++records_read_;
  return true;
}

bool QueueRewrite::Replace(const std::vector<QueuedRequest>& kept, std::string* error,
                           const BeforeCommit& before_commit) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!queue_.is_open()) return fail("the queue is not locked");
  // The rest goes over byte for byte; a torn last record is not a record.
  const std::int64_t from = records_read_ * kRecordSize;
  const std::int64_t to = queue_.Count() * kRecordSize;
  std::string bytes = EncodeRecords(kept);
  if (to > from) {
    const std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(to - from));
    if (!queue_.file().Seek(from) ||
        !queue_.file().ReadExact(bytes.data() + start, static_cast<std::size_t>(to - from)))
      return fail("cannot read " + dos_path_);
  }
  platform::ReplacementFile replacement(dos_path_);
  if (!replacement.ok() || !replacement.Write(bytes))
    return fail(replacement.error().empty() ? "cannot write " + dos_path_ : replacement.error());
  // before_commit sees the replacement's inode before the replacement takes the queue's place. If
  // it returns false, Replace fails without calling Commit.
  if (before_commit && !before_commit(replacement.inode())) return fail("the run's pending work could not be recorded");
  if (!replacement.Commit())
    return fail(replacement.error().empty() ? "cannot write " + dos_path_ : replacement.error());
  queue_.Close();
  return true;
}

void QueueRewrite::Abandon() { queue_.Close(); }

int UpdateRequestState(std::string_view dos_path, std::int64_t index, const QueuedRequest& expected,
                       std::int16_t new_state) {
  if (!platform::FileExists(dos_path)) return platform::kDosFileNotFound;
  RecordFile<QueuedRequest> queue;
  const int rc = platform::LockForReplace(queue.file(), dos_path);
  if (rc != platform::kDosOk) return rc;
  QueuedRequest current;
  // The stored record must equal expected field for field, or the result is kQueueRecordMoved and
  // nothing is written.
  if (!queue.Read(index, current) || current != expected) return kQueueRecordMoved;
  std::array<Byte, 2> state;
  platform::PutI16(state.data(), new_state);
  // Only the two State bytes are rewritten. For example, index 3 writes bytes 296 and 297, and the
  // other fields stay as they are on disk.
  if (!queue.file().Seek(index * kRecordSize + 68) || !queue.file().Write(state.data(), state.size()))
    return platform::kDosWriteFault;
  return platform::kDosOk;
}

}  // namespace vs::records
