// The request history from the maintenance commands (FREQ, PACK, ARRIVED as
// processes) and vsdmaint STATS: its report, the bulletin's bytes for a
// small fixed history, no history, a damaged one.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "history/history.h"
#include "maint/stats_report.h"
#include "platform/clock.h"
#include "records/freq_system.h"
#include "records/list_entry.h"
#include "records/queued_request.h"
#include "tests/history/history_db.h"
#include "tests/maint/maint_site.h"
#include "tests/text_checks.h"

namespace vs::testing {
namespace {

namespace fs = std::filesystem;
using history::Event;

// Reads the whole file in binary mode so CR/LF pairs and ANSI bytes compare exactly; a file that
// cannot be opened gives an empty string.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fills only the four fields the tests use; AllFilesName stays empty unless a caller passes one.
records::FreqSystem System(const std::string& list, const std::string& address, const std::string& name,
                           const std::string& all_files = "") {
  records::FreqSystem system;
  system.ListName = list;
  system.SystemAddress = address;
  system.SystemName = name;
  system.AllFilesName = all_files;
  return system;
}

TEST(HistoryFromMaint, FreqPackAndArrivedWriteTheirRows) {
  MaintSite site;
  const int today = platform::DayOfYear();
  // The request below is queued three days before today, which would be a negative day early in
  // the year.
  if (today < 3) GTEST_SKIP() << "the queue day of an expired request needs day 3 of the year or later";
  fs::create_directories(site / "INB");
  // Links the built polyxarc into the site's STUB directory for the commands run below.
  fs::create_symlink(std::string(VS_BIN_DIR) + "/polyxarc", site / "STUB/polyxarc");
  // The DOS form of the INB directory made above.
  site.setup.InboundDir = "C:\\INB\\";
  // With one day of keeping, OLD.ZIP, queued three days back, is old enough for PACK to expire;
  // that gives the "expired" row with its cost of 30.
  site.setup.KeepDays = 1;
  // Node B names an all-files list, which gives the "list-requested" row for ALLFILES.TXT.
  site.Write("DOOR/SYSTEM.DAT",
             Encoded(std::vector<records::FreqSystem>{System("NODEB", "2:250/200", "Node B", "ALLFILES.TXT")}));
  records::QueuedRequest old = Request("OLD.ZIP", "Ann Caller", records::kStateSent, 30);
  old.SystemAddress = "2:250/200";
  old.QueuedDay = static_cast<std::int16_t>(today - 3);
  site.Write("DOOR/FREQFILE.DAT", Encoded(std::vector<records::QueuedRequest>{old}));

  EXPECT_EQ(site.Run({"FREQ"}).exit_code, 0);
  EXPECT_EQ(site.Run({"PACK"}).exit_code, 0);
  // The list has two entries; the 2 at the end of the "list-arrived" row below matches them.
  site.Write("INB/ALLFILES.TXT", "ONE.ZIP  123  01-02-26  one\r\nTWO.ZIP  456  01-02-26  two\r\n");
  const ProcessResult arrived = site.Run({"ARRIVED", "2:250/200", site / "INB/ALLFILES.TXT"});
  EXPECT_EQ(arrived.exit_code, 0) << arrived.output;

  // PACK's scheduled requests are not due without schedule bits.
  EXPECT_EQ(HistoryEvents(site / "DOOR/VSDHIST.DB"),
            (std::vector<std::string>{"list-requested|2:250/200|ALLFILES.TXT||0|-|-",
                                      "expired|2:250/200|OLD.ZIP|Ann Caller|30|-|-",
                                      "list-arrived|2:250/200|ALLFILES.TXT||0|-|2"}));
}

// A history that refuses the row fails no run; the console and the log
// say why, in SQLite's words.
TEST(HistoryFromMaint, ARefusedRowNamesItsReasonAndTheRunGoesOn) {
  MaintSite site;
  const int today = platform::DayOfYear();
  if (today < 3) GTEST_SKIP() << "the queue day of an expired request needs day 3 of the year or later";
  site.setup.KeepDays = 1;
  site.Write("DOOR/SYSTEM.DAT", Encoded(std::vector<records::FreqSystem>{System("NODEB", "2:250/200", "Node B")}));
  records::QueuedRequest old = Request("OLD.ZIP", "Ann Caller", records::kStateSent, 30);
  old.SystemAddress = "2:250/200";
  old.QueuedDay = static_cast<std::int16_t>(today - 3);
  site.Write("DOOR/FREQFILE.DAT", Encoded(std::vector<records::QueuedRequest>{old}));
  const std::string path = site / "DOOR/VSDHIST.DB";
  history::Row first;
  first.system = "2:250/200";
  first.file = "FIRST.ZIP";
  // Records one row first so the database and its history table exist before the trigger is added
  // to it.
  ASSERT_TRUE(history::History(path, {}).Record(first));
  ASSERT_EQ(QueryRows(path, "SELECT count(*) FROM history"), std::vector<std::string>{"1"});
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The trigger aborts every later insert with the message "refused", which PACK has to pass on
  // word for word.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON history BEGIN SELECT RAISE(ABORT, 'refused'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  // PACK still exits with 0 although its "expired" row is refused.
  const ProcessResult pack = site.Run({"PACK"});
  EXPECT_EQ(pack.exit_code, 0) << pack.output;
  // The text names the event, the system and the file of the refused row, then SQLite's message.
  const std::string told = "not written (expired 2:250/200 OLD.ZIP): refused";
  EXPECT_TRUE(Has(pack.output, told)) << pack.output;
  EXPECT_TRUE(Has(site.Log(), told)) << site.Log();
}

class Stats : public ::testing::Test {
 protected:
  // Saves TZ and whether it was set at all, so the destructor can restore it or unset it; UTC
  // makes the report's dates the same on every host.
  Stats() {
    const char* tz = std::getenv("TZ");
    old_tz_ = tz == nullptr ? "" : tz;
    had_tz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~Stats() override {
    // Removes the injected clock so that later tests see the real time.
    platform::SetClockForTesting({});
    if (had_tz_) {
      setenv("TZ", old_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  // 13 December 2026, 12:00 UTC.
  static constexpr std::time_t kNow = 1797163200;
  static constexpr std::time_t kDay = history::kSecondsPerDay;

  // Dates a row days_ago before kNow; fractions are allowed, so 0.5 gives half of kDay before it.
  // Every row costs 10.
  history::Row At(double days_ago, Event event, const std::string& system, const std::string& file,
                  const std::string& caller = "Ann Caller") const {
    history::Row row;
    row.event = event;
    row.system = system;
    row.file = file;
    row.caller = caller;
    row.cost = 10;
    row.time = kNow - static_cast<std::time_t>(days_ago * kDay);
    return row;
  }

  // Two systems in SYSTEM.DAT (Node B answers, Node C never does), one gone
  // from it; Node B's list is 3 days old, Node C has none.
  void SmallHistory() {
    site_.Write("DOOR/SYSTEM.DAT", Encoded(std::vector<records::FreqSystem>{System("NODEB", "2:250/200", "Node B"),
                                                                            System("NODEC", "2:250/300", "Node C")}));
    // The empty NODEB.DAT dated three days before kNow gives Node B's "3d" list age; Node C has no
    // such file, hence "none".
    site_.Write("DOOR/NODEB.DAT", "");
    const std::time_t list_time = kNow - 3 * kDay;
    const struct utimbuf times = {list_time, list_time};
    ASSERT_EQ(utime((site_ / "DOOR/NODEB.DAT").c_str(), &times), 0);
    const std::string b = "2:250/200", c = "2:250/300", gone = "1:1/1";
    std::vector<history::Row> rows;
    // Each file is queued and sent 60 - i days back and delivered waits[i] days later, so the five
    // waits 0.5, 1.5, 3, 6 and 40 give a median of 3.0d and a maximum of 40.0d. The last delivery,
    // AREAS.BBS, is 16 days before kNow.
    const char* files[] = {"NODELIST.ZIP", "PKZ204G.EXE", "DOOM.ZIP", "FIDO.TXT", "AREAS.BBS"};
    const double waits[] = {0.5, 1.5, 3, 6, 40};
    for (int i = 0; i < 5; ++i) {
      rows.push_back(At(60 - i, Event::kQueued, b, files[i]));
      rows.push_back(At(60 - i, Event::kSent, b, files[i]));
      rows.push_back(At(60 - i - waits[i], Event::kDelivered, b, files[i]));
    }
    // These three recent requests, with Bob's GAME.ZIP below, give the counts 2, 1 and 1 of the
    // expected request lines; the 60-day-old queued rows are not in those counts.
    for (const char* file : {"NODELIST.ZIP", "NODELIST.ZIP", "DOOM.ZIP"})
      rows.push_back(At(2, Event::kQueued, b, file));
    // Node C: one request sent, none delivered and one expired, which gives 0% and "never".
    rows.push_back(At(10, Event::kSent, c, "GAME.ZIP"));
    rows.push_back(At(2, Event::kQueued, c, "GAME.ZIP", "Bob Caller"));
    rows.push_back(At(3, Event::kExpired, c, "GAME.ZIP"));
    // 1:1/1 is not in SYSTEM.DAT, so its line shows the address in the place of a name; the send
    // from 400 days back is still counted.
    rows.push_back(At(400, Event::kSent, gone, "OLD.ZIP"));
    ASSERT_TRUE(history::History(site_ / "DOOR/VSDHIST.DB", {}).Record(rows));
  }

  // Fixes the clock at kNow before the in-process run; the console text goes to *console.
  int RunStats(std::string* console) {
    platform::SetClockForTesting([] { return kNow; });
    return site_.RunInProcess([](frame::BatchFrame& frame) { return maint::RunStats(frame); }, console);
  }

  MaintSite site_;
  std::string old_tz_;
  bool had_tz_ = false;
};

TEST_F(Stats, ReportAndBulletinOfASmallHistory) {
  SmallHistory();
  std::string console;
  ASSERT_EQ(RunStats(&console), 0) << console << site_.Log();
  EXPECT_TRUE(Has(console, "\nNode B             2:250/200         5     5     0   100%   3.0d 40.0d 11-27-2026  3d"))
      << console;
  EXPECT_TRUE(Has(console, "\nNode C             2:250/300         1     0     1     0%      -     - never       none"))
      << console;
  EXPECT_TRUE(Has(console, "\n1:1/1              1:1/1             1     0     0     0%      -     - never       none"))
      << console;
  EXPECT_TRUE(Has(console,
                  "\n  NODELIST.ZIP Node B               2\n  DOOM.ZIP     Node B               1\n"
                  "  GAME.ZIP     Node C               1\n"))
      << console;
  // The bulletins must match the stored fixtures byte for byte.
  const std::string golden = std::string(VS_FIXTURE_DIR) + "/stats/";
  EXPECT_EQ(site_.Read("DOOR/VSDSTATS.ANS"), FileBytes(golden + "VSDSTATS.ANS"));
  EXPECT_EQ(site_.Read("DOOR/VSDSTATS.ASC"), FileBytes(golden + "VSDSTATS.ASC"));
  EXPECT_TRUE(Has(site_.Log(), "Bulletin C:\\DOOR\\VSDSTATS.ANS written"));
}

// The bulletin says when requests are still within a fair wait: 40% would
// wrong a system that delivered both requests old enough to have come.
TEST_F(Stats, BulletinSaysWhichRequestsArePending) {
  // A and B are delivered two days after they were sent. C, D and E were sent a day or less before
  // kNow and count as pending, so the delivered share is 2 of 2, or 100%, and not 2 of 5, or 40%.
  site_.Write("DOOR/SYSTEM.DAT", Encoded(std::vector<records::FreqSystem>{System("NODEB", "2:250/200", "Node B")}));
  const std::string b = "2:250/200";
  ASSERT_TRUE(history::History(site_ / "DOOR/VSDHIST.DB", {})
                  .Record({At(20, Event::kSent, b, "A.ZIP"), At(18, Event::kDelivered, b, "A.ZIP"),
                           At(19, Event::kSent, b, "B.ZIP"), At(17, Event::kDelivered, b, "B.ZIP"),
                           At(1, Event::kSent, b, "C.ZIP"), At(1, Event::kSent, b, "D.ZIP"),
                           At(0.5, Event::kSent, b, "E.ZIP")}));
  std::string console;
  ASSERT_EQ(RunStats(&console), 0) << console;
  const std::string bulletin = site_.Read("DOOR/VSDSTATS.ASC");
  EXPECT_TRUE(Has(bulletin, "     5 sent, 3 pending\r\n")) << bulletin;
  EXPECT_TRUE(Has(bulletin, "     2 delivered  100%")) << bulletin;
}

TEST_F(Stats, NoHistoryYet) {
  std::string console;
  ASSERT_EQ(RunStats(&console), 0) << console;
  EXPECT_TRUE(Has(console, "No request history yet")) << console;
  EXPECT_TRUE(Has(site_.Read("DOOR/VSDSTATS.ASC"), "\r\n   No request has been sent yet.\r\n"));
  EXPECT_TRUE(Has(site_.Read("DOOR/VSDSTATS.ASC"), "\r\n   No file has been delivered yet.\r\n"));
  EXPECT_FALSE(site_.Exists("DOOR/VSDHIST.DB"));  // reading never creates it
}

TEST_F(Stats, ADamagedHistoryIsSetAsideAndNoBulletinWritten) {
  // 4096 copies of a single byte, which SQLite does not accept as a database.
  site_.Write("DOOR/VSDHIST.DB", std::string(4096, '\x55'));
  // The earlier bulletin must survive a run that cannot read the history.
  site_.Write("DOOR/VSDSTATS.ASC", "yesterday's");
  std::string console;
  EXPECT_EQ(RunStats(&console), maint::kExitHistoryUnreadable);
  EXPECT_TRUE(Has(console, "is damaged (file is not a database): set aside as ")) << console;
  EXPECT_TRUE(Has(site_.Log(), "Bulletin not written: the request history cannot be read"));
  // The damaged file has been moved aside under another name.
  EXPECT_FALSE(site_.Exists("DOOR/VSDHIST.DB"));
  EXPECT_EQ(site_.Read("DOOR/VSDSTATS.ASC"), "yesterday's");
}

}  // namespace
}  // namespace vs::testing
