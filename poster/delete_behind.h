#pragma once
// Deletes the posted text files of a run of many on a second thread, a batch
// at a time. On ext4 an unlink costs about as much as saving the message (the
// inode and its blocks are freed), and the second thread is woken once for a
// batch, since waking it for each file costs more than the unlink.
//
// At most kMostInHand files are posted and not yet deleted at any moment: a
// run killed outright leaves them, and the next run posts them again (as it
// does the one file that a run killed between a save and its delete leaves).
// Delete and Settle tell how many files were deleted since they last told, so
// that the caller writes their empty lines where deleting in line would have.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vs::poster {

class DeleteBehind {
 public:
  static constexpr std::size_t kBatch = 16;
  static constexpr std::size_t kMostInHand = 4 * kBatch;

  // behind false, or no thread to be had: each file is deleted when it is
  // handed over (a run of one file has nothing to overlap its delete with).
  explicit DeleteBehind(bool behind);
  ~DeleteBehind();  // settles
  DeleteBehind(const DeleteBehind&) = delete;
  DeleteBehind& operator=(const DeleteBehind&) = delete;

  // Hands over a posted text file (host path) for deleting. Result: the
  // files deleted since the last call (this one, when deleted in line).
  std::size_t Delete(std::string path);
  // Waits until every file handed over is deleted. Result: as Delete's.
  std::size_t Settle();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable work_;  // the second thread waits for a batch
  std::condition_variable done_;  // Delete and Settle wait for deletes
  std::vector<std::string> waiting_;
  std::size_t in_hand_ = 0;  // handed over, not yet deleted (or failed to)
  std::size_t deleted_ = 0;  // deleted, not yet told
  bool settling_ = false;
  bool stopping_ = false;
  std::thread worker_;  // last: it starts once the rest is set
};

}  // namespace vs::poster
