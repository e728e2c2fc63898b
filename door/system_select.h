#pragma once
// The remote systems this caller may use, and the selection screen.
#include <string>

#include "door/door_state.h"

namespace vs::door {

// "%s.DAT" with the system's ListName, in the door directory.
std::string ListDatabaseName(const records::FreqSystem& system);

// Fills SystemTable from SYSTEM.DAT, or ends the door (exit 13).
void LoadSystems(DoorState& state);

// The selection screen; may change CurrentSystem.
void SelectSystem(DoorState& state);

}  // namespace vs::door
