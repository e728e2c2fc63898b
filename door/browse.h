#pragma once
// The four commands over the current system's list database: V (view and
// tag by number), A (tag by name), F (file-name pattern) and K (keyword).
#include "door/door_state.h"

namespace vs::door {

void ViewList(DoorState& state);
void AddByName(DoorState& state);
void FileNameSearch(DoorState& state);
void KeywordSearch(DoorState& state);

// The one-cell progress mark of a running search: ten red stars, then ten
// yellow plus signs, in turn.
class ProgressMark {
 public:
  void Step();

 private:
  int count_ = 0;
  bool up_ = true;
};

}  // namespace vs::door
