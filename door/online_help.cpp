#include "door/online_help.h"

#include "door/prompts.h"
#include "doorkit/kit.h"

namespace vs::door {

using namespace vs::doorkit;

void ShowHelp(bool transfer_offered) {
  KitClearScreen();
  if (const std::string help = DisplayFile("VSDHELP"); !help.empty()) {
    KitSendFile(help);
    // T has a screen of its own, shown only where the menu offers T.
    if (const std::string transfer = DisplayFile("VSDHELPT"); transfer_offered && !transfer.empty())
      KitSendFile(transfer);
  } else {
    KitPrint("\n\r `bright red` ERROR: `bright white` NO ON-LINE help found, notify your sysop");
  }
  KitPrint("\n\r\n\r`BRIGHT WHITE`press [ANYKEY] to continue");
  WaitAnyKey();
}

}  // namespace vs::door
