/*
 * Runs the door's main loop. Each pass shows the sysop's VSDMENU screen if one exists, or else the
 * built-in menu, then the status header, and dispatches one key to the browsing, tagging,
 * generating, searching and account commands. The same Offered predicates decide whether an item
 * is printed and whether its key acts, so a hidden item's key only redraws. G and Q first offer to
 * generate any tagged requests.
 */
#include "door/main_menu.h"

#include "door/browse.h"
#include "door/credit_transfer.h"
#include "door/generate.h"
#include "door/online_help.h"
#include "door/prompts.h"
#include "door/tagging.h"
#include "door/search_all.h"
#include "door/system_select.h"
#include "door/vostrand_exit_codes.h"
#include "doorkit/kit.h"
#include "platform/program_info.h"

namespace vs::door {

using namespace vs::doorkit;

namespace {

// Colour numbers passed to KitSetColour: the first for the brackets and item text, the second for
// the key letter.
constexpr std::uint8_t kItemColour = 2;
constexpr std::uint8_t kKeyColour = 10;

// Either file means the sysop's screen replaces BuiltInMenu; KitSendFile is given only the base
// name.
bool HasMenuFile() { return AnyFileMatches("VSDMENU.A*") || AnyFileMatches("VSDMENU.RIP"); }

bool PagingOffered(const DoorState& state) {
  // Paging is offered only with a nonzero baud in the user record, the kit's paging not set to
  // never, and NoPaging off.
  return KitUser(state.kit).baud != 0 && KitPaging(state.kit) != kPageNever && !state.NoPaging;
}
bool ChangeOffered(const DoorState& state) { return state.SystemTable.size() > 1; }
bool TransferOffered(const DoorState& state) { return state.CostPer100K > 0; }

// Each item is indented 27 blanks and drawn as "[K] text", with the key in its own colour.
void MenuItem(Kit& kit, char key, const char* text) {
  KitPrint(kit, "%27s", "");
  KitSetColour(kit, kItemColour);
  KitPrint(kit, "[");
  KitSetColour(kit, kKeyColour);
  KitPutChar(kit, key);
  KitSetColour(kit, kItemColour);
  KitPrint(kit, "] %s\n\r", text);
}

void BuiltInMenu(DoorState& state) {
  KitClearKeys(state.kit);
  KitClearScreen(state.kit);
  KitPrint(state.kit, "\n\r");
  RuleLine(state.kit);
  KitPrint(state.kit, "\n\r");
  // (80 - 40 - 4) / 2 gives 18 leading blanks before the title.
  KitPrint(state.kit, "%*s`bright blue`Vostrand(TM) BBS File Request Door  V%s", (80 - 40 - 4) / 2, "",
           platform::kSuiteVersion);
  KitPrint(state.kit, "\n\r");
  RuleLine(state.kit);
  KitPrint(state.kit, "\n\r");
  KitPrint(state.kit, "\n\r");
  MenuItem(state.kit, 'A', "Add File Request ");
  MenuItem(state.kit, 'D', "Delete File Request ");
  MenuItem(state.kit, 'U', "Undelete File Request  ");
  MenuItem(state.kit, 'M', "Generate File Request  ");
  if (PagingOffered(state)) MenuItem(state.kit, 'P', "Page Sysop ");
  MenuItem(state.kit, 'V', "View File list of current system");
  MenuItem(state.kit, 'K', "Keyword search");
  MenuItem(state.kit, 'F', "FileName search");
  MenuItem(state.kit, 'S', "Search all systems");
  if (ChangeOffered(state)) MenuItem(state.kit, 'C', "Change System");
  if (TransferOffered(state)) MenuItem(state.kit, 'T', "Transfer Credits to/from BBS");
  MenuItem(state.kit, '?', "Online Help");
  if (!state.NoLogoff) MenuItem(state.kit, 'G', "Logoff from BBS");
  MenuItem(state.kit, 'Q', "Quit to BBS");
}

void StatusHeader(DoorState& state) {
  KitClearKeys(state.kit);
  KitPrint(state.kit, "\n\r");
  RuleLine(state.kit);
  KitPrint(state.kit, "\n\r");
  KitPrint(state.kit,
           "    `bright white`SYSTEM: `bright yellow`%-45s `bright white`Time Left: `bright red`%d `bright white`min",
           state.Current().SystemName.c_str(), KitMinutesLeft(state.kit));
  KitPrint(state.kit, "\n\r    `bright white`TAGGED: `bright cyan`%-20d `bright white`SENT: `bright cyan`%-20d",
           static_cast<int>(state.TaggedCount), static_cast<int>(state.caller.account.FreqsToday));
  KitPrint(state.kit, "`bright white`MAX FREQ: `bright cyan`%-5d", static_cast<int>(state.DailyLimit));
  KitPrint(state.kit, "\n\r");
  RuleLine(state.kit);
  KitPrint(state.kit, "\n\r");
}

// The question about tagged files before leaving; A generates them.
void AskUnprocessed(DoorState& state, bool clear_screen) {
  // Nothing is asked when there are no tagged requests; choosing B returns and leaves them as they
  // are.
  if (state.TaggedCount <= 0) return;
  if (clear_screen) KitClearScreen(state.kit);
  KitPrint(state.kit, "\n\r\n\r`bright white` You still have some unprocessed FREQs, would you like to");
  KitPrint(state.kit, "\n\r\n\r [A] Process the FREQs");
  KitPrint(state.kit, "\n\r [B] Forget about the FREQs");
  KitPrint(state.kit, "\n\r\n\r    Your choice? > ");
  if (KitGetAnswer(state.kit, "AB") == 'A') GenerateRequests(state);
}

void LogOff(DoorState& state) {
  AskUnprocessed(state, true);
  // With NoLogoff set, G only asks about tagged requests and then goes back to the menu loop.
  if (state.NoLogoff) return;
  KitLog(state.kit, "User requested to terminate the call");
  KitPrint(state.kit, "\n\rLogoff from: %s...\n\r", KitUser(state.kit).bbs_name.c_str());
  KitExit(state.kit, kExitLogOff, true);
}

// Declared noreturn, so its case in RunMainMenu needs no break.
[[noreturn]] void QuitToBbs(DoorState& state) {
  AskUnprocessed(state, false);
  KitLog(state.kit, "User requested to return to the board");
  KitPrint(state.kit, "\n\rReturn to %s\n\r", KitUser(state.kit).bbs_name.c_str());
  KitExit(state.kit, kExitQuit, false);
}

}  // namespace

void RunMainMenu(DoorState& state) {
  // No break leaves this loop; the door ends only from inside a command, such as G or Q.
  for (;;) {
    if (HasMenuFile()) {
      KitClearScreen(state.kit);
      KitSendFile(state.kit, "VSDMENU");
    } else {
      BuiltInMenu(state);
    }
    StatusHeader(state);
    // Keys are given in lower case; any listed key not handled below falls to default and redraws
    // the menu.
    switch (KitGetAnswer(state.kit, "mduakfsclpgqv?t\r\n1")) {
      case 'a': AddByName(state); break;
      case 'd': DeleteRequests(state); break;
      case 'u': UndeleteRequests(state); break;
      case 'm': GenerateRequests(state); break;
      case 'p':
        if (PagingOffered(state)) KitPage(state.kit);
        break;
      case 'v': ViewList(state); break;
      case 'k': KeywordSearch(state); break;
      case 'f': FileNameSearch(state); break;
      case 's': SearchAllSystems(state); break;
      case 'c':
        if (ChangeOffered(state)) SelectSystem(state);
        break;
      case 't':
        if (TransferOffered(state)) TransferCredits(state);
        break;
      case '?': ShowHelp(state.kit, TransferOffered(state)); break;
      case 'g': LogOff(state); break;
      case 'q': QuitToBbs(state);
      default: break;  // L, Enter, line feed and 1 redraw the menu
    }
  }
}

}  // namespace vs::door
