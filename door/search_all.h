#pragma once
// Menu S: one keyword or file-name search over the lists of every system the
// caller may use, the hits grouped by system and tagged where they stand.
#include "door/door_state.h"

namespace vs::door {

void SearchAllSystems(DoorState& state);

}  // namespace vs::door
