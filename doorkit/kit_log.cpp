#include "doorkit/kit_log.h"

#include <cstdio>

#include "platform/dos_error.h"

namespace vs::doorkit {
namespace {

constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

// "%.2d" prints what the log format's "%02.2d" prints (the 0 flag is moot
// with a precision). The year is its last two digits: the years since 1900
// read "126" from 2026 on, which no log reader takes for a year.
std::string LogHeader(const std::tm& when, std::string_view program_name) {
  char head[64];
  std::snprintf(head, sizeof head, "\r\n----------  %s %.2d %s %.2d, ", kWeekdays[when.tm_wday % 7], when.tm_mday,
                kMonths[when.tm_mon % 12], (when.tm_year % 100 + 100) % 100);
  return head + std::string(program_name) + "\r\n";
}

std::string LogLine(const std::tm& when, std::string_view text) {
  char stamp[32];
  if (when.tm_hour < 10) {
    std::snprintf(stamp, sizeof stamp, ">  %1.1d:%.2d:%.2d  ", when.tm_hour, when.tm_min, when.tm_sec);
  } else {
    std::snprintf(stamp, sizeof stamp, "> %2.2d:%.2d:%.2d  ", when.tm_hour, when.tm_min, when.tm_sec);
  }
  return stamp + std::string(text) + "\r\n";
}

bool KitLogFile::Open(std::string_view dos_path, std::string_view program_name, const std::tm& when) {
  Close();
  if (file_.OpenDos(dos_path, platform::FlagsForMode("ab")) != platform::kDosOk) return false;
  std::string text = LogHeader(when, program_name);
  for (const std::string& line : pending_) text += line;
  pending_.clear();
  file_.Write(cp437::LogText(text, form_));
  return true;
}

bool KitLogFile::Write(std::string_view text, const std::tm& when) {
  if (file_.is_open()) return file_.Write(cp437::LogText(LogLine(when, text), form_));
  if (pending_.size() < 100) pending_.push_back(LogLine(when, text));
  return false;
}

void KitLogFile::Close() { file_.Close(); }

}  // namespace vs::doorkit
