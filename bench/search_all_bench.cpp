// How long a caller waits for a keyword search over every system (menu S)
// that matches nothing, over 50 systems of 200,000 entries each, from sending
// the word to the closing line, beside `grep -c -i` for the same word over
// the same 50 files in the same run (in the run's locale and byte by byte). The databases (about 2.2 GB) go to a
// temporary directory (VS_BENCH_DIR or /tmp) and are removed at the end.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "records/freq_system.h"
#include "records/record_file.h"
#include "records/setup_record.h"
#include "tests/door/door_process.h"
#include "tools/mkdemo/demo_lists.h"

// The environment is copied from here and may be adjusted for each grep.
extern char** environ;

namespace {

constexpr int kSystems = 50;
constexpr std::size_t kEntries = 200000;
constexpr int kRounds = 5;
const char* kWord = "zqxjv";

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Returns the 1-, 5- and 15-minute load figures separated by spaces. Without /proc/loadavg the
// three strings stay empty.
std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

struct Spread {
  double median, low, high;
};

// Sorts a copy and takes index size / 2 as the median, which is index 2 for kRounds = 5, with the
// first and last values as the range.
Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

// One grep process over all the files, as a sysop would run it: in the
// locale of this run, or byte by byte (LC_ALL=C), grep's fastest way.
double TimeGrep(const std::vector<std::string>& files, bool bytewise) {
  std::vector<std::string> words = {"grep", "-c", "-i", kWord};
  words.insert(words.end(), files.begin(), files.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The bytewise run removes any LC_ALL entry and adds LC_ALL=C, so grep sees exactly one setting.
  // c_locale and words must outlive the spawn, because env and argv point into their buffers.
  std::string c_locale = "LC_ALL=C";
  std::vector<char*> env;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!bytewise || std::string_view(*entry).substr(0, 7) != "LC_ALL=") env.push_back(*entry);
  if (bytewise) env.push_back(c_locale.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The clock starts after argv and env are built, so only the spawn and grep's run are timed.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "grep", &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn returns -1. The exit status is not checked, because grep -c exits with 1 when
  // nothing matches, which is the expected result here.
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return Seconds(start);
}

// Writes the setup, 50 list databases and the system list into dir, and adds each database path to
// files. Returns an empty string on success, or an error message for the first database that could
// not be written.
std::string SetUp(const std::string& dir, std::vector<std::string>& files) {
  vs::records::SetupRecord setup;
  setup.NetmailDir = "C:\\";
  setup.LogFileName = "C:\\VSD%.LOG";
  setup.BbsType = vs::records::kBbsOthers;
  std::string setup_bytes(vs::records::SetupRecord::kSize, '\0');
  setup.Encode(reinterpret_cast<vs::platform::Byte*>(setup_bytes.data()));
  WriteBytes(dir + "VSDSETUP.CFG", setup_bytes);
  std::vector<vs::records::FreqSystem> systems;
  for (int i = 0; i < kSystems; ++i) {
    char list[16], address[32], name[32];
    // System i gets derived names, for example i = 0 gives SYS01, 2:250/100, "Bench System 01",
    // SYS01.DAT and seed 1995, while i = 49 gives SYS50, 2:250/149 and seed 2044.
    std::snprintf(list, sizeof list, "SYS%02d", i + 1);
    std::snprintf(address, sizeof address, "2:250/%d", 100 + i);
    std::snprintf(name, sizeof name, "Bench System %02d", i + 1);
    vs::records::FreqSystem system;
    system.ListName = list;
    system.SystemAddress = address;
    system.SystemName = name;
    systems.push_back(system);
    const std::string file = std::string(list) + ".DAT";
    if (vs::demo::WriteListDatabase(dir + file, 1995 + static_cast<std::uint64_t>(i), kEntries) != 0)
      return "cannot write " + dir + file;
    files.push_back(dir + file);
  }
  // The system list is written only after every database exists.
  WriteBytes(dir + "SYSTEM.DAT", vs::records::EncodeRecords(systems));
  WriteBytes(dir + "VOSTRAND.CFG", "SystemName  Bench BBS");
  // An ANSI caller: progress and status lines go out with their colours.
  WriteBytes(dir + "DOOR32.SYS", "0\r\n-1\r\n38400\r\nBench\r\n1\r\nBench Caller\r\nBench\r\n20\r\n600\r\n1\r\n1\r\n");
  return {};
}

int Run(const std::string& dir) {
  std::vector<std::string> files;
  const auto made = std::chrono::steady_clock::now();
  if (const std::string error = SetUp(dir, files); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // 50 × 200,000 × 221 bytes / 1e9 gives the 2.21 GB printed here.
  std::printf("%d list databases of %zu entries written in %.1f s (%.2f GB)\n", kSystems, kEntries, Seconds(made),
              kSystems * kEntries * 221 / 1e9);
  // This untimed run also reads all 50 files once before the first measured round.
  TimeGrep(files, true);  // both start from the page cache
  const std::string load_before = LoadAverage();

  vs::testing::DoorProcess door(dir, {"-DC:\\"}, {"VOSTRAND_DRIVES=C=" + dir});
  door.Expect("to continue.");
  door.Send("\r");
  // From the opening screen, "A" at the selection prompt leads to the MAX FREQ menu, where each
  // round starts.
  door.Expect("Enter selection or press [ENTER] to continue> ");
  door.Send("A");
  door.Expect("MAX FREQ: ");
  std::vector<double> search, grep, grep_c, ratio, ratio_c;
  // Each round times both grep variants, then the door search. It stores ratios against this
  // round's own grep times, so a busy moment affects both sides of a ratio.
  for (int round = 0; round < kRounds; ++round) {
    grep.push_back(TimeGrep(files, false));
    grep_c.push_back(TimeGrep(files, true));
    door.Send("s");
    if (!door.Expect("to exit > ")) return 1;
    door.Send("k");
    if (!door.Expect("Enter key word to search > ")) return 1;
    const auto start = std::chrono::steady_clock::now();
    door.Send(std::string(kWord) + "\r");
    // The long timeout covers a scan of all 50 databases.
    if (!door.Expect("... No Match Found", 300000)) return 1;
    search.push_back(Seconds(start));
    ratio.push_back(search.back() / grep.back());
    ratio_c.push_back(search.back() / grep_c.back());
    // Acknowledging the result returns the door to MAX FREQ for the next round.
    if (!door.Expect("press [AnyKey] to continue")) return 1;
    door.Send(" ");
    if (!door.Expect("MAX FREQ: ")) return 1;
  }
  door.Send("q");
  door.Wait();

  const Spread s = SpreadOf(search), g = SpreadOf(grep), r = SpreadOf(ratio);
  const Spread gc = SpreadOf(grep_c), rc = SpreadOf(ratio_c);
  // The label follows the usual precedence, LC_ALL, then LC_CTYPE, then LANG, skipping empty
  // values. It shows "C" when none is set.
  const char* locale = std::getenv("LC_ALL");
  if (locale == nullptr || *locale == '\0') locale = std::getenv("LC_CTYPE");
  if (locale == nullptr || *locale == '\0') locale = std::getenv("LANG");
  std::printf("Search all systems (S), keyword, no match, %d systems x %zu entries, %d rounds:\n", kSystems, kEntries,
              kRounds);
  const std::string locale_label =
      std::string("grep -c -i, locale ") + (locale != nullptr && *locale != '\0' ? locale : "C") + ":";
  std::printf("  %-44s median %8.1f ms  (%.1f - %.1f)\n", "door S search (word sent to closing line):", s.median * 1000,
              s.low * 1000, s.high * 1000);
  std::printf("  %-44s median %8.1f ms  (%.1f - %.1f)\n", locale_label.c_str(), g.median * 1000, g.low * 1000,
              g.high * 1000);
  std::printf("  %-44s median %8.1f ms  (%.1f - %.1f)\n", "LC_ALL=C grep -c -i (byte by byte):", gc.median * 1000,
              gc.low * 1000, gc.high * 1000);
  std::printf("  ratio per round: %.2f x grep (%.2f - %.2f), %.2f x LC_ALL=C grep (%.2f - %.2f), limit 1.00\n",
              r.median, r.low, r.high, rc.median, rc.low, rc.high);
  std::printf("  load average before / after: %s / %s (%ld cores)\n", load_before.c_str(), LoadAverage().c_str(),
              sysconf(_SC_NPROCESSORS_ONLN));
  // Pass or fail is judged only on the median ratio against the bytewise grep: 0 when the door is
  // no slower, 2 otherwise, and 1 for setup or Expect failures.
  return rc.median <= 1.0 ? 0 : 2;
}

}  // namespace

int main() {
  const char* base = std::getenv("VS_BENCH_DIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/vsallXXXXXX";
  // mkdtemp fills in the X's of the template in place, so pattern becomes the real directory name.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = pattern + "/";
  const int code = Run(dir);
  // The directory is removed whatever Run returned, including after its early failures.
  std::filesystem::remove_all(dir);
  return code;
}
