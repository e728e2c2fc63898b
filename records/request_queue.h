#pragma once
// FREQFILE.DAT access. Every writer takes the replace lock on the file
// (platform LockForReplace): the door briefly, the batch programs from
// reading the queue to replacing it, so no request is lost and a failed
// rewrite leaves the old queue as it was.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/queued_request.h"
#include "records/record_file.h"

namespace vs::records {

inline constexpr std::string_view kQueueFileName = "FREQFILE.DAT";

// Appends the records behind the last whole record, creating the file when
// missing. Waits up to timeout_ms for a rewrite to finish, calling idle
// meanwhile. Result: 0 or a DosError (nothing was written then).
int AppendRequests(std::string_view dos_path, const std::vector<QueuedRequest>& requests,
                   const std::function<void()>& idle = {}, int timeout_ms = 60000);

struct QueueRead {
  int error = 0;  // 0 or the DosError of the open (kDosFileNotFound when missing)
  std::vector<QueuedRequest> records;
};

// Door duplicate check and setup viewer: every whole record (at most
// max_records), opened with the 20-second access-denied retry.
QueueRead ReadQueue(std::string_view dos_path, const std::function<void()>& idle = {},
                    std::size_t max_records = static_cast<std::size_t>(-1));

// Door, scanner and maintenance: read, decide, replace, all under the lock.
//
//   QueueRewrite rewrite;
//   if (rewrite.Begin(path) != 0) ...
//   while (table.size() < 600 && rewrite.ReadNext(r)) table.push_back(r);
//   ... rewrite.Replace(kept) ...
//
// Replace writes `kept`, then every record that ReadNext has not returned
// (records beyond the table and records appended meanwhile), unchanged.
// Destroying the object without Replace leaves the file untouched.
class QueueRewrite {
 public:
  // Locks the queue. Result: 0, kDosFileNotFound when there is no queue
  // (nothing is created), or another DosError.
  int Begin(std::string_view dos_path, int timeout_ms = 60000, const std::function<void()>& idle = {});
  // Next whole record in file order; false at the end.
  bool ReadNext(QueuedRequest& out);
  // The locked file's inode.
  std::uint64_t inode() const;
  // Number of records ReadNext has returned.
  std::int64_t records_read() const { return records_read_; }
  // Replaces the file atomically and releases the lock. On failure the old
  // file is intact and error (when given) says why. before_commit, when
  // given, runs when the new file is written but not yet in place, with the
  // inode it will have; false from it abandons the replace.
  using BeforeCommit = std::function<bool(std::uint64_t new_inode)>;
  bool Replace(const std::vector<QueuedRequest>& kept, std::string* error = nullptr,
               const BeforeCommit& before_commit = {});
  // Releases the lock, file untouched.
  void Abandon();

 private:
  RecordFile<QueuedRequest> queue_;
  std::string dos_path_;
  std::int64_t records_read_ = 0;
};

// Setup program: sets the State of record index in place, under the lock, but
// only when that record is still `expected` (a rewrite in between may have
// moved it). Result: 0, a DosError, or kQueueRecordMoved.
inline constexpr int kQueueRecordMoved = -1;
int UpdateRequestState(std::string_view dos_path, std::int64_t index, const QueuedRequest& expected,
                       std::int16_t new_state);

}  // namespace vs::records
