#pragma once
// The door's start-up, in its fixed order, then the main menu. Never
// returns: every end goes through the kit's exit.
#include <string>
#include <vector>

namespace vs::door {

[[noreturn]] void RunDoor(const std::vector<std::string>& args);

}  // namespace vs::door
