#pragma once
// LIMITS.VSD: choosing the caller's row.
#include <array>
#include <cstdint>
#include <string_view>

#include "records/limit_rule.h"

namespace vs::records {

inline constexpr std::string_view kLimitsFileName = "LIMITS.VSD";
inline constexpr int kDefaultDailyLimit = 50;

// The caller's BBS flag bytes A, B, C, D (bit 0 = flag 1).
using CallerFlags = std::array<std::uint8_t, 4>;

// Level equal (on 32 bits) and, when the row checks flags, all four bytes equal.
bool RuleFits(const LimitRule& rule, std::uint16_t security_level, const CallerFlags& flags);

struct LimitChoice {
  bool matched = false;  // a row fitted (the door logs its MaxFreqs then)
  LimitRule rule;        // that row
  int daily_limit = kDefaultDailyLimit;
};

// Reads rows in file order up to the first that fits (a missing file or a
// short last record: no more rows). The daily limit is the row's MaxFreqs,
// or when that is 0 or no row fits, setup_max_freqs, or 50 when that is 0.
LimitChoice ChooseLimit(std::string_view dos_path, std::uint16_t security_level, const CallerFlags& flags,
                        std::int16_t setup_max_freqs);

}  // namespace vs::records
