#pragma once
// The four commands over the current system's list database: V (view and
// tag by number), A (tag by name), F (file-name pattern) and K (keyword).
#include <cstdint>
#include <string>

#include "door/door_state.h"

namespace vs::door {

void ViewList(DoorState& state);
void AddByName(DoorState& state);
void FileNameSearch(DoorState& state);
void KeywordSearch(DoorState& state);

// One record as V shows it, on a new line unless new_line is false, with its
// number or marked TAGGED, and its further description lines; returns the
// screen lines used.
int ShowViewLine(doorkit::Kit& kit, const records::ListEntry& entry, long number, bool tagged, bool new_line = true);

// The prompt under a page of V.
std::string ReadViewAnswer(doorkit::Kit& kit);

// The one-cell progress mark of a running search: ten red stars, then ten
// yellow plus signs, in turn.
class ProgressMark {
 public:
  explicit ProgressMark(doorkit::Kit& kit) : kit_(kit) {}
  // One record read.
  void Step();
  // This many records read: the cell shows the last one's mark, the ones
  // before it, overwritten at once, are not sent.
  void Advance(std::int64_t records);

 private:
  void Turn();

  doorkit::Kit& kit_;
  int count_ = 0;
  bool up_ = true;
};

}  // namespace vs::door
