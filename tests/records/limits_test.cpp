#include <gtest/gtest.h>

#include "records/limits.h"
#include "records/record_file.h"
#include "tests/platform/temp_dir.h"

namespace vs::records {
namespace {

LimitRule Rule(std::int32_t level, std::int16_t max_freqs, std::int16_t check = 0, std::uint8_t a = 0) {
  LimitRule r;
  r.SecurityLevel = level;
  r.MaxFreqs = max_freqs;
  r.CheckFlags = check;
  r.FlagsA = a;
  return r;
}

TEST(Limits, FirstFittingRowWins) {
  testing::TempDir dir;
  dir.Write("LIMITS.VSD", EncodeRecords(std::vector<LimitRule>{Rule(10, 3), Rule(20, 7), Rule(20, 9), Rule(30, 0),
                                                               Rule(40, 4, 1, 0x00), Rule(50, 6, 1, 0x05)}) +
                              std::string(20, '\x01'));  // a short last record is no row
  const std::string path = dir / "LIMITS.VSD";
  const CallerFlags none{0, 0, 0, 0};
  struct Case {
    std::uint16_t level;
    CallerFlags flags;
    std::int16_t setup_max;
    bool matched;
    int limit;
  } cases[] = {
      {20, none, 0, true, 7},               // two rows of 20: only the first
      {25, none, 12, false, 12},            // no row: setup default
      {65535, none, 0, false, 50},          // above every row: defaults
      {30, none, 0, true, 50},              // row with 0 and setup 0: 50
      {30, none, 15, true, 15},             // row with 0: setup default
      {40, none, 0, true, 4},               // flags checked, all clear
      {40, {0, 0, 0, 0x80}, 0, false, 50},  // one flag set: no fit
      {50, {0x05, 0, 0, 0}, 0, true, 6},
      {50, {0x04, 0, 0, 0}, 0, false, 50},
  };
  for (const Case& c : cases) {
    const LimitChoice choice = ChooseLimit(path, c.level, c.flags, c.setup_max);
    EXPECT_EQ(choice.matched, c.matched) << c.level;
    EXPECT_EQ(choice.daily_limit, c.limit) << c.level;
  }
  EXPECT_EQ(ChooseLimit(path, 50, {5, 0, 0, 0}, 0).rule, Rule(50, 6, 1, 0x05));
}

TEST(Limits, MissingFileGivesDefaults) {
  testing::TempDir dir;
  const LimitChoice choice = ChooseLimit(dir / "LIMITS.VSD", 10, {0, 0, 0, 0}, 0);
  EXPECT_FALSE(choice.matched);
  EXPECT_EQ(choice.daily_limit, 50);
}

}  // namespace
}  // namespace vs::records
