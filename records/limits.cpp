/*
 * Picks the caller's LIMITS.VSD row and derives the daily request limit. ChooseLimit tries rows in
 * file order with RuleFits and stops at the first fit, so an earlier row shadows any later row for
 * the same level and flags.
 */
#include "records/limits.h"

#include "platform/dos_error.h"
#include "records/record_file.h"

namespace vs::records {

bool RuleFits(const LimitRule& rule, std::uint16_t security_level, const CallerFlags& flags) {
  // The 16-bit level is widened before the compare, so a row whose level is negative or above
  // 65535 never fits.
  if (rule.SecurityLevel != static_cast<std::int32_t>(security_level)) return false;
  if (rule.CheckFlags == 0) return true;
  return rule.FlagsA == flags[0] && rule.FlagsB == flags[1] && rule.FlagsC == flags[2] && rule.FlagsD == flags[3];
}

LimitChoice ChooseLimit(std::string_view dos_path, std::uint16_t security_level, const CallerFlags& flags,
                        std::int16_t setup_max_freqs) {
  LimitChoice choice;
  RecordFile<LimitRule> file;
  if (file.Open(dos_path, platform::OpenFlags{}, {}, 0) == platform::kDosOk) {
    LimitRule rule;
    while (file.ReadNext(rule)) {
      if (RuleFits(rule, security_level, flags)) {
        choice.matched = true;
        choice.rule = rule;
        break;
      }
    }
  }
  // Example: a fitting row with MaxFreqs 0 and setup_max_freqs 20 gives 20, and with both 0 it
  // gives 50.
  if (choice.matched && choice.rule.MaxFreqs != 0)
    choice.daily_limit = choice.rule.MaxFreqs;
  else if (setup_max_freqs != 0)
    choice.daily_limit = setup_max_freqs;
  else
    choice.daily_limit = kDefaultDailyLimit;
  return choice;
}

}  // namespace vs::records
