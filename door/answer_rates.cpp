/*
 * Builds the selection screen's answer-rate column and the quiet-system warning from the request
 * history held in DoorState, and fills history rows for the caller's requests. The figures are
 * read at most once per state and then reused for every system shown.
 */
#include "door/answer_rates.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"

namespace vs::door {
namespace {

void ReadRates(DoorState& state) {
  // The flag is set before reading, so a result without history is kept rather than read again for
  // each row.
  if (state.rates_read) return;
  state.rates_read = true;
  const std::time_t now = platform::Now();
  state.rates = history::ReadFigures(state.history, now - kRateDays * history::kSecondsPerDay, now, 0, now);
}

std::string WaitText(double days) {
  if (days < 0) return "";
  // Waits under a day show as <1d. Longer ones are rounded and capped at 999, so 2.6 days gives
  // ~3d and the text always fits its buffer.
  if (days < 1) return "<1d";
  char text[16];
  std::snprintf(text, sizeof text, "~%.0fd", std::min(days, 999.0));
  return text;
}

}  // namespace

std::string AnswerRateColumn(DoorState& state, const records::FreqSystem& system) {
  if (!state.ShowAnswerRates) return "";
  ReadRates(state);
  if (!state.rates.exists) return "";
  std::string rate = "--";
  std::string wait;
  bool only_pending = false;
  // Should several figures name the system, the last one decides what is shown.
  for (const history::SystemFigures& figures : state.rates.systems) {
    if (figures.system != system.SystemAddress) continue;
    const int percent = history::AnswerPercent(figures);
    if (percent >= 0) rate = std::to_string(percent) + "%";
    only_pending = percent < 0 && figures.pending > 0;
    wait = WaitText(history::WaitPercentile(figures, 50));
  }
  char text[64];
  // Requests younger than a fair wait tell nothing yet: no rate, but word of them.
  if (only_pending)
    std::snprintf(text, sizeof text, " `bright magenta`%-10s`bright white`", "pending");
  else
    std::snprintf(text, sizeof text, " `bright magenta`%4s %-5s`bright white`", rate.c_str(), wait.c_str());
  return text;
}

bool FirstTagOnQuietSystem(DoorState& state, const std::string& system_address) {
  // A system already checked in this call gives false without looking at history again, quiet or
  // not.
  if (std::find(state.quiet_checked.begin(), state.quiet_checked.end(), system_address) != state.quiet_checked.end())
    return false;
  state.quiet_checked.push_back(system_address);
  return history::HasGoneQuiet(state.history, system_address, platform::Now(), kQuietDays);
}

history::Row HistoryRow(const DoorState& state, history::Event event, const TaggedRequest& entry) {
  history::Row row;
  row.event = event;
  row.system = entry.SystemAddress;
  row.file = entry.FileName;
  row.caller = state.CallerName();
  row.cost = entry.Cost;
  return row;
}

}  // namespace vs::door
