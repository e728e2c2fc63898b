#pragma once
// Turning the tagged files into file requests (menu M, and A at the G and Q
// question), and the end-of-call hook that queues what was requested.
#include "door/door_state.h"

namespace vs::door {

void GenerateRequests(DoorState& state);

// Run once by the kit's exit path: appends one queue record per SEN entry
// under the queue lock. When the queue cannot be written, the costs of those
// entries are released again, so the account never holds costs of requests
// that no queue record will ever charge or expire.
void BeforeExit(DoorState& state);

}  // namespace vs::door
