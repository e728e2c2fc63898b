#include "door/online_help.h"

#include "door/prompts.h"
#include "doorkit/kit.h"

namespace vs::door {

using namespace vs::doorkit;

void ShowHelp(Kit& kit, bool transfer_offered) {
  KitClearScreen(kit);
  if (const std::string help = DisplayFile("VSDHELP"); !help.empty()) {
    KitSendFile(kit, help);
    // T has a screen of its own, shown only where the menu offers T.
    if (const std::string transfer = DisplayFile("VSDHELPT"); transfer_offered && !transfer.empty())
      KitSendFile(kit, transfer);
  } else {
    KitPrint(kit, "\n\r `bright red` ERROR: `bright white` NO ON-LINE help found, notify your sysop");
  }
  KitPrint(kit, "\n\r\n\r`BRIGHT WHITE`press [ANYKEY] to continue");
  WaitAnyKey(kit);
}

}  // namespace vs::door
