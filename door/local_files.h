#pragma once
// Whether tagged files are already on this BBS: the RemoteAccess file
// database index, ProBoard's file areas, or the FILES.BBS of each directory
// in a list file, chosen by BbsType.
#include <cstdint>

#include "door/door_state.h"

namespace vs::door {

// Drops (state DEL) every NEW entry found locally and takes it from
// TaggedCount. Result: the sum of the dropped entries' costs.
std::int32_t CheckLocalFiles(DoorState& state);

}  // namespace vs::door
