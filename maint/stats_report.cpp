/*
 * Carries out the STATS command. BuildStatsReport joins the history's per-system figures to
 * SYSTEM.DAT entries by address, counts every wait into buckets, and puts system names in place of
 * addresses in the file counts. ReportLines formats the sysop's table, and RunStats reads the
 * history, prints that table and writes both bulletins via BulletinText. An unreadable history
 * stops the command before anything is written. A failed bulletin sets kExitStatsNotWritten, but
 * the other bulletin is still tried.
 */
#include "maint/stats_report.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/replace_file.h"
#include "records/systems_file.h"

namespace vs::maint {
namespace {

using frame::Format;

// Lower bounds in days of buckets 1 to 6; bucket 0 is below 1 day and the last bucket takes
// everything from 28 on.
constexpr double kWaitBucketDays[kWaitBuckets - 1] = {1, 2, 4, 7, 14, 28};

int ListAgeDays(const std::string& door_dir, const records::FreqSystem& system, std::time_t now) {
  const platform::HostPath host = platform::ToHostPath(door_dir + system.ListName + ".DAT");
  struct stat info {};
  if (system.ListName.empty() || !host.ok || stat(host.path.c_str(), &info) != 0) return -1;
  // Whole days since the list database was modified; a modification time in the future counts as
  // 0, and no name, no host path or a failed stat gives -1.
  return static_cast<int>(std::max<std::time_t>(0, now - info.st_mtime) / history::kSecondsPerDay);
}

int WaitBucket(double days) {
  int bucket = 0;
  while (bucket < kWaitBuckets - 1 && days >= kWaitBucketDays[bucket]) ++bucket;
  return bucket;
}

std::string DateText(std::time_t t) {
  // 0 stands for no delivery recorded.
  if (t == 0) return "never";
  const std::tm tm = platform::LocalTime(t);
  return Format("%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
}

std::string DaysText(double days) { return days < 0 ? "-" : Format("%.1fd", days); }

void PrintLine(frame::BatchFrame& frame, const std::string& line) { frame.Print("\n\r" + line); }

}  // namespace

StatsReport BuildStatsReport(const history::Figures& figures, const std::string& door_dir, std::time_t now) {
  StatsReport report;
  report.now = now;
  report.history_exists = figures.exists;
  const records::SystemsRead read = records::ReadSystems(door_dir + std::string(records::kSystemsFileName));
  // taken lets each history entry join at most one named system. If two SYSTEM.DAT entries share
  // an address, the first gets the figures and the later one keeps zero figures with only the
  // address set.
  std::vector<bool> taken(figures.systems.size(), false);
  for (const records::FreqSystem& system : read.systems) {
    // Nameless entries are skipped, so their history is listed afterwards under the address alone.
    if (system.SystemName.empty()) continue;
    StatsSystem entry;
    entry.name = system.SystemName;
    entry.figures.system = system.SystemAddress;
    entry.list_age_days = ListAgeDays(door_dir, system, now);
    for (std::size_t i = 0; i < figures.systems.size(); ++i) {
      if (taken[i] || figures.systems[i].system != system.SystemAddress) continue;
      entry.figures = figures.systems[i];
      taken[i] = true;
    }
    report.systems.push_back(std::move(entry));
  }
  // Systems since taken out of SYSTEM.DAT keep their history.
  for (std::size_t i = 0; i < figures.systems.size(); ++i) {
    // Unmatched history is named by its address and has no list age (-1).
    if (!taken[i]) report.systems.push_back({figures.systems[i].system, figures.systems[i], -1});
  }
  for (const StatsSystem& system : report.systems)
    for (double days : system.figures.wait_days) ++report.waits[static_cast<std::size_t>(WaitBucket(days))];
  // Each file count is copied so that only the copy's system is renamed; with no matching system,
  // the address stays.
  for (history::FileCount file : figures.most_requested) {
    for (const StatsSystem& system : report.systems) {
      if (system.figures.system == file.system) {
        file.system = system.name;
        break;
      }
    }
    report.most_requested.push_back(std::move(file));
  }
  return report;
}

std::vector<std::string> ReportLines(const StatsReport& report) {
  std::vector<std::string> lines;
  // Without a history file the report is this single line.
  if (!report.history_exists) {
    lines.push_back("No request history yet: nothing has been requested since it was started.");
    return lines;
  }
  lines.push_back("System             Address        Sent Deliv Expir Answer Median   90% Last deliv. List");
  for (const StatsSystem& system : report.systems) {
    const history::SystemFigures& figures = system.figures;
    const int percent = history::AnswerPercent(figures);
    lines.push_back(
        Format("%-18.18s %-13.13s %5d %5d %5d %6s %6s %5s %-11s %s", system.name.c_str(), figures.system.c_str(),
               figures.sent, figures.delivered, figures.expired, percent < 0 ? "-" : Format("%d%%", percent).c_str(),
               DaysText(history::WaitPercentile(figures, 50)).c_str(),
               DaysText(history::WaitPercentile(figures, 90)).c_str(), DateText(figures.last_delivery).c_str(),
               system.list_age_days < 0 ? "none" : Format("%dd", system.list_age_days).c_str()));
  }
  lines.push_back(Format("Most requested files, last %d days:", kRecentDays));
  if (report.most_requested.empty()) lines.push_back("  none");
  for (const history::FileCount& file : report.most_requested)
    lines.push_back(Format("  %-12s %-20s %d", file.file.c_str(), file.system.c_str(), file.requests));
  return lines;
}

int RunStats(frame::BatchFrame& frame) {
  const std::string history_path = frame.door_dir + history::kHistoryFileName;
  frame.Log("\xFE Request statistics from " + history_path);
  history::History history(history_path, frame::MarkedReport(frame));
  const std::time_t now = platform::Now();
  // The most-requested window starts kRecentDays before now and keeps at most kTopFiles files.
  const history::Figures figures =
      history::ReadFigures(history, 0, now - kRecentDays * history::kSecondsPerDay, kTopFiles, now);
  if (!figures.readable) {
    frame.Print("\n\r \xFE Bulletin not written: the request history cannot be read");
    frame.Log("\xFE Bulletin not written: the request history cannot be read");
    return kExitHistoryUnreadable;
  }
  const StatsReport report = BuildStatsReport(figures, frame.door_dir, now);
  for (const std::string& line : ReportLines(report)) PrintLine(frame, line);

  int exit_code = 0;
  // ANSI first, then plain; a failure is printed and logged, and the loop still goes on to the
  // next bulletin.
  for (const auto& [name, ansi] : {std::pair{kBulletinAnsiName, true}, std::pair{kBulletinPlainName, false}}) {
    const std::string path = frame.door_dir + name;
    std::string error;
    if (platform::ReplaceFileContents(path, BulletinText(report, ansi), &error)) {
      frame.Log("\xFE Bulletin " + path + " written");
    } else {
      frame.Print("\n\r \xFE ERROR: Unable to write " + path + ": " + error);
      frame.Log("\xFE ERROR: Unable to write " + path + ": " + error);
      exit_code = kExitStatsNotWritten;
    }
  }
  frame.Print("\n\r");
  return exit_code;
}

}  // namespace vs::maint
