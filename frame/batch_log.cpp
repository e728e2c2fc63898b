/*
 * Appends timestamped entries to one log file. Entry writes Stamp's clock prefix, then the text,
 * adding a line end when it is missing. Write puts a CR before every LF through DosText, then
 * passes the text to LogText in the form taken from the environment. Nothing is written while the
 * file is closed.
 */
#include "frame/batch_log.h"

#include <cstdio>

#include "platform/clock.h"

namespace vs::frame {

int BatchLog::Open(std::string_view dos_name) { return file_.OpenDos(dos_name, platform::FlagsForMode("a")); }

void BatchLog::Stamp() {
  std::tm now = platform::LocalNow();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, " > %02d:%02d:%02d  ", now.tm_hour, now.tm_min, now.tm_sec);
  Write(stamp);
}

void BatchLog::Write(std::string_view cp437_text) {
  if (file_.is_open()) file_.Write(cp437::LogText(DosText(cp437_text), form_));
}

// For example, "A\nB" becomes "A\r\nB".
std::string DosText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void BatchLog::Entry(std::string_view cp437_text) {
  Stamp();
  // The line end goes with the entry, so `tail -f` shows it at once.
  if (cp437_text.ends_with('\n')) {
    Write(cp437_text);
  } else {
    Write(std::string(cp437_text) + '\n');
  }
}

std::string BatchLogFileName(std::string_view log_file_name) {
  // Every "%" is replaced, so "VSD%.LOG" becomes "VSD001.LOG".
  if (log_file_name.empty()) return "VSD001.LOG";
  std::string name;
  for (char c : log_file_name) {
    if (c == '%') {
      name += "001";
    } else {
      name += c;
    }
  }
  return name;
}

}  // namespace vs::frame
