// Figures from the request history: counts, answer rates, waits and their
// pairing with the sending, the most requested files, quiet systems.
#include "history/statistics.h"

#include <gtest/gtest.h>

#include "tests/platform/temp_dir.h"

namespace vs::testing {
namespace {

using history::Event;
using history::Row;

// Every row time is kStart plus a number of days, so the expected figures can be read in days.
constexpr std::time_t kStart = 1700000000;
constexpr std::time_t kDay = history::kSecondsPerDay;

// Fractional days are allowed: At(2.5, ...) lands 2.5 × kDay seconds after kStart, with the cast
// dropping any fraction of a second. The caller is always the same, so caller plays no part in
// these figures.
Row At(double day, Event event, const std::string& system, const std::string& file) {
  Row row;
  row.event = event;
  row.system = system;
  row.file = file;
  row.caller = "John Caller";
  row.time = kStart + static_cast<std::time_t>(day * kDay);
  return row;
}

// percent -1 is expected when a system sent nothing, so there is no answer share.
// last_delivery_day -1 stands for a last_delivery of 0.
struct Expected {
  std::string system;
  int sent, delivered, expired, percent;
  double median, p90;        // days, -1 = none
  double last_delivery_day;  // -1 = never
};

struct StatsCase {
  const char* name;
  std::vector<Row> rows;
  std::vector<Expected> systems;
};

// Systems are expected in the order a, then b. Each case reads its figures at kStart plus 100
// days, later than every row.
TEST(HistoryStatistics, FiguresPerSystem) {
  const std::string a = "2:250/1", b = "2:250/2";
  const std::vector<StatsCase> cases = {
      {"no history", {}, {}},
      {"one system never answering, one answering",
       {At(0, Event::kSent, a, "A.ZIP"), At(0, Event::kSent, b, "X.ZIP"), At(1, Event::kSent, b, "Y.ZIP"),
        At(2, Event::kSent, b, "Z.ZIP"), At(2.5, Event::kDelivered, a, "A.ZIP"), At(10, Event::kExpired, b, "X.ZIP"),
        At(11, Event::kExpired, b, "Y.ZIP")},
       {{a, 1, 1, 0, 100, 2.5, 2.5, 2.5}, {b, 3, 0, 2, 0, -1, -1, -1}}},
      {"a delivery after the expiry still answers, waited from the sending",
       {At(0, Event::kSent, a, "A.ZIP"), At(10, Event::kExpired, a, "A.ZIP"), At(15, Event::kDelivered, a, "A.ZIP")},
       {{a, 1, 1, 1, 100, 15, 15, 15}}},
      {"median and 90th percentile by nearest rank",
       {At(0, Event::kSent, a, "1.ZIP"), At(0, Event::kSent, a, "2.ZIP"), At(0, Event::kSent, a, "3.ZIP"),
        At(0, Event::kSent, a, "4.ZIP"), At(0, Event::kSent, a, "5.ZIP"), At(1, Event::kDelivered, a, "1.ZIP"),
        At(2, Event::kDelivered, a, "2.ZIP"), At(3, Event::kDelivered, a, "3.ZIP"),
        At(10, Event::kDelivered, a, "4.ZIP")},
       {{a, 5, 4, 0, 80, 2, 10, 10}}},
      {"a file requested again after its delivery waits from the new sending",
       {At(0, Event::kSent, a, "A.ZIP"), At(1, Event::kDelivered, a, "A.ZIP"), At(20, Event::kSent, a, "A.ZIP"),
        At(25, Event::kDelivered, a, "A.ZIP")},
       {{a, 2, 2, 0, 100, 1, 5, 25}}},
      {"a second sending before the delivery does not restart the wait; another system's file is apart",
       {At(0, Event::kSent, a, "A.ZIP"), At(3, Event::kSent, a, "A.ZIP"), At(1, Event::kSent, b, "A.ZIP"),
        At(4, Event::kDelivered, a, "A.ZIP")},
       {{a, 2, 1, 0, 50, 4, 4, 4}, {b, 1, 0, 0, 0, -1, -1, -1}}},
      {"one arrival for two callers is one delivery",
       {At(0, Event::kSent, a, "A.ZIP"), At(2, Event::kDelivered, a, "A.ZIP"), At(2, Event::kDelivered, a, "A.ZIP")},
       {{a, 1, 1, 0, 100, 2, 2, 2}}},
      {"a delivery without a sending in the history counts, with no wait",
       {At(5, Event::kDelivered, a, "OLD.ZIP"), At(6, Event::kQueued, a, "NEW.ZIP")},
       {{a, 0, 1, 0, -1, -1, -1, 5}}},
  };
  for (const StatsCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    history::History history(dir / "VSDHIST.DB", {});
    // The empty case records nothing, so the database stays readable but exists is expected false.
    if (!c.rows.empty()) {
      ASSERT_TRUE(history.Record(c.rows));
    }
    // The three arguments between history and now are all 0 here. The window test below passes
    // other values and gets a limited, windowed result.
    const history::Figures figures = history::ReadFigures(history, 0, 0, 0, kStart + 100 * kDay);
    EXPECT_TRUE(figures.readable);
    EXPECT_EQ(figures.exists, !c.rows.empty());
    ASSERT_EQ(figures.systems.size(), c.systems.size());
    // Nearest-rank trace for the percentile case: the waits sorted are 1, 2, 3 and 10 days. The
    // median is rank ceil(0.5 × 4) = 2, which is 2 days. The 90th percentile is rank ceil(0.9 × 4)
    // = 4, which is 10 days. 4 answered of 5 sent gives 80.
    for (std::size_t i = 0; i < c.systems.size(); ++i) {
      const Expected& want = c.systems[i];
      const history::SystemFigures& got = figures.systems[i];
      EXPECT_EQ(got.system, want.system);
      EXPECT_EQ(got.sent, want.sent);
      EXPECT_EQ(got.delivered, want.delivered);
      EXPECT_EQ(got.expired, want.expired);
      EXPECT_EQ(history::AnswerPercent(got), want.percent);
      EXPECT_DOUBLE_EQ(history::WaitPercentile(got, 50), want.median);
      EXPECT_DOUBLE_EQ(history::WaitPercentile(got, 90), want.p90);
      // The expected time goes through At, so it has the same truncation as the recorded rows.
      EXPECT_EQ(got.last_delivery,
                want.last_delivery_day < 0 ? 0 : At(want.last_delivery_day, Event::kSent, "", "").time);
    }
  }
}

// A request counts as unanswered only once it is older than its system's
// fair wait; younger ones are pending and left out of the share.
TEST(HistoryStatistics, RequestsWithinAFairWaitArePending) {
  const std::string a = "2:250/1";
  const std::time_t now = kStart + 100 * kDay;
  // Rows placed by seconds before now, so a boundary can be hit to the exact second.
  auto sent_ago = [&](std::time_t seconds, const std::string& file) {
    Row row = At(0, Event::kSent, a, file);
    row.time = now - seconds;
    return row;
  };
  // A percent of -1 means every request is still pending, so there is no share to give.
  struct PendingCase {
    const char* name;
    std::vector<Row> rows;
    int pending, percent;
  } cases[] = {
      {"a minute after the first request", {sent_ago(60, "A.ZIP")}, 1, -1},
      {"no deliveries yet: a week is still fair", {sent_ago(7 * kDay, "A.ZIP")}, 1, -1},
      {"a second past the week", {sent_ago(7 * kDay + 1, "A.ZIP")}, 0, 0},
      {"both old requests delivered, three young ones pending",
       {At(80, Event::kSent, a, "A.ZIP"), At(81, Event::kDelivered, a, "A.ZIP"), At(82, Event::kSent, a, "B.ZIP"),
        At(84, Event::kDelivered, a, "B.ZIP"), sent_ago(kDay / 2, "C.ZIP"), sent_ago(kDay / 2, "D.ZIP"),
        sent_ago(kDay, "E.ZIP")},
       3,
       100},
      {"with history the system's own 90th percentile is the fair wait",
       {At(80, Event::kSent, a, "A.ZIP"), At(82, Event::kDelivered, a, "A.ZIP"), sent_ago(2 * kDay, "B.ZIP"),
        sent_ago(2 * kDay + 1, "C.ZIP")},
       1,
       50},
      {"but never less than a day",
       {At(80, Event::kSent, a, "A.ZIP"), At(80.1, Event::kDelivered, a, "A.ZIP"), sent_ago(kDay, "B.ZIP"),
        sent_ago(kDay + 1, "C.ZIP")},
       1,
       50},
      {"a young request already delivered is answered, not pending",
       {sent_ago(kDay, "A.ZIP"), At(99.5, Event::kDelivered, a, "A.ZIP")},
       0,
       100},
  };
  for (const PendingCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    history::History history(dir / "VSDHIST.DB", {});
    ASSERT_TRUE(history.Record(c.rows));
    // now is passed in, so pending is judged against the same clock the rows were placed by.
    const history::Figures figures = history::ReadFigures(history, 0, 0, 0, now);
    ASSERT_EQ(figures.systems.size(), 1u);
    EXPECT_EQ(figures.systems[0].pending, c.pending);
    EXPECT_EQ(history::AnswerPercent(figures.systems[0]), c.percent);
  }
}

// Four rows sit at day 0, outside a window starting at day 30. If OLD.ZIP's three queued rows
// counted, it would tie with C.ZIP.
TEST(HistoryStatistics, WindowAndMostRequestedFiles) {
  TempDir dir;
  history::History history(dir / "VSDHIST.DB", {});
  const std::string a = "2:250/1";
  std::vector<Row> rows = {At(0, Event::kSent, a, "OLD.ZIP"), At(0, Event::kQueued, a, "OLD.ZIP"),
                           At(0, Event::kQueued, a, "OLD.ZIP"), At(0, Event::kQueued, a, "OLD.ZIP")};
  for (const char* file : {"B.ZIP", "C.ZIP", "A.ZIP", "C.ZIP", "C.ZIP", "A.ZIP", "D.ZIP"})
    rows.push_back(At(40, Event::kQueued, a, file));
  // The same file queued by another system is counted apart, so C.ZIP for 2:250/1 stays at 3.
  rows.push_back(At(40, Event::kQueued, "2:250/2", "C.ZIP"));
  rows.push_back(At(41, Event::kSent, a, "C.ZIP"));
  ASSERT_TRUE(history.Record(rows));

  const history::Figures figures =
      history::ReadFigures(history, kStart + 30 * kDay, kStart + 30 * kDay, 3, kStart + 100 * kDay);
  ASSERT_EQ(figures.systems.size(), 1u);
  EXPECT_EQ(figures.systems[0].sent, 1);  // the old sending is outside the window
  // events counts all 12 rows, including the four outside the window.
  EXPECT_EQ(figures.events, static_cast<std::int64_t>(rows.size()));
  std::vector<std::string> top;
  // Requests are counted from queued rows: the sending of C.ZIP at day 41 adds no fourth. With a
  // limit of 3, B.ZIP is expected and D.ZIP is not, though both have one request.
  for (const history::FileCount& file : figures.most_requested)
    top.push_back(file.file + " " + file.system + " " + std::to_string(file.requests));
  EXPECT_EQ(top, (std::vector<std::string>{"C.ZIP 2:250/1 3", "A.ZIP 2:250/1 2", "B.ZIP 2:250/1 1"}));
}

// now is day 100 and the limit is 30 days. A sending at day 69 is 31 days old and quiet; one at
// day 71 is 29 days old and not. Only a delivery from the same system after its sending ends the
// quiet, and the delivery may be of any file.
TEST(HistoryStatistics, QuietSystems) {
  const std::string a = "2:250/1", b = "2:250/2";
  struct QuietCase {
    const char* name;
    std::vector<Row> rows;
    bool quiet;
  };
  const std::time_t now = kStart + 100 * kDay;
  const std::vector<QuietCase> cases = {
      {"never sent anything", {At(60, Event::kQueued, a, "A.ZIP")}, false},
      {"sent 31 days ago, nothing since", {At(69, Event::kSent, a, "A.ZIP")}, true},
      {"sent 29 days ago", {At(71, Event::kSent, a, "A.ZIP")}, false},
      {"delivered since the sending", {At(60, Event::kSent, a, "A.ZIP"), At(90, Event::kDelivered, a, "B.ZIP")}, false},
      {"delivered only before the sending",
       {At(50, Event::kDelivered, a, "B.ZIP"), At(60, Event::kSent, a, "A.ZIP")},
       true},
      {"another system's delivery does not count",
       {At(60, Event::kSent, a, "A.ZIP"), At(90, Event::kDelivered, b, "A.ZIP")},
       true},
  };
  for (const QuietCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    history::History history(dir / "VSDHIST.DB", {});
    ASSERT_TRUE(history.Record(c.rows));
    EXPECT_EQ(history::HasGoneQuiet(history, a, now, 30), c.quiet);
  }
  // An empty directory with no database file: the system reads as not quiet.
  TempDir none;
  history::History missing(none / "VSDHIST.DB", {});
  EXPECT_FALSE(history::HasGoneQuiet(missing, a, now, 30));
  EXPECT_FALSE(std::filesystem::exists(none / "VSDHIST.DB"));  // reading never creates it
}

}  // namespace
}  // namespace vs::testing
