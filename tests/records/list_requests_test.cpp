/*
 * Runs eight forked writers against one LISTREQ.VSD while the first also removes a GONE request
 * that was there before. The file must end with exactly one entry per writer.
 */
#include "records/list_requests.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "tests/platform/temp_dir.h"

namespace vs::records {
namespace {

// FREQ, PACK and an arriving list may change the file at the same moment:
// every change must survive.
TEST(ListRequests, ConcurrentChangesAreAllKept) {
  testing::TempDir dir;
  const std::string path = dir / "LISTREQ.VSD";
  ASSERT_TRUE(AddListRequest(path, {"GONE", "2:250/1", "2026-12-01"}, nullptr));
  constexpr int kWriters = 8;
  std::vector<pid_t> writers;
  for (int n = 0; n < kWriters; ++n) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int round = 0; round < 10; ++round) {
        const ListRequest request{"L" + std::to_string(n), "2:250/" + std::to_string(100 + n), "2026-12-13"};
        // Each writer adds the same list and address ten times; the final count of eight shows
        // that a repeat adds no second entry.
        ok = ok && AddListRequest(path, request, nullptr);
      }
      if (n == 0) ok = ok && RemoveListRequests(path, "GONE", "2:250/1", nullptr);
      _exit(ok ? 0 : 1);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // An add or removal lost to a concurrent change would show here as fewer than eight entries or a
  // surviving GONE.
  const std::vector<ListRequest> requests = ReadListRequests(path);
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(kWriters));
  for (const ListRequest& request : requests) EXPECT_NE(request.list_name, "GONE");
}

}  // namespace
}  // namespace vs::records
