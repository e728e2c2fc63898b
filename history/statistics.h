#pragma once
// Figures read from the request history: per system the requests sent,
// delivered and expired, the answer rate and the days from a request's
// sending to its delivery; the most requested files; whether a system has
// gone quiet.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "history/history.h"

namespace vs::history {

inline constexpr std::time_t kSecondsPerDay = 86400;
// A request counts as unanswered only once it has waited longer than this:
// the system's own 90th percentile of waits, no less than a day, or a week
// for a system without deliveries to go by.
inline constexpr double kFairWaitDays = 7;
inline constexpr double kShortestFairWaitDays = 1;

struct SystemFigures {
  std::string system;  // address, CP437
  int sent = 0;
  int delivered = 0;
  int expired = 0;
  // Of the sent: not delivered yet, and no older than the fair wait; they
  // count neither as answered nor as unanswered.
  int pending = 0;
  std::time_t last_delivery = 0;  // 0: never
  // Sorted; one per delivery whose sending is in the history (the wait
  // column: from the first request for its file sent after the file's
  // previous delivery).
  std::vector<double> wait_days;
};

// Percent of the sent requests past their fair wait (the pending ones left
// out) that were delivered (at most 100); -1 when there is none.
int AnswerPercent(const SystemFigures& figures);
// The fair wait of the system, in days.
double FairWaitDays(const SystemFigures& figures);
// Nearest-rank percentile of the waits in days; -1 when there is none.
double WaitPercentile(const SystemFigures& figures, int percent);

struct FileCount {
  std::string file;    // CP437
  std::string system;  // address
  int requests = 0;
};

struct Figures {
  bool readable = true;  // false: the history is there but could not be read (reported)
  bool exists = false;   // false: no history yet
  std::int64_t events = 0;
  std::vector<SystemFigures> systems;     // by address
  std::vector<FileCount> most_requested;  // most queued first, then by name
};

// Figures over the events from `since` on (0: all), pending requests
// reckoned at `now`; the most requested files count the queued events from
// `files_since` on, top_files of them.
Figures ReadFigures(History& history, std::time_t since, std::time_t files_since, int top_files, std::time_t now);

// The system was sent a request at least `days` days before now and has
// delivered nothing since that request.
bool HasGoneQuiet(History& history, const std::string& system, std::time_t now, int days);

}  // namespace vs::history
