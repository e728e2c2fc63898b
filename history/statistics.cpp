/*
 * Reads figures out of the history's SQLite connection: per system, the requests sent, delivered,
 * expired and pending and the waits; the most requested files; and whether a system has gone
 * quiet. ReadFigures takes the connection from History::ForReading, counts the rows, then runs
 * ReadCounts, ReadWaits, ReadPending and ReadMostRequested in that order. The chain stops at the
 * first SQLite error and leaves its code in rc. ReadPending must follow ReadWaits, because the
 * fair waits come from the sorted waits. The Statement wrapper carries the first error through
 * Bind and Step and converts text between CP437 and the database's UTF-8.
 */
#include "history/statistics.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "cp437/cp437.h"

namespace vs::history {
namespace {

// Gives one row per system with its sent and expired counts since ?1. Each comparison inside SUM
// is 1 or 0, so each SUM counts the matching rows.
constexpr const char* kCounts =
    "SELECT system, SUM(event = 'sent'), SUM(event = 'expired')"
    " FROM history WHERE event IN ('sent', 'expired') AND time >= ?1 GROUP BY system";

// One arrival closes the requests of every caller who asked for the file:
// their rows share system, file and time, and count as one delivery.
constexpr const char* kDeliveries =
    "SELECT system, COUNT(*), MAX(time) FROM (SELECT DISTINCT system, file, time FROM history"
    " WHERE event = 'delivered' AND time >= ?1) GROUP BY system";

// Gives one row per delivery (rows that share system, file and time), with the smallest wait among
// those callers' rows.
constexpr const char* kWaits =
    "SELECT system, MIN(wait) FROM history WHERE event = 'delivered' AND time >= ?1 AND wait IS NOT NULL"
    " GROUP BY system, file, time";

// Sent requests whose file has not come from that system since, from ?2 on.
constexpr const char* kUndelivered =
    "SELECT s.system, s.time FROM history s WHERE s.event = 'sent' AND s.time >= ?1 AND s.time >= ?2"
    " AND NOT EXISTS (SELECT 1 FROM history d WHERE d.event = 'delivered' AND d.system = s.system"
    " AND d.file = s.file AND d.time >= s.time)";

// Ties in count are ordered by file and then by system, so the list comes out the same on every
// read. ?2 caps the number of rows.
constexpr const char* kMostRequested =
    "SELECT file, system, COUNT(*) AS n FROM history WHERE event = 'queued' AND time >= ?1"
    " GROUP BY file, system ORDER BY n DESC, file, system LIMIT ?2";

// Finds the oldest sending to ?1 after its latest delivery. With no delivery at all, IFNULL gives
// -1, so every sending counts. The result is NULL when nothing was sent since.
constexpr const char* kOldestUnanswered =
    "SELECT MIN(time) FROM history WHERE event = 'sent' AND system = ?1 AND time > IFNULL("
    "(SELECT MAX(time) FROM history WHERE event = 'delivered' AND system = ?1), -1)";

constexpr const char* kEventCount = "SELECT COUNT(*) FROM history";

// Keeps the first failure in rc_, so once a prepare, bind or step fails, later Bind and Step calls
// do nothing. A reader can bind, loop and check rc() once. SQLITE_ROW in rc_ means a row is
// current; SQLITE_OK means the rows ran out.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Bind(int index, std::int64_t value) {
    if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(statement_, index, value);
  }
  // The history holds UTF-8. SQLITE_TRANSIENT makes SQLite copy the text, because utf8 is
  // destroyed when Bind returns.
  void Bind(int index, const std::string& cp437) {
    const std::string utf8 = cp437::Cp437ToUtf8(cp437);
    if (rc_ == SQLITE_OK)
      rc_ = sqlite3_bind_text(statement_, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  }
  // True while rows come; rc() tells an error after the last.
  bool Step() {
    if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW) return false;
    const int step = sqlite3_step(statement_);
    rc_ = step == SQLITE_ROW ? SQLITE_ROW : step == SQLITE_DONE ? SQLITE_OK : step;
    return step == SQLITE_ROW;
  }
  int rc() const { return rc_; }
  bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
  std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text == nullptr ? std::string() : cp437::Utf8ToCp437(text);
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int rc_ = SQLITE_OK;
};

