#pragma once
// Reading a request history back in tests, with SQLite's own calls.
#include <sqlite3.h>

#include <string>
#include <vector>

namespace vs::testing {

// The rows of a query as text, columns joined by "|" (NULL as "-").
inline std::vector<std::string> QueryRows(const std::string& db_path, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return {"cannot open " + db_path};
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    rows.push_back(std::string("error: ") + sqlite3_errmsg(db));
  }
  while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
      row += (i > 0 ? "|" : "") + std::string(text == nullptr ? "-" : text);
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// Events in writing order as "event|system|file|caller|cost|size|entries".
inline std::vector<std::string> HistoryEvents(const std::string& db_path) {
  return QueryRows(db_path, "SELECT event, system, file, caller, cost, size, entries FROM history ORDER BY id");
}

}  // namespace vs::testing
