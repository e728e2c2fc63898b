#pragma once
// The caller's account in VOSTRAND.USR: found or created at start-up, saved
// after generating requests and after each credit transfer.
#include "door/door_state.h"

namespace vs::door {

// Start-up step: false when the file cannot be used (locked, full, or the
// new record cannot be written).
bool FindCallerAccount(DoorState& state);

// Writes this call's changes since the last save into the caller's record,
// found again by name, under exclusive use of the file: other nodes of the
// same caller and the batch programs may have changed the record meanwhile,
// and their changes stay. Costs of entries still NEW are not written as
// committed: they become so only when the requests are queued. On failure
// the caller sees why (only the log when not interactive, as on the exit
// path) and the call goes on with the values in memory.
void SaveCallerAccount(DoorState& state, bool interactive = true);

// The account in memory differs from what the door last saved (costs of
// entries still NEW aside).
bool AccountHasUnsavedChanges(const DoorState& state);

}  // namespace vs::door
