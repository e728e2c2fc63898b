#pragma once
// Small caller interactions shared by the door's commands.
#include <string>

#include "doorkit/kit.h"

namespace vs::door {

// "Press [ENTER] to continue." and waits for carriage return or line feed.
void PressEnter(doorkit::Kit& kit);

// Waits for any key (a two-code key counts once).
void WaitAnyKey(doorkit::Kit& kit);

// "\n\r        press [AnyKey] to continue" and any key.
void PressAnyKey(doorkit::Kit& kit);

// One line of input with echo: keys from lowest to highest are taken, up to
// max_length; backspace takes one back, carriage return ends the line. The
// echo shows the keys as typed; the result has its first letter upper-cased
// and the rest lower-cased.
std::string ReadField(doorkit::Kit& kit, std::size_t max_length, unsigned char lowest, unsigned char highest);

// Rule line of 79 characters: the line graphic in red for a caller with
// graphics, minus signs otherwise.
void RuleLine(doorkit::Kit& kit);

// True when a file matching the DOS pattern exists in the door directory.
bool AnyFileMatches(const char* pattern);

// The display file name (without extension) to send for a screen: the door
// directory's own (.ANS, .ASC, .AVT or .RIP), else the one installed with
// the door (share/vostrand/display beside its bin/); empty when neither is
// there.
std::string DisplayFile(const std::string& name);

}  // namespace vs::door
