#pragma once
// Whether tagged files are already on this BBS: the RemoteAccess file
// database index, ProBoard's file areas, or the FILES.BBS of each directory
// in a list file, chosen by BbsType.
#include <cstdint>

#include "door/door_state.h"

namespace vs::door {

// Drops (state DEL) every NEW entry found locally, takes it from
// TaggedCount and releases its cost from the caller's committed credits.
void CheckLocalFiles(DoorState& state);

}  // namespace vs::door
