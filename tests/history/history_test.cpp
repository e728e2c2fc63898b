// Writing the request history: the rows as a sysop's sqlite3 shell sees
// them, a damaged, read-only, full or locked database, and many writers at
// once.
#include "history/history.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/clock.h"
#include "tests/history/history_db.h"
#include "tests/platform/small_disk.h"
#include "tests/platform/temp_dir.h"
#include "tests/text_checks.h"

namespace vs::testing {
namespace {

using history::Event;
using history::History;
using history::Row;

Row Sent(const std::string& system, const std::string& file, const std::string& caller = "John Caller") {
  Row row;
  row.event = Event::kSent;
  row.system = system;
  row.file = file;
  row.caller = caller;
  row.cost = 10;
  return row;
}

struct Reports {
  std::vector<std::string> lines;
  history::Reporter reporter() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
  std::string all() const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }
};

TEST(History, RowsAsTheSqliteShellShowsThem) {
  TempDir dir;
  platform::SetClockForTesting([] { return std::time_t{1765000000}; });
  Reports reports;
  History history(dir / "VSDHIST.DB", reports.reporter());
  Row delivered = Sent("2:250/100", "nodelist.zip", "J\x94rg M\x81ller");
  delivered.event = Event::kDelivered;
  delivered.size = 123456;
  delivered.time = 1765003600;
  Row arrived;
  arrived.event = Event::kListArrived;
  arrived.system = "2:250/100";
  arrived.file = "FILES.ZIP";
  arrived.entries = 4321;
  arrived.time = 1700000000;
  EXPECT_TRUE(history.Record(Sent("2:250/100", "nodelist.zip")));
  EXPECT_TRUE(history.Record({delivered, arrived}));
  platform::SetClockForTesting({});

  EXPECT_EQ(HistoryEvents(dir / "VSDHIST.DB"),
            (std::vector<std::string>{"sent|2:250/100|NODELIST.ZIP|John Caller|10|-|-",
                                      "delivered|2:250/100|NODELIST.ZIP|J\xC3\xB6rg M\xC3\xBCller|10|123456|-",
                                      "list-arrived|2:250/100|FILES.ZIP||0|-|4321"}));
  EXPECT_EQ(QueryRows(dir / "VSDHIST.DB", "SELECT time, wait FROM history ORDER BY id"),
            (std::vector<std::string>{"1765000000|-", "1765003600|3600", "1700000000|-"}));
  EXPECT_EQ(QueryRows(dir / "VSDHIST.DB", "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  EXPECT_TRUE(reports.lines.empty()) << reports.all();
}

// A name that would end the statement or add one stays a name.
TEST(History, OutsideTextIsBoundNeverSpliced) {
  TempDir dir;
  History history(dir / "VSDHIST.DB", {});
  const std::string hostile = "X'); DROP TABLE history; --";
  ASSERT_TRUE(history.Record(Sent(hostile, hostile, hostile)));
  ASSERT_TRUE(history.Record(Sent("2:250/1", "A.ZIP")));
  const std::vector<std::string> rows = HistoryEvents(dir / "VSDHIST.DB");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "sent|" + hostile + "|X'); DROP TABLE HISTORY; --|" + hostile + "|10|-|-");
}

// The BBS's group (binkd's vsdscan among it) writes the history too: a new
// database, its -wal and -shm follow the umask, not SQLite's own 0644.
TEST(History, NewDatabaseFollowsTheUmask) {
  TempDir dir;
  const mode_t old_mask = umask(002);
  History history(dir / "VSDHIST.DB", {});
  const bool recorded = history.Record(Sent("2:250/1", "A.ZIP"));
  umask(old_mask);
  ASSERT_TRUE(recorded);
  for (const char* name : {"VSDHIST.DB", "VSDHIST.DB-wal"}) {
    struct stat info {};
    ASSERT_EQ(stat((dir / name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mode & 0777, 0664u) << name;
  }
}

// What a fault leaves: whether the row is written, the log line, and what
// becomes of the old file.
TEST(History, FaultsAreReportedAndNeverThrowOrHang) {
  TempDir dir;
  {  // damaged: set aside, a new one takes the row
    dir.Write("DAMAGED/VSDHIST.DB", std::string(8192, 'x'));
    Reports reports;
    History history(dir / "DAMAGED/VSDHIST.DB", reports.reporter());
    EXPECT_TRUE(history.Record(Sent("2:250/1", "A.ZIP")));
    EXPECT_TRUE(Has(reports.all(), "is damaged (file is not a database): set aside as ")) << reports.all();
    EXPECT_EQ(HistoryEvents(dir / "DAMAGED/VSDHIST.DB").size(), 1u);
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "DAMAGED")) {
      if (entry.path().filename().string().rfind("VSDHIST.DB.damaged-", 0) == 0) {
        ++aside;
        EXPECT_EQ(dir.Read("DAMAGED/" + entry.path().filename().string()), std::string(8192, 'x'));
      }
    }
    EXPECT_EQ(aside, 1);
  }
  {  // a directory that cannot take it
    Reports reports;
    History history(dir / "MISSING/DIR/VSDHIST.DB", reports.reporter());
    EXPECT_FALSE(history.Record(Sent("2:250/1", "A.ZIP")));
    EXPECT_TRUE(Has(reports.all(), "cannot be opened: unable to open database file")) << reports.all();
    EXPECT_EQ(history.ForReading(), nullptr);
  }
  {  // locked by another writer: given up after the busy timeout
    std::filesystem::create_directories(dir / "LOCKED");
    ASSERT_TRUE(History(dir / "LOCKED/VSDHIST.DB", {}).Record(Sent("2:250/1", "A.ZIP")));
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "LOCKED/VSDHIST.DB").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Reports reports;
    History history(dir / "LOCKED/VSDHIST.DB", reports.reporter());
    EXPECT_FALSE(history.Record(Sent("2:250/1", "B.ZIP")));
    EXPECT_TRUE(Has(reports.all(), "not written (sent 2:250/1 B.ZIP): still locked after 2 seconds")) << reports.all();
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_TRUE(history.Record(Sent("2:250/1", "C.ZIP")));  // the lock gone, writing goes on
    EXPECT_EQ(HistoryEvents(dir / "LOCKED/VSDHIST.DB").size(), 2u);
  }
}

// The reason is SQLite's text of the call that failed, not what the
// rollback after it leaves behind ("not an error").
TEST(History, ARefusedWriteNamesItsReason) {
  TempDir dir;
  const std::string path = dir / "VSDHIST.DB";
  ASSERT_TRUE(History(path, {}).Record(Sent("2:250/1", "A.ZIP")));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER refuse BEFORE INSERT ON history"
                         " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  Reports reports;
  EXPECT_FALSE(History(path, reports.reporter()).Record({Sent("2:250/1", "B.ZIP"), Sent("2:250/1", "C.ZIP")}));
  EXPECT_EQ(reports.all(),
            "Request history " + path + " not written (sent 2:250/1 B.ZIP and 1 more): refused by the test\n");
}

// A read-only or full disk under the database: reported, kept as it is.
TEST(History, ReadOnlyOrFullDiskKeepsTheOldDatabase) {
  TempDir dir;
  SmallDisk disk(dir / "DISK", 256);
  if (!disk.available()) GTEST_SKIP() << SmallDisk::SkipReason();
  const std::string path = dir / "DISK/VSDHIST.DB";
  ASSERT_TRUE(History(path, {}).Record(Sent("2:250/1", "A.ZIP")));
  {
    disk.Fill();
    Reports reports;
    std::vector<Row> many(2000, Sent("2:250/1", std::string(12, 'F')));
    EXPECT_FALSE(History(path, reports.reporter()).Record(many));
    EXPECT_TRUE(Has(reports.all(), "Request history " + path)) << reports.all();
    EXPECT_FALSE(Has(reports.all(), "not an error")) << reports.all();
    EXPECT_FALSE(Has(reports.all(), "damaged"));
    std::filesystem::remove(dir / "DISK/FILLER");
  }
  ASSERT_EQ(mount("tmpfs", (dir / "DISK").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
  Reports reports;
  EXPECT_FALSE(History(path, reports.reporter()).Record(Sent("2:250/1", "B.ZIP")));
  EXPECT_TRUE(Has(reports.all(), "Request history " + path)) << reports.all();
  EXPECT_FALSE(Has(reports.all(), "not an error")) << reports.all();
  EXPECT_FALSE(Has(reports.all(), "damaged"));
  EXPECT_EQ(HistoryEvents(path), std::vector<std::string>{"sent|2:250/1|A.ZIP|John Caller|10|-|-"});
}

// 16 door-like writers of single rows and 2 batch-like writers of 25 rows at
// a time, all at once: no row lost, none refused.
TEST(History, ConcurrentWritersLoseNoRow) {
  TempDir dir;
  const std::string path = dir / "VSDHIST.DB";
  constexpr int kDoors = 16, kBatches = 2, kRowsEach = 50;
  std::vector<pid_t> children;
  for (int writer = 0; writer < kDoors + kBatches; ++writer) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool all = true;
      History history(path, {});
      const std::string system = "2:250/" + std::to_string(writer);
      if (writer < kDoors) {
        for (int i = 0; i < kRowsEach; ++i) all = history.Record(Sent(system, std::to_string(i) + ".ZIP")) && all;
      } else {
        for (int batch = 0; batch < kRowsEach / 25; ++batch)
          all = history.Record(std::vector<Row>(25, Sent(system, "BATCH.ZIP"))) && all;
      }
      _exit(all ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(QueryRows(path, "SELECT COUNT(*), COUNT(DISTINCT system) FROM history"),
            std::vector<std::string>{std::to_string((kDoors + kBatches) * kRowsEach) + "|" +
                                     std::to_string(kDoors + kBatches)});
}

}  // namespace
}  // namespace vs::testing
