/*
 * Tests the FREQFILE.DAT request queue. AppendRequests adds 76-byte QueuedRequest records.
 * QueueRewrite takes a lock in Begin and reads with ReadNext; Replace then writes the kept records
 * followed by every record it never read. UpdateRequestState changes one record's state only while
 * that record still matches a copy read earlier. Forked processes check that appends waiting on a
 * rewrite, and many appends racing many rewrites, lose no record and tear none.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/dos_error.h"
#include "records/request_queue.h"
#include "tests/platform/temp_dir.h"
#include "tests/records/golden.h"

namespace vs::records {
namespace {

QueuedRequest Request(const std::string& file, std::int16_t state = kStateSent,
                      const std::string& user = "Ann Caller") {
  QueuedRequest q;
  q.FileName = file;
  q.SystemAddress = "2:250/456";
  q.UserName = user;
  q.State = state;
  q.QueuedDay = 100;
  q.Cost = 3;
  return q;
}

std::vector<std::string> Names(const std::vector<QueuedRequest>& records) {
  std::vector<std::string> names;
  for (const auto& r : records) names.push_back(r.FileName);
  return names;
}

class RequestQueueTest : public ::testing::Test {
 protected:
  std::string path() const { return dir_ / "FREQFILE.DAT"; }
  std::vector<std::string> FileNames() const { return Names(ReadQueue(path()).records); }
  testing::TempDir dir_;
};

TEST_F(RequestQueueTest, AppendCreatesAndKeepsOrder) {
  EXPECT_EQ(ReadQueue(path()).error, platform::kDosFileNotFound);
  QueueRewrite batch;
  // Begin on a missing queue reports file-not-found and, unlike AppendRequests below, leaves no
  // file behind.
  EXPECT_EQ(batch.Begin(path()), platform::kDosFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(path()));
  ASSERT_EQ(AppendRequests(path(), {}), 0);  // an empty queue file appears
  EXPECT_EQ(dir_.Read("FREQFILE.DAT").size(), 0u);
  ASSERT_EQ(AppendRequests(path(), {Request("A.ZIP"), Request("B.ZIP")}), 0);
  ASSERT_EQ(AppendRequests(path(), {Request("C.ZIP")}), 0);
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"A.ZIP", "B.ZIP", "C.ZIP"}));
  // The file is nothing but the records' encodings back to back, in call order.
  EXPECT_EQ(dir_.Read("FREQFILE.DAT"), testing::Encoded(Request("A.ZIP")) + testing::Encoded(Request("B.ZIP")) +
                                           testing::Encoded(Request("C.ZIP")));
}

TEST_F(RequestQueueTest, TornTailIsNeitherReadNorShiftsLaterRecords) {
  // The file holds the 76 bytes of A followed by 30 torn bytes.
  dir_.Write("FREQFILE.DAT", testing::Encoded(Request("A.ZIP")) + std::string(30, 'x'));
  EXPECT_EQ(FileNames(), std::vector<std::string>{"A.ZIP"});
  ASSERT_EQ(AppendRequests(path(), {Request("B.ZIP")}), 0);
  // B starts at byte 76 and takes the place of the torn bytes, giving 152 bytes rather than 76 +
  // 30 + 76 = 182, so B stays on a record boundary.
  EXPECT_EQ(dir_.Read("FREQFILE.DAT").size(), 2 * 76u);
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"A.ZIP", "B.ZIP"}));
}

TEST_F(RequestQueueTest, RewriteCarriesUnreadRecordsOverByteForByte) {
  // Record 4 carries bytes behind its NULs, which must survive unchanged.
  std::string raw_tail = testing::Encoded(Request("D.ZIP"));
  // Bytes 6 to 12 lie inside the 13-byte file-name field but behind the NUL that ends D.ZIP, so
  // Decode drops them and only a raw copy keeps them.
  raw_tail.replace(6, 7, "garbage");
  dir_.Write("FREQFILE.DAT", testing::Encoded(Request("A.ZIP", kStateDeleted)) + testing::Encoded(Request("B.ZIP")) +
                                 testing::Encoded(Request("C.ZIP")) + raw_tail);
  QueueRewrite rewrite;
  ASSERT_EQ(rewrite.Begin(path()), 0);
  std::vector<QueuedRequest> table;
  QueuedRequest r;
  while (table.size() < 2 && rewrite.ReadNext(r)) table.push_back(r);  // a table of two
  // A and B are read; C and the raw D stay unread, for Replace to carry over.
  ASSERT_EQ(rewrite.records_read(), 2);
  // Drop DEL, mark B as DEL: as the batch programs do.
  std::vector<QueuedRequest> kept;
  for (auto q : table)
    if (q.State != kStateDeleted) {
      q.State = kStateDeleted;
      kept.push_back(q);
    }
  std::string error;
  // Replace writes the kept B first, then the unread C and D exactly as they were; A, left out of
  // kept, is gone.
  ASSERT_TRUE(rewrite.Replace(kept, &error)) << error;
  EXPECT_EQ(dir_.Read("FREQFILE.DAT"),
            testing::Encoded(Request("B.ZIP", kStateDeleted)) + testing::Encoded(Request("C.ZIP")) + raw_tail);
}

TEST_F(RequestQueueTest, RewriteKeepsRecordsAppendedWhileItWaits) {
  ASSERT_EQ(AppendRequests(path(), {Request("A.ZIP")}), 0);
  QueueRewrite rewrite;
  ASSERT_EQ(rewrite.Begin(path()), 0);
  QueuedRequest r;
  std::vector<QueuedRequest> table;
  while (rewrite.ReadNext(r)) table.push_back(r);
  // A door on another node tries to append now: it waits for the lock.
  const pid_t child = fork();
  if (child == 0) _exit(AppendRequests(path(), {Request("LATE.ZIP")}) == 0 ? 0 : 1);
  // The pause gives the child time to start its append and block on the rewrite's lock before
  // Replace runs.
  usleep(200 * 1000);
  ASSERT_TRUE(rewrite.Replace({}));  // A is dropped, nothing else is lost
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The late append lands after Replace gives up the lock, so it is the only record left.
  EXPECT_EQ(FileNames(), std::vector<std::string>{"LATE.ZIP"});
}

TEST_F(RequestQueueTest, AbandonedOrFailedRewriteLeavesTheQueue) {
  ASSERT_EQ(AppendRequests(path(), {Request("A.ZIP"), Request("B.ZIP")}), 0);
  const std::string before = dir_.Read("FREQFILE.DAT");
  {
    QueueRewrite rewrite;
    ASSERT_EQ(rewrite.Begin(path()), 0);
    QueuedRequest r;
    ASSERT_TRUE(rewrite.ReadNext(r));
  }  // scanner found no work
  // Destroying a QueueRewrite without calling Replace leaves the file byte for byte as it was.
  EXPECT_EQ(dir_.Read("FREQFILE.DAT"), before);
  QueueRewrite twice;
  ASSERT_EQ(twice.Begin(path()), 0);
  ASSERT_TRUE(twice.Replace({}));
  std::string error;
  EXPECT_FALSE(twice.Replace({}, &error));  // the lock is gone with the first
  EXPECT_FALSE(error.empty());
}

TEST_F(RequestQueueTest, UpdateStateOnlyWhenTheRecordIsStillThere) {
  ASSERT_EQ(AppendRequests(path(), {Request("A.ZIP"), Request("B.ZIP")}), 0);
  // seen holds the copies that each later UpdateRequestState compares with the record now at the
  // given index.
  const QueueRead seen = ReadQueue(path(), {}, 600);
  ASSERT_EQ(seen.records.size(), 2u);
  // Only record 1's state changes; record 0 stays equal to its earlier copy.
  ASSERT_EQ(UpdateRequestState(path(), 1, seen.records[1], kStateReceived), 0);
  EXPECT_EQ(ReadQueue(path()).records[1].State, kStateReceived);
  EXPECT_EQ(ReadQueue(path()).records[0], seen.records[0]);
  // A rewrite removed A meanwhile: record 1 is no longer B.
  QueueRewrite rewrite;
  ASSERT_EQ(rewrite.Begin(path()), 0);
  QueuedRequest r;
  ASSERT_TRUE(rewrite.ReadNext(r));
  ASSERT_TRUE(rewrite.Replace({}));
  // The rewrite read only A and replaced it with nothing, so B moved to index 0 and index 1 is
  // past the end; index 0 now holds B, not A, so both updates report kQueueRecordMoved.
  EXPECT_EQ(UpdateRequestState(path(), 1, seen.records[1], kStateDeleted), kQueueRecordMoved);
  EXPECT_EQ(UpdateRequestState(path(), 0, seen.records[0], kStateDeleted), kQueueRecordMoved);
}

// Eight door nodes append while a batch program rewrites the queue 50 times,
// keeping everything it reads: every appended record must be there once,
// whole.
TEST_F(RequestQueueTest, StressAppendsDuringRewrites) {
  constexpr int kAppenders = 8;
  constexpr int kAppendsEach = 40;
  constexpr int kRewrites = 50;
  ASSERT_EQ(AppendRequests(path(), {}), 0);

  std::vector<pid_t> children;
  for (int p = 0; p < kAppenders; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int i = 0;
      while (i < kAppendsEach) {
        // One or two records per call, as a door's visit may queue several.
        std::vector<QueuedRequest> batch;
        // Each appender makes a call of 1, then nineteen calls of 2, then a final call of 1: i
        // goes 0, 1, 3, 5, ..., 39, 40, which is 40 records in 21 calls.
        const int n = std::min(1 + i % 2, kAppendsEach - i);
        for (int k = 0; k < n; ++k, ++i)
          batch.push_back(Request("P" + std::to_string(p) + "N" + std::to_string(i) + ".ZIP", kStateSent,
                                  "Node " + std::to_string(p)));
        if (AppendRequests(path(), batch) != 0) _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  const pid_t rewriter = fork();
  ASSERT_GE(rewriter, 0);
  if (rewriter == 0) {
    for (int round = 0; round < kRewrites; ++round) {
      QueueRewrite rewrite;
      if (rewrite.Begin(path()) != 0) _exit(1);
      std::vector<QueuedRequest> all;
      QueuedRequest r;
      while (rewrite.ReadNext(r)) all.push_back(r);
      // The rewriter keeps every record it read, so any record missing at the end was lost, not
      // dropped.
      if (!rewrite.Replace(all)) _exit(2);
      usleep(1000);
    }
    _exit(0);
  }
  children.push_back(rewriter);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid;
  }

  const std::string bytes = dir_.Read("FREQFILE.DAT");
  // A length that is not a multiple of 76 would mean a torn record.
  ASSERT_EQ(bytes.size() % 76, 0u);
  std::map<std::string, int> seen;
  for (const QueuedRequest& q : ReadQueue(path()).records) {
    ++seen[q.FileName];
    // Whole records only: every field as the appender wrote it.
    const std::string node = q.FileName.substr(1, q.FileName.find('N') - 1);
    EXPECT_EQ(q.UserName, "Node " + node);
    EXPECT_EQ(q.SystemAddress, "2:250/456");
    EXPECT_EQ(q.State, kStateSent);
    EXPECT_EQ(q.Cost, 3);
  }
  // 320 distinct names, each counted once below, show that no record was lost or written twice.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kAppenders * kAppendsEach));
  for (int p = 0; p < kAppenders; ++p)
    for (int i = 0; i < kAppendsEach; ++i)
      EXPECT_EQ(seen["P" + std::to_string(p) + "N" + std::to_string(i) + ".ZIP"], 1) << p << "/" << i;
}

}  // namespace
}  // namespace vs::records
