/*
 * Builds SystemTable from the systems file, keeping only the systems this caller may use, and
 * offers a paged letter menu to change CurrentSystem. LoadSystems must run before SelectSystem or
 * any code that indexes SystemTable. A systems file that cannot be read, or one that leaves no
 * usable system, ends the door with the not-set-up exit code.
 */
#include "door/system_select.h"

#include <sys/stat.h>

#include <new>

#include "door/answer_rates.h"
#include "door/prompts.h"
#include "door/vostrand_exit_codes.h"
#include "doorkit/kit.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "records/systems_file.h"

namespace vs::door {

using namespace vs::doorkit;

namespace {

constexpr std::size_t kPageRows = 20;

// A system is usable when it has a name and the caller's security reaches its MinSecurity; sysop
// access passes any level.
bool Available(const records::FreqSystem& system, const DoorState& state) {
  return !system.SystemName.empty() &&
         (static_cast<std::int32_t>(KitUser(state.kit).security) >= system.MinSecurity || state.SysopAccess);
}

[[noreturn]] void EndDoor(Kit& kit, const char* log_line, const char* heading) {
  KitLog(kit, "%s", log_line);
  KitClearScreen(kit);
  KitPrint(kit, "%s", heading);
  KitPrint(kit, "\n\r\n\rReturn to Main Board");
  PressEnter(kit);
  KitExit(kit, kExitNotSetUp, false);
}

// The list database's date as "MM-DD-YYYY", or empty when it cannot be opened.
bool ListDate(const records::FreqSystem& system, std::string& date) {
  platform::File file;
  if (file.OpenDos(ListDatabaseName(system), platform::OpenFlags{}) != 0) return false;
  struct stat info {};
  // The date is cleared only after the open succeeds. If fstat fails, the date stays empty but the
  // list still counts as present.
  date.clear();
  if (fstat(file.fd(), &info) == 0) {
    const std::tm tm = platform::LocalTime(info.st_mtime);
    char text[40];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    date = text;
  }
  return true;
}

}  // namespace

std::string ListDatabaseName(const records::FreqSystem& system) { return system.ListName + ".DAT"; }

void LoadSystems(DoorState& state) {
  const records::SystemsRead read = records::ReadSystems(records::kSystemsFileName);
  if (read.error != 0)
    EndDoor(state.kit, "No FREQ system File found, terminate program",
            "\n\r`bright red`WARNING: `bright white`NO FREQ system file found, please notify sysop");
  // The first pass counts usable systems, capped at kSystemSlots. The second pass copies the first
  // count of them in file order, so both passes pick the same systems.
  std::size_t count = 0;
  for (const records::FreqSystem& system : read.systems)
    if (count < static_cast<std::size_t>(records::kSystemSlots) && Available(system, state)) ++count;
  if (count == 0)
    EndDoor(state.kit, "No FREQ system available to the user",
            "\n\r`bright red`SORRY: `bright white`NO FREQ system available to you");
  try {
    state.SystemTable.reserve(count);
  } catch (const std::bad_alloc&) {
    KitPrint(state.kit, "\n\r `bright red` ERROR: `bright white` NOT ENOUGH MEMORY");
    KitPrint(state.kit, "\n\r ERROR: Program terminates...");
    // Pauses so the message can be read before the door ends.
    platform::SleepMs(2000);
    KitLog(state.kit, "Not Enough Memory");
    KitExit(state.kit, kExitOutOfMemory, false);
  }
  for (const records::FreqSystem& system : read.systems)
    if (state.SystemTable.size() < count && Available(system, state)) state.SystemTable.push_back(system);
  // The first usable system in file order is current until the caller picks another.
  state.CurrentSystem = 0;
}

void SelectSystem(DoorState& state) {
  KitLog(state.kit, "Performing System Change");
  KitClearScreen(state.kit);
  std::size_t page = 0;
  for (;;) {
    std::string keys;
    for (std::size_t i = page; i < state.SystemTable.size() && i - page < kPageRows; ++i) {
      const records::FreqSystem& system = state.SystemTable[i];
      std::string date;
      // A system whose list cannot be opened is left off the screen. Its letter is not given to
      // another row and is not among the accepted keys.
      if (!ListDate(system, date)) continue;
      const char letter = static_cast<char>('A' + (i - page));
      // With NoDates, the date is dropped and its parentheses become spaces.
      const char open = state.NoDates ? ' ' : '(';
      const char close = state.NoDates ? ' ' : ')';
      if (state.NoDates) date.clear();
      const std::string rates = AnswerRateColumn(state, system);
      if (i == state.CurrentSystem)
        KitPrint(state.kit,
                 "\n\r `bright white`[`bright green`%c`bright white`] `bright white`%c`bright cyan`%s`bright white`%c"
                 "%s  `bright red`%s`bright white` <CURRENT>",
                 letter, open, date.c_str(), close, rates.c_str(), system.SystemName.c_str());
      else
        KitPrint(state.kit,
                 "\n\r `bright white`[`bright green`%c`bright white`] `bright white`%c`bright cyan`%s`bright white`%c"
                 "%s  `bright yellow`%s`bright white`",
                 letter, open, date.c_str(), close, rates.c_str(), system.SystemName.c_str());
      keys += letter;
    }
    keys += "\r\n";
    KitPrint(state.kit, "\n\r Enter selection or press [ENTER] to continue> ");
    const char answer = KitGetAnswer(state.kit, keys);
    if (answer >= 'A' && answer <= 'Z') {
      // The letter's offset within the page gives the index. With 25 systems, page one shows A to
      // T; Enter shows A to E for indexes 20 to 24, where C selects 22.
      state.CurrentSystem = page + static_cast<std::size_t>(answer - 'A');
      return;
    }
    KitClearScreen(state.kit);
    page += kPageRows;
    // Enter on the last page returns with CurrentSystem unchanged.
    if (page >= state.SystemTable.size()) return;
  }
}

}  // namespace vs::door
