/*
 * Local-time helpers over one replaceable clock. Now returns the test override when one is set and
 * the system time otherwise. Every calendar helper goes through LocalNow, so a test clock fixes
 * all of them at once.
 */
#include "platform/clock.h"

#include <time.h>

namespace vs::platform {
namespace {
std::function<std::time_t()>& ClockOverride() {
  // A function-local static is built on first use, so setting the override does not depend on
  // static initialisation order.
  static std::function<std::time_t()> clock;
  return clock;
}
}  // namespace

std::time_t Now() {
  const auto& clock = ClockOverride();
  return clock ? clock() : std::time(nullptr);
}

void SetClockForTesting(std::function<std::time_t()> clock) { ClockOverride() = std::move(clock); }

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::tm LocalNow() { return LocalTime(Now()); }

int DayOfYear() { return LocalNow().tm_yday; }

// For stamp 360 on day 5 of 2025, days is -355. The year before, 2024, is a leap year, so the
// result is 366 - 355 = 11.
int DaysSinceDayStamp(int stamp, int today, int year) {
  const int days = today - stamp;
  if (days >= 0) return days;
  const int last_year = year - 1;
  const bool leap = (last_year % 4 == 0 && last_year % 100 != 0) || last_year % 400 == 0;
  return days + (leap ? 366 : 365);
}

int DaysSinceDayStamp(int stamp) {
  const std::tm now = LocalNow();
  return DaysSinceDayStamp(stamp, now.tm_yday, now.tm_year + 1900);
}
int WeekDay() { return LocalNow().tm_wday; }
int MonthDay() { return LocalNow().tm_mday; }
int Month() { return LocalNow().tm_mon + 1; }
int Year() { return LocalNow().tm_year + 1900; }

unsigned long DosDateTime(std::time_t t) {
  std::tm tm = LocalTime(t);
  // DOS dates count years from 1980 in seven bits, and earlier years are clamped to 0.
  const int year = tm.tm_year + 1900 < 1980 ? 0 : tm.tm_year + 1900 - 1980;
  const unsigned long date = (static_cast<unsigned long>(year & 0x7F) << 9) |
                             (static_cast<unsigned long>(tm.tm_mon + 1) << 5) | static_cast<unsigned long>(tm.tm_mday);
  const unsigned long time = (static_cast<unsigned long>(tm.tm_hour) << 11) |
                             (static_cast<unsigned long>(tm.tm_min) << 5) | static_cast<unsigned long>(tm.tm_sec / 2);
  return (date << 16) | time;
}

void SleepMs(int ms) {
  struct timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  // When interrupted, nanosleep writes the time left back into ts, so each pass sleeps only the
  // remainder.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

long long MonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // This clock is monotonic, so intervals measured with it are not stretched or shrunk by changes
  // to the wall clock.
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace vs::platform
