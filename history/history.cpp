#include "history/history.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "cp437/cp437.h"
#include "platform/ascii_text.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/group_mode.h"

namespace vs::history {
namespace {

constexpr int kOpenRetryPauseMs = 20;

// Documented in vostrand(5); user_version tells the layout.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS history("
    " id INTEGER PRIMARY KEY,"
    " time INTEGER NOT NULL,"
    " event TEXT NOT NULL,"
    " system TEXT NOT NULL,"
    " file TEXT NOT NULL,"
    " caller TEXT NOT NULL DEFAULT '',"
    " cost INTEGER NOT NULL DEFAULT 0,"
    " size INTEGER,"
    " entries INTEGER,"
    " wait INTEGER);"
    "CREATE INDEX IF NOT EXISTS history_event_system_file ON history(event, system, file, time);"
    "CREATE INDEX IF NOT EXISTS history_event_system_time ON history(event, system, time);"
    "CREATE INDEX IF NOT EXISTS history_event_time ON history(event, time, system, file, wait);"
    "PRAGMA user_version = 1;";

// A delivery's wait is taken when it is written, so that reading years of
// history never pairs rows: from the first sending of its file to its system
// after that file's previous delivery from there.
constexpr const char* kInsert =
    "INSERT INTO history(time, event, system, file, caller, cost, size, entries, wait)"
    " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, CASE WHEN ?2 = 'delivered' THEN ?1 - ("
    "  SELECT MIN(s.time) FROM history s WHERE s.event = 'sent' AND s.system = ?3 AND s.file = ?4"
    "  AND s.time <= ?1 AND s.time > IFNULL((SELECT MAX(p.time) FROM history p WHERE p.event = 'delivered'"
    "    AND p.system = ?3 AND p.file = ?4 AND p.time < ?1), -1)) END)";

bool IsDamage(int rc) { return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB; }

std::uint64_t InodeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_ino) : 0;
}

std::string Describe(const std::vector<Row>& rows) {
  if (rows.empty()) return {};
  const Row& row = rows.front();
  std::string text = std::string(EventName(row.event)) + " " + row.system + " " + row.file;
  if (rows.size() > 1) text += " and " + std::to_string(rows.size() - 1) + " more";
  return text;
}

// Binds text as UTF-8, so the sqlite3 shell shows what CP437 holds.
int BindText(sqlite3_stmt* statement, int index, const std::string& cp437) {
  const std::string utf8 = cp437::Cp437ToUtf8(cp437);
  return sqlite3_bind_text(statement, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

int BindOptional(sqlite3_stmt* statement, int index, std::int64_t value) {
  return value < 0 ? sqlite3_bind_null(statement, index) : sqlite3_bind_int64(statement, index, value);
}

}  // namespace

const char* EventName(Event event) {
  switch (event) {
    case Event::kQueued: return "queued";
    case Event::kSent: return "sent";
    case Event::kDelivered: return "delivered";
    case Event::kExpired: return "expired";
    case Event::kDeleted: return "deleted";
    case Event::kListRequested: return "list-requested";
    case Event::kListArrived: return "list-arrived";
  }
  return "unknown";
}

Row RequestRow(Event event, const records::QueuedRequest& request) {
  Row row;
  row.event = event;
  row.system = request.SystemAddress;
  row.file = request.FileName;
  row.caller = request.UserName;
  row.cost = request.Cost;
  return row;
}

History::~History() { Close(); }

History& History::operator=(History&& other) noexcept {
  if (this == &other) return *this;
  Close();
  dos_path_ = std::move(other.dos_path_);
  host_path_ = std::move(other.host_path_);
  report_ = std::move(other.report_);
  db_ = std::exchange(other.db_, nullptr);
  inode_ = other.inode_;
  set_aside_ = other.set_aside_;
  failed_ = other.failed_;
  return *this;
}

void History::Attach(std::string dos_path, Reporter report) {
  Close();
  dos_path_ = std::move(dos_path);
  report_ = std::move(report);
}

void History::Close() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

int History::SetUp() {
  int rc = sqlite3_exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;
  sqlite3_stmt* version = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &version, nullptr);
  const bool fresh = rc == SQLITE_OK && sqlite3_step(version) == SQLITE_ROW && sqlite3_column_int(version, 0) == 0;
  if (rc == SQLITE_OK) rc = sqlite3_finalize(version);
  if (rc == SQLITE_OK && fresh) {
    rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
    rc = rc == SQLITE_OK ? sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr)
                         : (sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr), rc);
  }
  return rc;
}

bool History::Open(bool create) {
  if (db_ != nullptr) return true;
  if (dos_path_.empty()) return false;
  const platform::HostPath host = platform::ToHostPath(dos_path_);
  if (!host.ok) {
    if (report_) report_("Request history " + dos_path_ + ": " + host.error);
    failed_ = true;
    return false;
  }
  host_path_ = host.path;
  if (!create && access(host_path_.c_str(), F_OK) != 0) return false;
  // SQLite makes a new database 0644 whatever the umask, and its -wal and
  // -shm take the database's mode: made here first under the group rule, so
  // the BBS's group (binkd's vsdscan too) can write the history.
  if (create) {
    const int fd = platform::OpenCreatingShared(host_path_, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) close(fd);
  }
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(host_path_.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    Failed(rc, "cannot be opened");
    return false;
  }
  inode_ = InodeOf(host_path_);  // a new file exists only after the first write
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // Connections opening a new database at once race over its switch to
  // WAL and its schema, and SQLite answers that race with an immediate
  // SQLITE_BUSY that the busy handler never sees: wait it out here.
  for (int waited = 0;; waited += kOpenRetryPauseMs) {
    rc = SetUp();
    if ((rc & 0xFF) != SQLITE_BUSY || waited >= kBusyTimeoutMs) break;
    platform::SleepMs(kOpenRetryPauseMs);
  }
  if (rc != SQLITE_OK) {
    Failed(rc, "cannot be opened");
    return false;
  }
  inode_ = InodeOf(host_path_);
  return true;
}