// Sets sent and expired, then delivered and last_delivery, making a map entry for every system
// either query returns. A system with deliveries but nothing sent keeps sent at 0.
bool ReadCounts(sqlite3* db, std::time_t since, std::map<std::string, SystemFigures>& systems, int* rc) {
  Statement counts(db, kCounts);
  counts.Bind(1, since);
  while (counts.Step()) {
    SystemFigures& figures = systems[counts.Text(0)];
    figures.sent = static_cast<int>(counts.Int(1));
    figures.expired = static_cast<int>(counts.Int(2));
  }
  *rc = counts.rc();
  if (*rc != SQLITE_OK) return false;
  Statement deliveries(db, kDeliveries);
  deliveries.Bind(1, since);
  while (deliveries.Step()) {
    SystemFigures& figures = systems[deliveries.Text(0)];
    figures.delivered = static_cast<int>(deliveries.Int(1));
    figures.last_delivery = static_cast<std::time_t>(deliveries.Int(2));
  }
  *rc = deliveries.rc();
  return *rc == SQLITE_OK;
}

bool ReadWaits(sqlite3* db, std::time_t since, std::map<std::string, SystemFigures>& systems, int* rc) {
  Statement waits(db, kWaits);
  waits.Bind(1, since);
  while (waits.Step()) {
    if (waits.IsNull(1)) continue;
    // Converts seconds to days. Example: a wait of 129600 seconds becomes 1.5 days.
    systems[waits.Text(0)].wait_days.push_back(static_cast<double>(waits.Int(1)) / kSecondsPerDay);
  }
  // The waits are sorted so that WaitPercentile can take the nearest rank by index.
  for (auto& [address, figures] : systems) std::sort(figures.wait_days.begin(), figures.wait_days.end());
  *rc = waits.rc();
  return *rc == SQLITE_OK;
}

// Counts the undelivered requests that are still within their system's fair
// wait at now. Runs after ReadWaits, whose waits set the fair waits.
bool ReadPending(sqlite3* db, std::time_t since, std::time_t now, std::map<std::string, SystemFigures>& systems,
                 int* rc) {
  // The query only needs sendings younger than the longest fair wait of any system, and that wait
  // is never less than kFairWaitDays. A system first seen below has no waits, so its own fair wait
  // is kFairWaitDays and fits within the cutoff.
  double longest_days = kFairWaitDays;
  for (const auto& [address, figures] : systems) longest_days = std::max(longest_days, FairWaitDays(figures));
  Statement undelivered(db, kUndelivered);
  undelivered.Bind(1, since);
  undelivered.Bind(2, now - static_cast<std::time_t>(std::ceil(longest_days * kSecondsPerDay)));
  while (undelivered.Step()) {
    SystemFigures& figures = systems[undelivered.Text(0)];
    const double age_days = static_cast<double>(now - undelivered.Int(1)) / kSecondsPerDay;
    // A sending exactly at its fair wait still counts as pending; older ones are left to count as
    // unanswered.
    if (age_days <= FairWaitDays(figures)) ++figures.pending;
  }
  *rc = undelivered.rc();
  return *rc == SQLITE_OK;
}

bool ReadMostRequested(sqlite3* db, std::time_t since, int top_files, std::vector<FileCount>& files, int* rc) {
  Statement most(db, kMostRequested);
  most.Bind(1, since);
  most.Bind(2, top_files);
  while (most.Step()) files.push_back({most.Text(0), most.Text(1), static_cast<int>(most.Int(2))});
  *rc = most.rc();
  return *rc == SQLITE_OK;
}

}  // namespace

