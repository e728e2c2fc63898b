/*
 * Converts between calendar fields, packed DOS times, day numbers and Unix-style second counts,
 * and renders dates and times as texts. Calendar fields sit at the centre: DOS times unpack into
 * them, Unix seconds are built from their day number plus the time of day, and every text is
 * formatted from them. No state is kept, and the current moment is read from the local clock with
 * no zone applied.
 */
#include "poster/date_time.h"

#include <cstdio>

#include "platform/clock.h"
#include "poster/text_routines.h"

namespace vs::poster {
namespace {

// Values from 0 to 99 get two digits by arithmetic. Any other value, such as -5 or 123, goes
// through snprintf and may not be two characters long.
std::string TwoDigits(int value) {
  // Without the formatter: a run stamps every message with several.
  if (value >= 0 && value < 100) return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

std::uint32_t PackDosTime(const CalendarTime& when) {
  // Each field is masked to its width before shifting, so an out-of-range value spills no bits
  // into its neighbours. The year keeps seven bits, which covers 1980 to 2107; 2108 wraps to 1980.
  const std::uint32_t date =
      static_cast<std::uint32_t>(((when.year - 1980) & 0x7F) << 9 | (when.month & 0x0F) << 5 | (when.day & 0x1F));
  const std::uint32_t time =
      static_cast<std::uint32_t>((when.hour & 0x1F) << 11 | (when.minute & 0x3F) << 5 | ((when.second / 2) & 0x1F));
  return date << 16 | time;
}

CalendarTime UnpackDosTime(std::uint32_t packed) {
  CalendarTime when;
  const std::uint32_t date = packed >> 16;
  const std::uint32_t time = packed & 0xFFFF;
  when.year = static_cast<int>(1980 + (date >> 9));
  when.month = static_cast<int>((date >> 5) & 0x0F);
  when.day = static_cast<int>(date & 0x1F);
  when.hour = static_cast<int>(time >> 11);
  when.minute = static_cast<int>((time >> 5) & 0x3F);
  when.second = static_cast<int>((time & 0x1F) * 2);
  return when;
}

CalendarTime CurrentCalendar() {
  const std::tm now = platform::LocalNow();
  CalendarTime when;
  when.year = now.tm_year + 1900;
  when.month = now.tm_mon + 1;
  when.day = now.tm_mday;
  when.hour = now.tm_hour;
  when.minute = now.tm_min;
  when.second = now.tm_sec;
  return when;
}

std::uint32_t CurrentDosTime() { return PackDosTime(CurrentCalendar()); }

std::int32_t DayNumber(int year, int month, int day) {
  // January and February count as months 13 and 14 of the year before. The year then runs from
  // March to February, and a leap day falls at its end.
  if (month <= 2) {
    year -= 1;
    month += 12;
  }
  const std::int64_t m = month - 3;
  const std::int64_t c = year / 100;
  const std::int64_t y = year % 100;
  // (153 * m + 2) / 5 is the number of days in the months before m, counted from March: m 0 gives
  // 0, 1 gives 31, 2 gives 61.
  return static_cast<std::int32_t>((146097 * c) / 4 + (1461 * y) / 4 + (153 * m + 2) / 5 + day + 1721119);
}

CalendarTime DateFromDayNumber(std::int32_t day_number) {
  // Reverses DayNumber step by step. m comes out counting from March as 0, and d as the day of the
  // month.
  std::int64_t j = static_cast<std::int64_t>(day_number) - 1721119;
  std::int64_t y = (4 * j - 1) / 146097;
  j = 4 * j - 1 - 146097 * y;
  std::int64_t d = j / 4;
  j = (4 * d + 3) / 1461;
  d = 4 * d + 3 - 1461 * j;
  d = (d + 4) / 4;
  std::int64_t m = (5 * d - 3) / 153;
  d = 5 * d - 3 - 153 * m;
  d = (d + 5) / 5;
  y = 100 * y + j;
  // An m of 10 or 11 is January or February, which belong to the next calendar year.
  if (m < 10) {
    m += 3;
  } else {
    m -= 9;
    ++y;
  }
  CalendarTime when;
  when.year = static_cast<int>(y);
  when.month = static_cast<int>(m);
  when.day = static_cast<int>(d);
  return when;
}

std::uint32_t UnixFromCalendar(const CalendarTime& when) {
  // Day number 2440588 counts as second 0, so the following day starts at 86400.
  const std::int64_t days = static_cast<std::int64_t>(DayNumber(when.year, when.month, when.day)) - 2440588;
  return static_cast<std::uint32_t>(days * 86400 + std::int64_t{when.hour} * 3600 + std::int64_t{when.minute} * 60 +
                                    when.second);
}

CalendarTime CalendarFromUnix(std::uint32_t seconds) {
  // Example: 90061 seconds is one whole day plus 3661, which gives day number 2440589 at 01:01:01.
  CalendarTime when = DateFromDayNumber(static_cast<std::int32_t>(seconds / 86400 + 2440588));
  const std::uint32_t rest = seconds % 86400;
  when.hour = static_cast<int>(rest / 3600);
  when.minute = static_cast<int>(rest / 60 % 60);
  when.second = static_cast<int>(rest % 60);
  return when;
}

std::uint32_t UnixFromDosTime(std::uint32_t packed) { return UnixFromCalendar(UnpackDosTime(packed)); }

std::uint32_t CurrentUnixTime() { return UnixFromCalendar(CurrentCalendar()); }

std::string DateTextFromDosTime(std::uint32_t packed) {
  const CalendarTime when = UnpackDosTime(packed);
  return TwoDigits(when.month) + "-" + TwoDigits(when.day) + "-" + TwoDigits(when.year % 100);
}

std::string TimeTextFromDosTime(std::uint32_t packed) {
  const CalendarTime when = UnpackDosTime(packed);
  return TwoDigits(when.hour) + ":" + TwoDigits(when.minute) + ":" + TwoDigits(when.second);
}

CalendarTime CalendarFromTexts(std::string_view date_text, std::string_view time_text) {
  auto part = [](std::string_view text, std::size_t from) {
    // Reads two characters starting at from, or gives 0 when the text is shorter. In "MM-DD-YY"
    // the fields start at 0, 3 and 6.
    return from < text.size() ? static_cast<int>(NumberOrZero(text.substr(from, 2))) : 0;
  };
  CalendarTime when;
  const int year = part(date_text, 6);
  // Year 79 becomes 2079, and 80 becomes 1980.
  when.year = year + (year < 80 ? 2000 : 1900);
  when.month = part(date_text, 0);
  when.day = part(date_text, 3);
  when.hour = part(time_text, 0);
  when.minute = part(time_text, 3);
  when.second = 0;
  return when;
}

std::string_view MonthName(int month) {
  static constexpr std::string_view kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return month >= 1 && month <= 12 ? kNames[month - 1] : "???";
}

std::string FormatMask(const CalendarTime& when, std::string_view mask) {
  const std::string upper = UpperCase(mask);
  std::string result = upper;
  // Tokens are found in the mask itself, so that a replacement never forms one.
  auto replace = [&](std::string_view token, const std::string& value) {
    // For fields in their usual ranges, each value is as long as its token: two digits, "%2d",
    // "%04d" or a three-letter month. A position found in upper therefore still lines up in result
    // after earlier replacements.
    const std::size_t at = upper.find(token);
    if (at != std::string::npos) result.replace(at, token.size(), value);
  };
  // When "YYYY" is present, "YY" is never looked for, so the four-digit year is not cut in half.
  // Example: mask "dd-nnn" with day 5 and month 3 gives "05-Mar".
  const bool long_year = upper.find("YYYY") != std::string::npos;
  char hour[8];
  std::snprintf(hour, sizeof hour, "%2d", when.hour % 100);
  if (long_year) {
    char year[8];
    std::snprintf(year, sizeof year, "%04d", when.year % 10000);
    replace("YYYY", year);
  } else {
    replace("YY", TwoDigits(when.year % 100));
  }
  replace("MM", TwoDigits(when.month % 100));
  replace("DD", TwoDigits(when.day % 100));
  replace("HH", hour);
  replace("II", TwoDigits(when.minute % 100));
  replace("SS", TwoDigits(when.second % 100));
  replace("NNN", std::string(MonthName(when.month)));
  return result;
}

}  // namespace vs::poster