std::string History::ErrorText(int rc) const {
  // The connection's message belongs to its last call: after a rollback or
  // a finalize it says "not an error", and the result code must speak.
  if (db_ != nullptr && (sqlite3_errcode(db_) & 0xFF) == (rc & 0xFF)) return sqlite3_errmsg(db_);
  return sqlite3_errstr(rc);
}

bool History::Failed(int rc, const std::string& what, const std::string& error_text) {
  const std::string reason = (rc & 0xFF) == SQLITE_BUSY
                                 ? "still locked after " + std::to_string(kBusyTimeoutMs / 1000) + " seconds"
                                 : (error_text.empty() ? ErrorText(rc) : error_text);
  const bool damaged = IsDamage(rc);
  failed_ = true;
  std::string text = "Request history " + dos_path_;
  if (damaged) {
    text += " is damaged (" + reason + "): " + SetAside();
  } else {
    text += " " + what + ": " + reason;
  }
  if (report_) report_(text);
  Close();
  return damaged;
}

// The damaged file keeps its name with the time added; its write-ahead log
// goes with it, and the shared-memory index, which is rebuilt, is dropped.
// Result: what became of it, for the report.
std::string History::SetAside() {
  Close();
  set_aside_ = true;
  // Another process may have set it aside and started a new one already.
  if (InodeOf(host_path_) != inode_) return "set aside by another program";
  char stamp[48];
  const std::tm tm = platform::LocalTime(platform::Now());
  std::snprintf(stamp, sizeof stamp, ".damaged-%04d%02d%02d-%02d%02d%02d-%d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(getpid()));
  const std::string aside = host_path_ + stamp;
  if (std::rename(host_path_.c_str(), aside.c_str()) != 0) {
    set_aside_ = false;
    return "it cannot be set aside";
  }
  std::rename((host_path_ + "-wal").c_str(), (aside + "-wal").c_str());
  unlink((host_path_ + "-shm").c_str());
  return "set aside as " + aside + ", a new one is started";
}

bool History::WriteRows(const std::vector<Row>& rows, int* rc, std::string* what, std::string* error_text) {
  *what = "not written (" + Describe(rows) + ")";
  sqlite3_stmt* insert = nullptr;
  *rc = sqlite3_prepare_v2(db_, kInsert, -1, &insert, nullptr);
  if (*rc != SQLITE_OK) return false;
  // IMMEDIATE takes the write lock at once, so the wait for it is the busy
  // timeout's and no reader's snapshot can turn it into an error later.
  *rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  const std::time_t now = platform::Now();
  for (std::size_t i = 0; i < rows.size() && *rc == SQLITE_OK; ++i) {
    const Row& row = rows[i];
    sqlite3_reset(insert);
    sqlite3_bind_int64(insert, 1, row.time != 0 ? row.time : now);
    sqlite3_bind_text(insert, 2, EventName(row.event), -1, SQLITE_STATIC);
    BindText(insert, 3, row.system);
    BindText(insert, 4, platform::UpperAscii(row.file));
    BindText(insert, 5, row.caller);
    sqlite3_bind_int64(insert, 6, row.cost);
    BindOptional(insert, 7, row.size);
    BindOptional(insert, 8, row.entries);
    const int step = sqlite3_step(insert);
    *rc = step == SQLITE_DONE ? SQLITE_OK : step;
  }
  if (*rc != SQLITE_OK) *error_text = ErrorText(*rc);
  sqlite3_finalize(insert);
  if (*rc == SQLITE_OK) {
    *rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (*rc != SQLITE_OK) *error_text = ErrorText(*rc);
  }
  if (*rc == SQLITE_OK) return true;
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

bool History::Record(const std::vector<Row>& rows) {
  if (rows.empty()) return true;
  // A second try only into the new database that replaces a damaged one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    set_aside_ = false;
    if (Open(true)) {
      int rc = SQLITE_OK;
      std::string what;
      std::string error_text;
      if (WriteRows(rows, &rc, &what, &error_text)) {
        // The -wal and -shm of a first write have the database's mode, but
        // a directory without setgid gives them this user's own group.
        for (const char* suffix : {"-wal", "-shm"}) platform::ShareWithDirectoryGroup(host_path_ + suffix);
        return true;
      }
      Failed(rc, what, error_text);
    }
    if (!set_aside_) return false;
  }
  return false;
}

sqlite3* History::ForReading() {
  failed_ = false;
  return Open(false) ? db_ : nullptr;
}

void History::ReadFailed(int rc, const std::string& what) { Failed(rc, what); }

bool RecordInDoorDir(const std::string& door_dir, Reporter report, const std::vector<Row>& rows) {
  return History(door_dir + kHistoryFileName, std::move(report)).Record(rows);
}

}  // namespace vs::history
