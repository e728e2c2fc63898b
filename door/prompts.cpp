/*
 * Shared keyboard and screen helpers for the door's commands. Each key read treats code 0 as the
 * first half of a two-code key and reads and drops the second half, so an extended key never
 * counts as Enter, backspace or a typed character.
 */
#include "door/prompts.h"

#include "cp437/letter_case.h"
#include "doorkit/kit.h"
#include "platform/child_process.h"
#include "platform/find_files.h"

namespace vs::door {

using namespace vs::doorkit;

void PressEnter(Kit& kit) {
  KitPrint(kit,
           "\n\r`bright white`                            Press [`bright yellow`ENTER`bright white`] to continue.\n\r");
  for (;;) {
    const int key = KitGetKey(kit);
    if (key == '\r' || key == '\n') return;
    if (key == 0) KitGetKey(kit);
  }
}

void WaitAnyKey(Kit& kit) {
  if (KitGetKey(kit) == 0) KitGetKey(kit);
}

void PressAnyKey(Kit& kit) {
  KitPrint(kit, "\n\r        press [AnyKey] to continue");
  WaitAnyKey(kit);
}

// Returns only on carriage return, not line feed. Keys outside lowest..highest, or past
// max_length, are dropped without echo. Typing hELLO echoes hELLO and returns Hello.
std::string ReadField(Kit& kit, std::size_t max_length, unsigned char lowest, unsigned char highest) {
  std::string field;
  for (;;) {
    const int key = KitGetKey(kit);
    if (key == 0) {
      KitGetKey(kit);
      continue;
    }
    if (key == '\b') {
      if (!field.empty()) {
        // Backspace, space, backspace wipes the last echoed character from the screen.
        KitPrint(kit, "\b \b");
        field.pop_back();
      }
      continue;
    }
    if (key == '\r') {
      KitPutChar(kit, '\r');
      return field;
    }
    if (key < lowest || key > highest || field.size() >= max_length) continue;
    const char typed = static_cast<char>(key);
    field += field.empty() ? cp437::UpperChar(typed) : cp437::LowerChar(typed);
    KitPutChar(kit, static_cast<char>(key));  // the caller sees what was typed
  }
}

void RuleLine(Kit& kit) {
  if (KitUser(kit).graphics) {
    KitSetColour(kit, 4);
    KitRepeat(kit, static_cast<char>(0xC4), 79);
  } else {
    KitRepeat(kit, '-', 79);
  }
}

bool AnyFileMatches(const char* pattern) { return !platform::FindFiles(pattern).files.empty(); }

// Looks first in the current directory, then in share/vostrand/display beside the running
// program's own directory. A base counts as present when any .A* file or the .RIP file matches it.
std::string DisplayFile(const std::string& name) {
  auto present = [](const std::string& base) {
    return !platform::FindFiles(base + ".A*").files.empty() || !platform::FindFiles(base + ".RIP").files.empty();
  };
  if (present(name)) return name;
  const std::string packaged = platform::OwnDirectory() + "/../share/vostrand/display/" + name;
  return present(packaged) ? packaged : std::string();
}

}  // namespace vs::door
