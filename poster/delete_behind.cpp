/*
 * Deletes files either in line or through a worker thread fed in batches. Delete queues a path and
 * blocks while kMostInHand are outstanding. The worker wakes for a full batch, for Settle's
 * request for the rest, or for the destructor's stop. The mutex guards the queue, flags and
 * counters. The worker unlinks with the lock released and adds its successes to deleted_, which
 * Delete and Settle hand back and reset.
 */
#include "poster/delete_behind.h"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>
#include <system_error>
#include <utility>

namespace vs::poster {
namespace {

// The directory of the files deleted last, held open: the files of a run
// share one, and a delete by the name in it spares walking the whole path.
class OpenDirectory {
 public:
  OpenDirectory() = default;
  ~OpenDirectory() { Close(); }
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;

  bool Unlink(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ::unlink(path.c_str()) == 0;
    const std::string_view dir = std::string_view(path).substr(0, slash + 1);
    // The cached directory includes its trailing slash. A path in another directory closes the old
    // descriptor and opens the new one; if that open fails, deletes go by full path until the
    // directory changes.
    if (dir != dir_) {
      Close();
      dir_ = dir;
      fd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd_ < 0) return ::unlink(path.c_str()) == 0;
    return ::unlinkat(fd_, path.c_str() + slash + 1, 0) == 0;
  }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string dir_;
  int fd_ = -1;
};

}  // namespace

DeleteBehind::DeleteBehind(bool behind) {
  if (!behind) return;
  try {
    worker_ = std::thread(&DeleteBehind::Work, this);
  } catch (const std::system_error&) {
    // No thread to be had (a limit on the user's processes): deletes in line.
  }
}

DeleteBehind::~DeleteBehind() {
  // Settling first empties the queue, so once stopping_ is set the worker finds nothing waiting
  // and returns.
  Settle();
  if (!worker_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  worker_.join();
}

std::size_t DeleteBehind::Delete(std::string path) {
  if (!worker_.joinable()) return ::unlink(path.c_str()) == 0 ? 1 : 0;
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return in_hand_ < kMostInHand; });
  waiting_.push_back(std::move(path));
  ++in_hand_;
  // Only reaching exactly kBatch wakes the worker. A queue that grows past kBatch while the worker
  // is busy is picked up by the wait predicate when the worker comes back.
  const bool batch_ready = waiting_.size() == kBatch;
  const std::size_t deleted = std::exchange(deleted_, 0);
  lock.unlock();
  if (batch_ready) work_.notify_one();
  return deleted;
}

std::size_t DeleteBehind::Settle() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (in_hand_ > 0) {
    settling_ = true;
    work_.notify_one();
    done_.wait(lock, [this] { return in_hand_ == 0; });
    settling_ = false;
  }
  return std::exchange(deleted_, 0);
}

void DeleteBehind::Work() {
  OpenDirectory directory;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || waiting_.size() >= kBatch || (settling_ && !waiting_.empty()); });
    if (waiting_.empty()) return;  // stopping, everything settled
    // The batch is taken out whole and the lock is released, so Delete can queue more paths while
    // the unlinks run.
    const std::vector<std::string> batch = std::exchange(waiting_, {});
    lock.unlock();
    std::size_t deleted = 0;
    for (const std::string& path : batch) deleted += directory.Unlink(path) ? 1 : 0;
    lock.lock();
    // Failed unlinks leave in_hand_ as well, so a file that cannot be deleted never blocks Delete
    // or Settle.
    in_hand_ -= batch.size();
    deleted_ += deleted;
    done_.notify_all();
  }
}

}  // namespace vs::poster
