#pragma once
// What the request history tells the caller about a remote system: its
// answer rate and typical wait on the selection screen, and a warning when
// a file is tagged on a system that has answered nothing for a month.
#include <string>

#include "door/door_state.h"

namespace vs::door {

inline constexpr int kQuietDays = 30;
inline constexpr int kRateDays = 365;  // the rates look back this far

// The selection screen's column for the system (with its colour
// directives): the share of the requests of the last kRateDays past their
// fair wait that were delivered and the median wait, or "pending" when all
// are younger. Empty when the rates are off or there is no history.
std::string AnswerRateColumn(DoorState& state, const records::FreqSystem& system);

// True the first time in the call that a file is tagged on this system when
// it was sent a request kQuietDays or more ago and has delivered nothing
// since.
bool FirstTagOnQuietSystem(DoorState& state, const std::string& system_address);

// The history row of an event of one of the caller's requests.
history::Row HistoryRow(const DoorState& state, history::Event event, const TaggedRequest& entry);

}  // namespace vs::door
