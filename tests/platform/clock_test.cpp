/*
 * Checks the date helpers against an injected clock, and the environment queries. With TZ set to
 * UTC, the injected time gives day of year 63, counted from zero, and week day 0 for Sunday.
 * DosDateTime packs the FAT date into the high 16 bits as (year-1980)<<9 | month<<5 | day and the
 * time into the low ones as hour<<11 | minute<<5 | second/2. LocaleIsUtf8 follows the first of
 * LC_ALL, LC_CTYPE and LANG that is set and not empty.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
  // An empty function gives the real clock back.
  EXPECT_GT(Year(), 2020);
}

TEST(Environment, ReportsTheHost) {
  EXPECT_EQ(HostDescription().rfind("Linux ", 0), 0u);
  EXPECT_EQ(CurrentDirectory().back(), '/');
}

TEST(Environment, FirstSetLocaleVariableDecidesUtf8) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", true},  {nullptr, nullptr, "de_DE.utf8", true},
      {"C", nullptr, "en_US.UTF-8", false},     {"", "C.UTF-8", "C", true},
      {nullptr, "POSIX", "en_US.UTF-8", false}, {nullptr, nullptr, nullptr, false},
  };
  const char* const names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::string saved[3];
  bool was_set[3];
  // Saves the three variables and whether each was set, so they can be restored or unset after the
  // cases.
  for (int i = 0; i < 3; ++i) {
    was_set[i] = HasEnv(names[i]);
    saved[i] = GetEnv(names[i]);
  }
  for (const Case& c : cases) {
    const char* const values[] = {c.lc_all, c.lc_ctype, c.lang};
    for (int i = 0; i < 3; ++i) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
    EXPECT_EQ(LocaleIsUtf8(), c.utf8) << (c.lang ? c.lang : "(unset)");
  }
  for (int i = 0; i < 3; ++i) was_set[i] ? setenv(names[i], saved[i].c_str(), 1) : unsetenv(names[i]);
}

}  // namespace
}  // namespace vs::platform
