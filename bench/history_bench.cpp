// The request history on years of use: a million events (five years, 50
// systems), then the time vsdmaint STATS takes to read its figures and write
// the bulletin, the door's read for its selection screen and quiet-system
// check, and one batch program's write (open, one row, close).
//
//   vs_history_bench [events]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "history/statistics.h"
#include "maint/stats_report.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A fixed "now" makes every time window and every generated event the same from run to run.
constexpr std::time_t kNow = 1765000000;
constexpr int kSystems = 50;
constexpr std::time_t kSpan = 5 * 365 * vs::history::kSecondsPerDay;

// Requests of callers: queued and sent together; most delivered some days
// later, the rest expired after two weeks; now and then a master list.
void Fill(vs::history::History& history, long wanted) {
  // Each loop iteration adds 3 or 4 rows: queued, sent, then delivered or expired, and sometimes a
  // list request. Because the count is per row, the total can pass wanted by up to 3.
  std::mt19937 rng(7);
  std::vector<vs::history::Row> batch;
  long written = 0;
  auto add = [&](vs::history::Event event, int system, const std::string& file, std::time_t time) {
    vs::history::Row row;
    row.event = event;
    // The address is derived from the system number, for example system 12 becomes "2:255/12",
    // since 250 + 12 % 7 = 255.
    row.system = "2:" + std::to_string(250 + system % 7) + "/" + std::to_string(system);
    row.file = file;
    row.caller = "Caller " + std::to_string(rng() % 500);
    row.cost = 10;
    row.time = time;
    batch.push_back(row);
    ++written;
  };
  while (written < wanted) {
    const int system = static_cast<int>(rng() % kSystems);
    // Send times are spread over the five years that end at kNow.
    const std::time_t sent = kNow - kSpan + static_cast<std::time_t>(rng() % kSpan);
    const std::string file = "F" + std::to_string(rng() % 20000) + ".ZIP";
    add(vs::history::Event::kQueued, system, file, sent);
    add(vs::history::Event::kSent, system, file, sent);
    // The answer rate rises with the system number: system 0 answers when the draw is below 40,
    // and system 49 when it is below 89.
    const bool answers = static_cast<int>(rng() % 100) < 40 + system;  // 40% to 89% by system
    if (answers) {
      // Delivery falls 0 to 20 days after sending, measured in seconds.
      add(vs::history::Event::kDelivered, system, file, sent + static_cast<std::time_t>(rng() % (20 * 86400)));
    } else {
      add(vs::history::Event::kExpired, system, file, sent + 14 * 86400);
    }
    // About one request in 50 is followed by a list request.
    if (rng() % 50 == 0) add(vs::history::Event::kListRequested, system, "FILES.ZIP", sent);
    // Rows are handed over 20,000 at a time. The final Record call writes whatever remains, which
    // may be nothing.
    if (batch.size() >= 20000) {
      history.Record(batch);
      batch.clear();
    }
  }
  history.Record(batch);
}

}  // namespace

int main(int argc, char** argv) {
  const long events = argc > 1 ? std::atol(argv[1]) : 1000000;
  const char* base = std::getenv("VS_BENCH_DIR");
  const std::filesystem::path dir =
      std::filesystem::path(base != nullptr ? base : "/tmp") / ("vs-history-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "VSDHIST.DB").string();
  auto report = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };

  auto start = Clock::now();
  {
    vs::history::History history(path, report);
    Fill(history, events);
  }
  std::printf("history: %ld events written in batches of 20000: %.1f s, %.1f MB\n", events, Seconds(start),
              static_cast<double>(std::filesystem::file_size(path)) / 1e6);

  start = Clock::now();
  {
    vs::history::History history(path, report);
    const vs::history::Figures figures =
        vs::history::ReadFigures(history, 0, kNow - 30 * vs::history::kSecondsPerDay, 10, kNow);
    vs::maint::StatsReport stats = vs::maint::BuildStatsReport(figures, dir.string() + "/", kNow);
    // Both bulletin variants, true and false, are built, and their sizes are added up as proof of
    // the work done.
    const std::size_t bytes =
        vs::maint::BulletinText(stats, true).size() + vs::maint::BulletinText(stats, false).size();
    std::printf("STATS figures and both bulletins (%zu bytes, %zu systems): %.2f s\n", bytes, stats.systems.size(),
                Seconds(start));
  }

  start = Clock::now();
  {
    vs::history::History history(path, report);
    const vs::history::Figures year =
        vs::history::ReadFigures(history, kNow - 365 * vs::history::kSecondsPerDay, kNow, 0, kNow);
    std::printf("door: rates of the last year for the selection screen (%zu systems): %.3f s\n", year.systems.size(),
                Seconds(start));
    start = Clock::now();
    int quiet = 0;
    // The addresses are rebuilt with the same formula Fill uses, so each one checked has events in
    // the history.
    for (int system = 0; system < kSystems; ++system)
      quiet += vs::history::HasGoneQuiet(
          history, "2:" + std::to_string(250 + system % 7) + "/" + std::to_string(system), kNow, 30);
    std::printf("door: quiet check of %d systems: %.4f s (%d quiet)\n", kSystems, Seconds(start), quiet);
  }

  // Every write opens, appends and closes on its own. The printed figure is the total time times
  // 1000 divided by 200, in milliseconds.
  constexpr int kWrites = 200;
  start = Clock::now();
  for (int i = 0; i < kWrites; ++i) {
    vs::history::Row row;
    row.event = vs::history::Event::kDelivered;
    row.system = "2:250/1";
    row.file = "ONE.ZIP";
    vs::history::RecordInDoorDir(dir.string() + "/", report, {row});
  }
  std::printf("batch write (open, one row, close): %.2f ms each\n", Seconds(start) * 1000 / kWrites);
  std::filesystem::remove_all(dir);
  return 0;
}
