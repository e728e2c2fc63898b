// How long a caller waits for a keyword search (K) that matches nothing over
// a list database of 200,000 entries, from sending the word to the closing
// line, progress marks included, beside `grep -c -i` for the same word over
// the same file in the same run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records/freq_system.h"
#include "records/record_file.h"
#include "records/setup_record.h"
#include "tests/door/door_process.h"
#include "tools/mkdemo/demo_lists.h"

// The parent's environment is passed unchanged to the spawned grep.
extern char** environ;

namespace {

constexpr std::size_t kEntries = 200000;
constexpr int kRounds = 7;
// The search must find nothing, because each round waits for "... No Match Found".
const char* kWord = "zqxjv";

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Takes a copy, so the caller's order is untouched. For an even count it returns the upper middle.
// With kRounds = 7 it returns index 3, the true middle.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The clock starts before the spawn, so process start-up counts. Standard output goes to /dev/null
// through a file action on descriptor 1. The exit status is not checked: grep -c exits with 1 when
// nothing matches, which is the expected case here. A spawn failure returns -1.
double TimeGrep(const std::string& file) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> words = {"grep", "-c", "-i", kWord, file};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "grep", &actions, nullptr, argv.data(), environ) != 0) return -1;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  return Seconds(start);
}

}  // namespace

int main() {
  char pattern[] = "/tmp/vsbenchXXXXXX";
  const std::string dir = std::string(mkdtemp(pattern)) + "/";
  vs::records::SetupRecord setup;
  setup.NetmailDir = "C:\\";
  setup.LogFileName = "C:\\VSD%.LOG";
  setup.BbsType = vs::records::kBbsOthers;
  // The record is encoded into a zero-filled buffer of exactly SetupRecord::kSize bytes, which is
  // written out as the setup file.
  std::string setup_bytes(vs::records::SetupRecord::kSize, '\0');
  setup.Encode(reinterpret_cast<vs::platform::Byte*>(setup_bytes.data()));
  WriteBytes(dir + "VSDSETUP.CFG", setup_bytes);
  vs::records::FreqSystem system;
  // The list name "BIG" and the database file "BIG.DAT" written below share the same stem.
  system.ListName = "BIG";
  system.SystemAddress = "2:250/200";
  system.SystemName = "Big List";
  WriteBytes(dir + "SYSTEM.DAT", vs::records::EncodeRecords(std::vector<vs::records::FreqSystem>{system}));
  WriteBytes(dir + "VOSTRAND.CFG", "SystemName  Bench BBS");
  // An ANSI caller: every progress mark goes out with its colour changes.
  WriteBytes(dir + "DOOR32.SYS", "0\r\n-1\r\n38400\r\nBench\r\n1\r\nBench Caller\r\nBench\r\n20\r\n600\r\n1\r\n1\r\n");
  // Changing into the directory makes the relative BIG.DAT below land there.
  chdir(dir.c_str());
  if (vs::demo::WriteListDatabase("BIG.DAT", 1995, kEntries) != 0) {
    std::fprintf(stderr, "cannot write the list database in %s\n", dir.c_str());
    return 1;
  }

  vs::testing::DoorProcess door(dir, {"-DC:\\"}, {"VOSTRAND_DRIVES=C=" + dir});
  // Steps through the opening screen and the menu to the keyword prompt, so every round starts
  // from that prompt.
  door.Expect("to continue.");
  door.Send("\r");
  door.Expect("MAX FREQ: ");
  door.Send("k");
  door.Expect("Enter key word to search > ");
  std::vector<double> search, grep;
  // Timing grep just before each door search keeps both measurements under similar cache and load
  // conditions.
  for (int round = 0; round < kRounds; ++round) {
    grep.push_back(TimeGrep(dir + "BIG.DAT"));
    const auto start = std::chrono::steady_clock::now();
    door.Send(std::string(kWord) + "\r");
    // The search gets a much longer timeout than the other Expect calls, because it scans all
    // 200,000 entries.
    if (!door.Expect("... No Match Found", 60000)) return 1;
    search.push_back(Seconds(start));
    // Waiting for the prompt again, outside the timed span, leaves the door ready for the next
    // round.
    if (!door.Expect("Enter key word to search > ")) return 1;
  }
  // An empty keyword leads back to the menu, where "q" ends the door so Wait can return.
  door.Send("\r");
  door.Expect("MAX FREQ: ");
  door.Send("q");
  door.Wait();
  std::filesystem::remove_all(dir);

  const double search_s = Median(search), grep_s = Median(grep);
  // The size is printed as the entry count times 221 bytes.
  std::printf("K search, no match, %zu entries (%.1f MB), %d rounds, median:\n", kEntries, kEntries * 221 / 1e6,
              kRounds);
  std::printf("  door K search (word sent to closing line): %8.1f ms\n", search_s * 1000);
  std::printf("  grep -c -i over the same file:             %8.1f ms\n", grep_s * 1000);
  std::printf("  ratio: %.2f x grep (limit 3.00)\n", search_s / grep_s);
  // Exit code 0 means the median search is within three times the median grep, 2 means it is
  // slower, and 1 means setup or an Expect failed.
  return search_s <= 3 * grep_s ? 0 : 2;
}
