/*
 * Keeps the call's time limit and idle limit as arithmetic on the times passed in, with no clock
 * of its own. Start must come first. Activity and KeyWaitBegins restart the quiet spell. The Take
 * methods latch a flag so each warning is reported once.
 */
#include "doorkit/session_timer.h"

#include <algorithm>

namespace vs::doorkit {
namespace {

constexpr long long kTimeWarningMs = 2LL * 60 * 1000;
constexpr int kIdleWarningSeconds = 30;

}  // namespace

void SessionTimer::Start(long long now_ms, int minutes_limit) {
  start_ms_ = last_activity_ms_ = now_ms;
  minutes_limit_ = minutes_limit;
}

long long SessionTimer::LeftMs(long long now_ms) const {
  // Negative once the limit has passed; a 10-minute limit with 9 min 30 s elapsed gives 30000.
  return static_cast<long long>(minutes_limit_) * 60000 - (now_ms - start_ms_);
}

int SessionTimer::MinutesLeft(long long now_ms) const {
  const long long left_ms = LeftMs(now_ms);
  // Rounds up to whole minutes: 30000 ms left shows 1, 60001 ms shows 2.
  return left_ms <= 0 ? 0 : static_cast<int>((left_ms + 59999) / 60000);
}

bool SessionTimer::TimeUp(long long now_ms) const { return LeftMs(now_ms) <= 0; }

bool SessionTimer::TakeTimeWarning(long long now_ms) {
  // kTimeWarningMs is 120000; once time_warned_ is set the warning is never reported again.
  if (time_warned_ || LeftMs(now_ms) > kTimeWarningMs) return false;
  time_warned_ = true;
  return true;
}

void SessionTimer::KeyWaitBegins(long long now_ms) {
  last_activity_ms_ = now_ms;
  idle_warned_ = false;
}

bool SessionTimer::IdleUp(long long now_ms, int timeout_s) const {
  return timeout_s > 0 && now_ms - last_activity_ms_ >= static_cast<long long>(timeout_s) * 1000;
}

bool SessionTimer::TakeIdleWarning(long long now_ms, int timeout_s, int* warning_s) {
  if (timeout_s <= 0 || idle_warned_) return false;
  // The lead time is half the timeout, capped at 30 s: a 40 s timeout warns after 20 s of quiet,
  // and a 300 s timeout after 270 s.
  const int before = std::min(kIdleWarningSeconds, timeout_s / 2);
  // Only a spell of at least timeout_s minus the lead time triggers the warning.
  if (now_ms - last_activity_ms_ < static_cast<long long>(timeout_s - before) * 1000) return false;
  idle_warned_ = true;
  *warning_s = before;
  return true;
}

}  // namespace vs::doorkit
