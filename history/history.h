#pragma once
// The request history: one row per thing that happened to a request or a
// master list, in an SQLite database (VSDHIST.DB) beside the record files.
// The record files stay the truth; the history is written beside them, and
// one that cannot be written is reported and never stops the caller's work.
// Every write is one short transaction; a locked database is waited on up to
// kBusyTimeoutMs, a damaged one is renamed aside and a new one started.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "records/queued_request.h"

struct sqlite3;

namespace vs::history {

inline constexpr const char* kHistoryFileName = "VSDHIST.DB";
inline constexpr int kBusyTimeoutMs = 2000;

enum class Event { kQueued, kSent, kDelivered, kExpired, kDeleted, kListRequested, kListArrived };

// The word in the event column: "queued", "sent", "delivered", "expired",
// "deleted", "list-requested", "list-arrived".
const char* EventName(Event event);

struct Row {
  Event event = Event::kQueued;
  std::string system;         // FidoNet address text, as in SYSTEM.DAT
  std::string file;           // CP437; stored upper case
  std::string caller;         // CP437; empty for master lists
  std::int64_t cost = 0;      // credits
  std::int64_t size = -1;     // delivered: bytes; -1 = none
  std::int64_t entries = -1;  // list arrived: file records; -1 = none
  std::time_t time = 0;       // 0: the clock's time when written
};

// The row of an event of a queued request: its system, file, caller and cost.
Row RequestRow(Event event, const records::QueuedRequest& request);

// Where the history's troubles are told (a log line, without stamp).
using Reporter = std::function<void(const std::string&)>;

class History {
 public:
  History() = default;
  History(std::string dos_path, Reporter report) { Attach(std::move(dos_path), std::move(report)); }
  ~History();
  History(const History&) = delete;
  History& operator=(const History&) = delete;
  History(History&& other) noexcept { *this = std::move(other); }
  History& operator=(History&& other) noexcept;

  // The database file (DOS path text) and the reporter; opened when first used.
  void Attach(std::string dos_path, Reporter report);

  // Writes the rows in one transaction; false (and reported) when they are
  // not written.
  bool Record(const std::vector<Row>& rows);
  bool Record(const Row& row) { return Record(std::vector<Row>{row}); }

  // The connection for reading, or null: no history yet (not reported), or
  // one that cannot be read (reported; a damaged one is set aside).
  sqlite3* ForReading();

  // After ForReading gave null: true when the history is there but could
  // not be read, false when there is none yet.
  bool WasUnreadable() const { return failed_; }

  // Reports a failed read and sets a damaged database aside; for readers of
  // ForReading's connection. rc is SQLite's result code.
  void ReadFailed(int rc, const std::string& what);

  void Close();

 private:
  bool Open(bool create);
  // WAL mode and, in a new database, the schema. Result: SQLite's code.
  int SetUp();
  // SQLite's text for a failure with result code rc, read before a later
  // call replaces the connection's message.
  std::string ErrorText(int rc) const;
  // Reports, with error_text (ErrorText when empty) as the reason; on damage
  // renames the database aside. True when set aside.
  bool Failed(int rc, const std::string& what, const std::string& error_text = {});
  std::string SetAside();
  bool WriteRows(const std::vector<Row>& rows, int* rc, std::string* what, std::string* error_text);

  std::string dos_path_;
  std::string host_path_;
  Reporter report_;
  sqlite3* db_ = nullptr;
  std::uint64_t inode_ = 0;
  bool set_aside_ = false;
  bool failed_ = false;
};

// Writes the rows into the history in the door directory (DOS text ending
// in a backslash) and closes it again: for the batch programs' few events.
bool RecordInDoorDir(const std::string& door_dir, Reporter report, const std::vector<Row>& rows);

}  // namespace vs::history
