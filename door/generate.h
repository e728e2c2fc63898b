#pragma once
// Turning the tagged files into file requests (menu M, and A at the G and Q
// question): each request is queued, with its credit held, before it
// leaves; and the end-of-call hook.
#include "door/door_state.h"

namespace vs::door {

void GenerateRequests(DoorState& state);

// Run once by the kit's exit path: makes sure the queue file exists and
// saves what the call left unsaved in the account.
void BeforeExit(DoorState& state);

}  // namespace vs::door
