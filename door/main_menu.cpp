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

constexpr std::uint8_t kItemColour = 2;
constexpr std::uint8_t kKeyColour = 10;

bool HasMenuFile() { return AnyFileMatches("VSDMENU.A*") || AnyFileMatches("VSDMENU.RIP"); }

bool PagingOffered(const DoorState& state) {
  return KitUser().baud != 0 && KitPaging() != kPageNever && !state.NoPaging;
}
bool ChangeOffered(const DoorState& state) { return state.SystemTable.size() > 1; }
bool TransferOffered(const DoorState& state) { return state.CostPer100K > 0; }

void MenuItem(char key, const char* text) {
  KitPrint("%27s", "");
  KitSetColour(kItemColour);
  KitPrint("[");
  KitSetColour(kKeyColour);
  KitPutChar(key);
  KitSetColour(kItemColour);
  KitPrint("] %s\n\r", text);
}

void BuiltInMenu(const DoorState& state) {
  KitClearKeys();
  KitClearScreen();
  KitPrint("\n\r");
  RuleLine();
  KitPrint("\n\r");
  KitPrint("%*s`bright blue`Vostrand(TM) BBS File Request Door  V%s", (80 - 40 - 4) / 2, "", platform::kSuiteVersion);
  KitPrint("\n\r");
  RuleLine();
  KitPrint("\n\r");
  KitPrint("\n\r");
  MenuItem('A', "Add File Request ");
  MenuItem('D', "Delete File Request ");
  MenuItem('U', "Undelete File Request  ");
  MenuItem('M', "Generate File Request  ");
  if (PagingOffered(state)) MenuItem('P', "Page Sysop ");
  MenuItem('V', "View File list of current system");
  MenuItem('K', "Keyword search");
  MenuItem('F', "FileName search");
  MenuItem('S', "Search all systems");
  if (ChangeOffered(state)) MenuItem('C', "Change System");
  if (TransferOffered(state)) MenuItem('T', "Transfer Credits to/from BBS");
  MenuItem('?', "Online Help");
  if (!state.NoLogoff) MenuItem('G', "Logoff from BBS");
  MenuItem('Q', "Quit to BBS");
}

void StatusHeader(const DoorState& state) {
  KitClearKeys();
  KitPrint("\n\r");
  RuleLine();
  KitPrint("\n\r");
  KitPrint("    `bright white`SYSTEM: `bright yellow`%-45s `bright white`Time Left: `bright red`%d `bright white`min",
           state.Current().SystemName.c_str(), KitMinutesLeft());
  KitPrint("\n\r    `bright white`TAGGED: `bright cyan`%-20d `bright white`SENT: `bright cyan`%-20d",
           static_cast<int>(state.TaggedCount), static_cast<int>(state.caller.account.FreqsToday));
  KitPrint("`bright white`MAX FREQ: `bright cyan`%-5d", static_cast<int>(state.DailyLimit));
  KitPrint("\n\r");
  RuleLine();
  KitPrint("\n\r");
}

// The question about tagged files before leaving; A generates them.
void AskUnprocessed(DoorState& state, bool clear_screen) {
  if (state.TaggedCount <= 0) return;
  if (clear_screen) KitClearScreen();
  KitPrint("\n\r\n\r`bright white` You still have some unprocessed FREQs, would you like to");
  KitPrint("\n\r\n\r [A] Process the FREQs");
  KitPrint("\n\r [B] Forget about the FREQs");
  KitPrint("\n\r\n\r    Your choice? > ");
  if (KitGetAnswer("AB") == 'A') GenerateRequests(state);
}

void LogOff(DoorState& state) {
  AskUnprocessed(state, true);
  if (state.NoLogoff) return;
  KitLog("User requested to terminate the call");
  KitPrint("\n\rLogoff from: %s...\n\r", KitUser().bbs_name.c_str());
  KitExit(kExitLogOff, true);
}

[[noreturn]] void QuitToBbs(DoorState& state) {
  AskUnprocessed(state, false);
  KitLog("User requested to return to the board");
  KitPrint("\n\rReturn to %s\n\r", KitUser().bbs_name.c_str());
  KitExit(kExitQuit, false);
}

}  // namespace

void RunMainMenu(DoorState& state) {
  for (;;) {
    if (HasMenuFile()) {
      KitClearScreen();
      KitSendFile("VSDMENU");
    } else {
      BuiltInMenu(state);
    }
    StatusHeader(state);
    switch (KitGetAnswer("mduakfsclpgqv?t\r\n1")) {
      case 'a': AddByName(state); break;
      case 'd': DeleteRequests(state); break;
      case 'u': UndeleteRequests(state); break;
      case 'm': GenerateRequests(state); break;
      case 'p':
        if (PagingOffered(state)) KitPage();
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
      case '?': ShowHelp(TransferOffered(state)); break;
      case 'g': LogOff(state); break;
      case 'q': QuitToBbs(state);
      default: break;  // L, Enter, line feed and 1 redraw the menu
    }
  }
}

}  // namespace vs::door
