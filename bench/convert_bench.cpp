// CONVERT without switches (the layout found from the listing) over a
// generated all-files listing of about a million lines (area
// headers in box characters, file lines, continuation lines), timed beside
// awk '{print $1, $2}' over the same file in the same run.
//
//   vs_convert_bench [lines]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "maint/convert.h"
#include "maint/convert_settings.h"
#include "frame/frame.h"

namespace {

const char* const kWords[] = {"Utility",   "to",      "convert", "files",  "from",    "the",     "archive",  "BBS",
                              "door",      "game",    "with",    "many",   "options", "ANSI",    "graphics", "v2.1",
                              "shareware", "FidoNet", "mailer",  "editor", "network", "support", "fast",     "new"};

// Builds a description by appending randomly chosen words, each followed by a space, until the
// text reaches max_length - 10 characters. The last word may carry it past that point. With 45 the
// loop stops at 35 or more characters, so the result runs from about 34 to 44 characters once the
// trailing space is gone.
std::string Description(std::mt19937& rng, std::size_t max_length) {
  std::string text;
  while (text.size() < max_length - 10) {
    text += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    text += ' ';
  }
  // With the 45 used here the loop body always runs, so there is a trailing space to drop.
  text.pop_back();
  return text;
}

// Writes the listing; returns the number of lines.
long WriteListing(const std::string& path, long wanted) {
  std::ofstream out(path, std::ios::binary);
  // A fixed seed makes the listing the same on every run, so timings from different runs describe
  // the same input.
  std::mt19937 rng(42);
  long lines = 0;
  long area = 0;
  char buffer[160];
  while (lines < wanted) {
    if (lines % 400 == 0) {
      ++area;
      out << "\r\n\xC9" << std::string(60, '\xCD') << "\xBB\r\n";
      // The empty string padded by %-36s puts 36 spaces between the title and the closing edge
      // character.
      std::snprintf(buffer, sizeof buffer, "\xBA Area %4ld: Files of the month %-36s\xBA\r\n", area, "");
      out << buffer << "\xC8" << std::string(60, '\xCD') << "\xBC\r\n\r\n";
      lines += 5;
    }
    std::snprintf(buffer, sizeof buffer, "%-12s %9u  %02u-%02u-9%u %s\r\n",
                  ("F" + std::to_string(lines) + ".ZIP").c_str(), static_cast<unsigned>(rng() % 5000000),
                  static_cast<unsigned>(rng() % 12 + 1), static_cast<unsigned>(rng() % 28 + 1),
                  static_cast<unsigned>(rng() % 10), Description(rng, 45).c_str());
    out << buffer;
    ++lines;
    // Writes 0 to 3 continuation lines, indented 33 spaces. They stop early once the wanted count
    // is reached.
    for (unsigned more = rng() % 4; more > 0 && lines < wanted; --more, ++lines)
      out << std::string(33, ' ') << Description(rng, 45) << "\r\n";
  }
  // The returned count can exceed wanted, because a header adds five lines and a file line is
  // written whenever the count is still below wanted. For example, wanted 3 gives the 5 header
  // lines plus one file line: 6.
  return lines;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A value of -1 marks "not measured". KeepBest treats a negative best as empty, and a failed awk
// run returns this default.
struct Timing {
  double wall = -1;
  double cpu = -1;  // user + system
};

// Adds user and system time: whole seconds from tv_sec, and microseconds divided by 1e6.
double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wall and CPU minima are kept separately, so the two best figures can come from different rounds.
void KeepBest(Timing& best, const Timing& t) {
  if (best.wall < 0 || t.wall < best.wall) best.wall = t.wall;
  if (best.cpu < 0 || t.cpu < best.cpu) best.cpu = t.cpu;
}

Timing TimeAwk(const std::string& listing) {
  // Flushing before fork keeps buffered stdout from being written a second time by the child.
  std::fflush(stdout);
  // The clock starts before fork, so awk's process start counts in its wall time.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::FILE* null = std::freopen("/dev/null", "w", stdout);
    (void)null;
    // The child's stdout already goes to /dev/null, so awk's printing costs its own time but does
    // not reach the console. If exec fails, _exit(127) reports the failure as a nonzero status.
    execlp("awk", "awk", "{print $1, $2}", listing.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 returns the child's own resource usage, which keeps awk's CPU time apart from this
  // process.
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return {Seconds(start), CpuSeconds(usage)};
}

}  // namespace

int main(int argc, char** argv) {
  // With no argument, a million lines are written. A non-numeric argument makes atol return 0, and
  // then no lines are written.
  const long wanted = argc > 1 ? std::atol(argv[1]) : 1000000;
  // The process id in the directory name keeps concurrent runs out of each other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vs_convert_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string listing = (dir / "ALLFILES.TXT").string();
  const long lines = WriteListing(listing, wanted);
  std::printf("listing: %ld lines, %.1f MB\n", lines, std::filesystem::file_size(listing) / 1e6);

  // The console writes to /dev/null, so the conversion's screen output neither mixes with the
  // printed figures nor costs terminal time.
  std::FILE* null = std::fopen("/dev/null", "w");
  vs::frame::BatchFrame frame(vs::frame::BatchProgram::kMaintenance,
                              vs::frame::Console(null, false, vs::frame::ConsoleText::kCp437));
  frame.door_dir = dir.string() + "/";
  frame.log.Open((dir / "BENCH.LOG").string());

  // Each tool twice, the best times count (the first run warms the cache).
  // The machine may be busy with other work: CPU time is the steadier figure.
  Timing awk;
  Timing convert;
  int exit_code = 0;
  for (int round = 0; round < 2; ++round) {
    KeepBest(awk, TimeAwk(listing));
    rusage before{};
    rusage after{};
    // CONVERT runs inside this process, so its CPU cost is the difference between two
    // getrusage(RUSAGE_SELF) readings taken around the call.
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    // Only the last round's exit code is kept, and main returns it.
    exit_code = vs::maint::ConvertListing(frame, listing, "ALLFILES", vs::maint::ConvertSettings{});
    const double wall = Seconds(start);
    getrusage(RUSAGE_SELF, &after);
    KeepBest(convert, {wall, CpuSeconds(after) - CpuSeconds(before)});
  }
  // The record count is the output file's size divided by 221, using integer division.
  const auto records = std::filesystem::file_size(dir / "ALLFILES.DAT") / 221;
  std::printf("CONVERT:              %.3f s wall, %.3f s CPU (%ju records, exit code %d)\n", convert.wall, convert.cpu,
              static_cast<std::uintmax_t>(records), exit_code);
  std::printf("awk '{print $1, $2}': %.3f s wall, %.3f s CPU\n", awk.wall, awk.cpu);
  std::printf("CONVERT / awk:        %.2f wall, %.2f CPU\n", convert.wall / awk.wall, convert.cpu / awk.cpu);
  std::fclose(null);
  std::filesystem::remove_all(dir);
  return exit_code;
}