// Rounds to the nearest percent by adding half the divisor. Example: sent 10, pending 2 and
// delivered 5 give due 8 and (500+4)/8 = 63. The min caps the result at 100 when delivered exceeds
// due.
int AnswerPercent(const SystemFigures& figures) {
  const long long due = figures.sent - figures.pending;
  if (due <= 0) return -1;
  const long long percent = (100LL * figures.delivered + due / 2) / due;
  return static_cast<int>(std::min(100LL, percent));
}

double FairWaitDays(const SystemFigures& figures) {
  const double p90 = WaitPercentile(figures, 90);
  // Example: a 90th percentile of 0.4 days gives 1 day. No waits gives kFairWaitDays.
  return p90 < 0 ? kFairWaitDays : std::max(p90, kShortestFairWaitDays);
}

double WaitPercentile(const SystemFigures& figures, int percent) {
  const std::vector<double>& waits = figures.wait_days;
  if (waits.empty()) return -1;
  // The nearest rank is ceil(percent/100 × count), clamped into 1..count. Example: 90 with 5 waits
  // gives rank ceil(4.5) = 5, the largest wait. A percent of 0 gives rank 0, which clamps to the
  // smallest.
  const auto rank = static_cast<std::size_t>(std::ceil(percent / 100.0 * static_cast<double>(waits.size())));
  return waits[std::clamp<std::size_t>(rank, 1, waits.size()) - 1];
}

Figures ReadFigures(History& history, std::time_t since, std::time_t files_since, int top_files, std::time_t now) {
  Figures figures;
  sqlite3* db = history.ForReading();
  if (db == nullptr) {
    // A null connection means either no history, where readable stays true, or an unreadable one.
    figures.readable = !history.WasUnreadable();
    return figures;
  }
  figures.exists = true;
  std::map<std::string, SystemFigures> systems;
  int rc = SQLITE_OK;
  Statement count(db, kEventCount);
  if (count.Step()) figures.events = count.Int(0);
  // After the single count row, Step leaves SQLITE_ROW, which is no error here.
  rc = count.rc() == SQLITE_ROW ? SQLITE_OK : count.rc();
  // Stops at the first reader that fails, and rc keeps that reader's code. A top_files of zero or
  // less skips the file list.
  const bool read = rc == SQLITE_OK && ReadCounts(db, since, systems, &rc) && ReadWaits(db, since, systems, &rc) &&
                    ReadPending(db, since, now, systems, &rc) &&
                    (top_files <= 0 || ReadMostRequested(db, files_since, top_files, figures.most_requested, &rc));
  // On failure, systems stays empty and the file list read so far is cleared.
  if (!read) {
    history.ReadFailed(rc, "cannot be read");
    figures.readable = false;
    figures.exists = false;
    figures.most_requested.clear();
    return figures;
  }
  // The map yields systems in address order, and that order becomes the order of figures.systems.
  for (auto& [address, system] : systems) {
    system.system = address;
    figures.systems.push_back(std::move(system));
  }
  return figures;
}

// Returns false when there is no history, when it cannot be read, or when nothing has been sent
// since the system's latest delivery. Example: with days 14 and the oldest unanswered sending 15
// days ago, the result is true.
bool HasGoneQuiet(History& history, const std::string& system, std::time_t now, int days) {
  sqlite3* db = history.ForReading();
  if (db == nullptr) return false;
  Statement oldest(db, kOldestUnanswered);
  oldest.Bind(1, system);
  // MIN without GROUP BY always yields one row, so getting no row here means an error.
  if (!oldest.Step()) {
    if (oldest.rc() != SQLITE_OK) history.ReadFailed(oldest.rc(), "cannot be read");
    return false;
  }
  return !oldest.IsNull(0) && oldest.Int(0) <= static_cast<std::int64_t>(now - days * kSecondsPerDay);
}

}  // namespace vs::history
