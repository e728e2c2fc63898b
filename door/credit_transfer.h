#pragma once
// Menu T: credits between the caller's BBS credit and the door account.
#include "door/door_state.h"

namespace vs::door {

void TransferCredits(DoorState& state);

}  // namespace vs::door
