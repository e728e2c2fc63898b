#pragma once
// Date and time conversions of the message-base formats: packed DOS times,
// day numbers, Unix times (local clock, no time-zone correction) and texts.
#include <cstdint>
#include <string>
#include <string_view>

namespace vs::poster {

struct CalendarTime {
  int year = 1980;  // four digits
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Packed DOS date and time: date in the high word (year-1980 in bits 9-15,
// month 5-8, day 0-4), time in the low word (hour 11-15, minute 5-10,
// seconds/2 0-4).
std::uint32_t CurrentDosTime();
std::uint32_t PackDosTime(const CalendarTime& when);
CalendarTime UnpackDosTime(std::uint32_t packed);

// Gregorian date to Julian day number and back.
std::int32_t DayNumber(int year, int month, int day);
CalendarTime DateFromDayNumber(std::int32_t day_number);

std::uint32_t UnixFromCalendar(const CalendarTime& when);
CalendarTime CalendarFromUnix(std::uint32_t seconds);
std::uint32_t UnixFromDosTime(std::uint32_t packed);
std::uint32_t CurrentUnixTime();  // the local clock read as if it were UTC
CalendarTime CurrentCalendar();

// "MM-DD-YY" and "HH:MM:SS" of a packed DOS time.
std::string DateTextFromDosTime(std::uint32_t packed);
std::string TimeTextFromDosTime(std::uint32_t packed);

// The moment a message's date text "MM-DD-YY" and time text "HH:MM" name:
// two-digit years below 80 are 20xx, others 19xx; second 0; every number
// read with blanks trimmed, 0 when unreadable.
CalendarTime CalendarFromTexts(std::string_view date_text, std::string_view time_text);

// "Jan".."Dec", "???" for any other month.
std::string_view MonthName(int month);

// Mask upper-cased; the first "YYYY" or "YY", "MM", "DD", "HH" (blank
// padded), "II", "SS" and "NNN" replaced in place; other characters copied.
std::string FormatMask(const CalendarTime& when, std::string_view mask);

}  // namespace vs::poster
