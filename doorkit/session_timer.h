#pragma once
// The call's clock: the minutes the caller may stay and the inactivity
// limit, each warned of once before it runs out. Times are milliseconds of a
// monotonic clock handed in, so a test drives it without waiting.
namespace vs::doorkit {

class SessionTimer {
 public:
  void Start(long long now_ms, int minutes_limit);

  // Minutes begun and not yet used up: 0 only when the time is over.
  int MinutesLeft(long long now_ms) const;
  bool TimeUp(long long now_ms) const;
  // True once, the first time at most two minutes are left.
  bool TakeTimeWarning(long long now_ms);

  // Something came from the caller: the quiet spell starts again.
  void Activity(long long now_ms) { last_activity_ms_ = now_ms; }
  // A wait for a key begins: a new quiet spell, which may be warned of again.
  void KeyWaitBegins(long long now_ms);
  // timeout_s seconds without activity (0: never).
  bool IdleUp(long long now_ms, int timeout_s) const;
  // True once per quiet spell, warning_s seconds before IdleUp: half the
  // timeout, at most 30 seconds.
  bool TakeIdleWarning(long long now_ms, int timeout_s, int* warning_s);

 private:
  long long LeftMs(long long now_ms) const;

  long long start_ms_ = 0;
  long long last_activity_ms_ = 0;
  int minutes_limit_ = 0;
  bool time_warned_ = false;
  bool idle_warned_ = false;
};

}  // namespace vs::doorkit
