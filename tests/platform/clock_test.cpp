#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/clock.h"
#include "platform/environment.h"

namespace vs::platform {
namespace {

TEST(Clock, InjectedDateDrivesTheHelpers) {
  setenv("TZ", "UTC", 1);
  tzset();
  SetClockForTesting([] { return std::time_t{794361900}; });  // 5 March 1995 00:05 UTC, a Sunday
  EXPECT_EQ(DayOfYear(), 63);
  EXPECT_EQ(WeekDay(), 0);
  EXPECT_EQ(MonthDay(), 5);
  EXPECT_EQ(Month(), 3);
  EXPECT_EQ(Year(), 1995);
  // 1995-03-05 00:05:00 packed: date (15<<9 | 3<<5 | 5), time (0<<11 | 5<<5 | 0)
  EXPECT_EQ(DosDateTime(Now()), ((15ul << 9 | 3ul << 5 | 5ul) << 16) | (5ul << 5));
  SetClockForTesting({});
  EXPECT_GT(Year(), 2020);
}

TEST(Environment, ReportsTheHost) {
  EXPECT_EQ(HostDescription().rfind("Linux ", 0), 0u);
  EXPECT_EQ(CurrentDirectory().back(), '/');
}

}  // namespace
}  // namespace vs::platform
