#pragma once
// Deletes the posted text files of a run of many on a second thread, a batch
// at a time. On ext4 an unlink costs about as much as saving the message (the
// inode and its blocks are freed), and the second thread is woken once for a
// batch, since waking it for each file costs more than the unlink.
//
// At most kMostInHand files are posted and not yet deleted at any moment: a
// run killed outright leaves them, and the next run posts them again (as it
// does the one file that a run killed between a save and its delete leaves).
// The console gets what deleting in line writes: an empty line for each file
// deleted, before anything said of a later file (Settle).
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <ostream>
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
  DeleteBehind(std::ostream& console, bool behind);
  ~DeleteBehind();  // settles
  DeleteBehind(const DeleteBehind&) = delete;
  DeleteBehind& operator=(const DeleteBehind&) = delete;

  // Hands over a posted text file (host path) for deleting.
  void Delete(std::string path);
  // Waits until every file handed over is deleted, and writes their lines.
  void Settle();

 private:
  void Work();
  void WriteDeletedLines(std::size_t count);

  std::ostream& console_;
  std::mutex mutex_;
  std::condition_variable work_;  // the second thread waits for a batch
  std::condition_variable done_;  // Delete and Settle wait for deletes
  std::vector<std::string> waiting_;
  std::size_t in_hand_ = 0;  // handed over, not yet deleted (or failed to)
  std::size_t deleted_ = 0;  // deleted, their lines not yet written
  bool settling_ = false;
  bool stopping_ = false;
  std::thread worker_;  // last: it starts once the rest is set
};

}  // namespace vs::poster
