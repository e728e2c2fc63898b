#pragma once
// The local clock, injectable so tests can fix the date.
#include <ctime>
#include <functional>

namespace vs::platform {

// Current time; tests replace it with SetClockForTesting.
std::time_t Now();
void SetClockForTesting(std::function<std::time_t()> clock);  // empty: real clock

std::tm LocalTime(std::time_t t);
std::tm LocalNow();

int DayOfYear();  // 0 = 1 January, by the local clock
int WeekDay();    // 0 = Sunday
int MonthDay();   // 1-31
int Month();      // 1-12
int Year();       // four digits

// Days from a day-of-year stamp (records store no year) to today, day
// today of the given year: a stamp later than today is of the year before,
// and that year's length counts (366 after a leap year).
int DaysSinceDayStamp(int stamp, int today, int year);
// The same for today by the local clock.
int DaysSinceDayStamp(int stamp);

// DOS packed date and time (date in the high word) from local time.
unsigned long DosDateTime(std::time_t t);

void SleepMs(int ms);
long long MonotonicMs();

}  // namespace vs::platform
