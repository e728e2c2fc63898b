#pragma once
// The main menu (menu file or built-in menu, status header, one key) and the
// two ways out, G and Q.
#include "door/door_state.h"

namespace vs::door {

[[noreturn]] void RunMainMenu(DoorState& state);

}  // namespace vs::door
