#pragma once
// vsdmaint STATS: the request history's figures per system, as a plain-text
// report for the sysop and as the bulletin VSDSTATS.ANS / VSDSTATS.ASC for
// the BBS's bulletin menu.
#include <array>
#include <ctime>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "history/statistics.h"
#include "maint/vsdmaint_exit_codes.h"

namespace vs::maint {

inline constexpr const char* kBulletinAnsiName = "VSDSTATS.ANS";
inline constexpr const char* kBulletinPlainName = "VSDSTATS.ASC";
inline constexpr int kRecentDays = 30;  // the most requested files look back this far
inline constexpr int kTopFiles = 10;

struct StatsSystem {
  std::string name;  // from SYSTEM.DAT, else the address
  history::SystemFigures figures;
  int list_age_days = -1;  // -1: no list database
};

// Waits from request to delivery: under 1 day, 1-2, 2-4, 4-7 days, 1-2, 2-4
// weeks, over 4 weeks.
inline constexpr int kWaitBuckets = 7;

struct StatsReport {
  std::time_t now = 0;
  bool history_exists = false;
  std::vector<StatsSystem> systems;                // SYSTEM.DAT's order, then the others by address
  std::vector<history::FileCount> most_requested;  // system: the system's name
  std::array<int, kWaitBuckets> waits{};
};

// The report from the history's figures and the systems file's names and
// list databases (door_dir: DOS text with trailing backslash).
StatsReport BuildStatsReport(const history::Figures& figures, const std::string& door_dir, std::time_t now);

// The bulletin in CP437 with CR LF line ends: ANSI colours and block bars,
// or plain text with ASCII bars.
std::string BulletinText(const StatsReport& report, bool ansi);

// The sysop's report, one line per element, CP437 without line ends.
std::vector<std::string> ReportLines(const StatsReport& report);

// The whole STATS command; result: the exit code.
int RunStats(frame::BatchFrame& frame);

}  // namespace vs::maint
