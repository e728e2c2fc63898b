#include "door/startup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "door/caller_account.h"
#include "door/command_line.h"
#include "door/door_state.h"
#include "door/generate.h"
#include "door/main_menu.h"
#include "door/prompts.h"
#include "door/system_select.h"
#include "door/vostrand_exit_codes.h"
#include "doorkit/kit.h"
#include "doorkit/kit_config.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/environment.h"
#include "platform/program_info.h"
#include "records/limits.h"
#include "records/setup_file.h"

namespace vs::door {

using namespace vs::doorkit;

namespace {

constexpr std::size_t kLocalNameChars = 30;

std::string ProgramName() { return std::string("Vostrand(TM) V") + platform::kSuiteVersion; }

// "Vostr%d.LOG", or LogFileName with each "%" as the three-digit node.
std::string LogFileName(const std::string& pattern, int node) {
  if (pattern.empty()) return "Vostr" + std::to_string(node) + ".LOG";
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", node);
  std::string name;
  for (char c : pattern) {
    if (c == '%')
      name += digits;
    else
      name += c;
  }
  return name;
}

const char* Personality(int drop_kind) {
  switch (drop_kind) {
    case 1:
    case 2:
    case 11: return "RemoteAccess";
    case 6: return "PCBoard";
    case 10: return "Wildcat";
    default: return "Default";
  }
}

// Step 2: the -D value, the "Vostr" variable, or the current directory.
std::string DoorDirectory(Kit& kit, const DoorOptions& options) {
  if (!options.door_dir.empty()) return options.door_dir;
  std::string dir = platform::GetEnv("Vostr");
  if (!dir.empty()) return dir;
  dir = platform::CurrentDirectory();
  KitLocalPrint(kit, "\n\r \xFE No Environment directory Nor command line directory found,");
  KitLocalPrint(kit, "\n\r \xFE use default directory %s", dir.c_str());
  return dir;
}

// Empty when the door directory is now the current one; else why not,
// with its host path.
std::string EnterDoorDirectory(const std::string& door_dir) {
  const platform::HostPath host = platform::ToHostPath(door_dir);
  if (!host.ok) return host.error;
  if (chdir(host.path.c_str()) == 0) return {};
  return "cannot enter the door directory " + door_dir + " (" + host.path + "): " + std::strerror(errno);
}

// Ends the door for a missing setup record, or for a drive the door
// directory or the record's paths need and VOSTRAND_DRIVES does not map
// (drive_error: said on standard error and in the log, where the sysop
// looks; the caller is only told that the door is not set up).
// Without a door directory to enter there is no log: the BBS's own
// directory is no place for one, so the reason goes to standard error only.
[[noreturn]] void NoSetup(Kit& kit, KitSettings& settings, const std::string& log_pattern = {},
                          const std::string& drive_error = {}, bool in_door_dir = true) {
  if (!drive_error.empty()) std::fprintf(stderr, "vostrand: %s\n", drive_error.c_str());
  KitInit(kit, settings);
  const bool log_drive_mapped = platform::DriveMapError(log_pattern).empty();
  if (in_door_dir) KitOpenLog(kit, LogFileName(log_drive_mapped ? log_pattern : std::string(), KitUser(kit).node));
  if (!drive_error.empty()) KitLog(kit, "%s", drive_error.c_str());
  KitLog(kit, "No Configuration File found, terminate program");
  KitClearScreen(kit);
  KitPrint(kit, "\n\r`bright red`WARNING: `bright white`NO SETUP found, please notify sysop");
  KitPrint(kit, "\n\r\n\rReturn to Main Board");
  PressEnter(kit);
  KitExit(kit, kExitNotSetUp, false);
}

bool SysopLevel(const DoorState& state, const DoorOptions& options) {
  if (state.local_mode) return true;
  const std::int32_t security = KitUser(state.kit).security;
  // A level of 0 names no co-sysops: it would make every caller one.
  if (state.setup.CoSysopSecurity > 0 && security >= state.setup.CoSysopSecurity) return true;
  return options.has_sysop_level && options.sysop_level > 0 && security >= options.sysop_level;
}

}  // namespace

void RunDoor(const std::vector<std::string>& args) {
  static DoorState state;
  const DoorOptions options = ParseCommandLine(args);
  KitSettings settings;
  settings.program_name = ProgramName();
  settings.charset = options.charset;
  if (options.local) {
    KitSetLocalMode(state.kit, true);
    KitLocalClear(state.kit);
    KitLocalPrint(state.kit, "\n\r \xFE Running Local Mode... ");
    KitLocalPrint(state.kit, "\n\r   Please Enter Your Name [Enter to Sysop] > ");
    settings.local_name = KitLocalReadLine(state.kit, kLocalNameChars);
  }
  state.local_mode = options.local;
  state.NoLogoff = options.no_logoff;
  state.NoPaging = options.no_paging;
  state.NoDates = options.no_dates;

  state.door_dir = DoorDirectory(state.kit, options);
  settings.drop_dir = options.drop_dir.empty() ? platform::CurrentDirectory() : options.drop_dir;
  settings.drop_kind = options.drop_kind;
  settings.node = options.node;
  settings.line = options.line;
  settings.has_name_choice = options.has_name_choice;
  settings.name_choice = options.name_choice;
  const std::string door_drive_error = platform::DriveMapError(state.door_dir);
  if (!door_drive_error.empty()) NoSetup(state.kit, settings, {}, door_drive_error, false);
  if (const std::string error = EnterDoorDirectory(state.door_dir); !error.empty())
    NoSetup(state.kit, settings, {}, error, false);

  if (records::LoadSetupForDoor(records::kSetupFileName, state.setup) != records::SetupLoad::kLoaded) {
    // A door started without -D or Vostr stands in the BBS's own directory.
    const bool door_dir_given = !options.door_dir.empty() || platform::HasEnv("Vostr");
    NoSetup(state.kit, settings, {},
            door_dir_given ? std::string()
                           : "no setup record " + platform::CurrentDirectory() + "/" +
                                 std::string(records::kSetupFileName) + "; name the door directory with -D or Vostr",
            door_dir_given);
  }
  const std::string setup_drive_error = records::SetupDriveError(state.setup);
  if (!setup_drive_error.empty()) NoSetup(state.kit, settings, state.setup.LogFileName, setup_drive_error);
  if (state.setup.OptionFlags & records::kNoLogoff) state.NoLogoff = true;
  if (state.setup.OptionFlags & records::kNoPaging) state.NoPaging = true;

  KitInit(state.kit, settings);
  KitCaller& caller = KitUser(state.kit);
  const std::string log_name = LogFileName(state.setup.LogFileName, caller.node);
  KitOpenLog(state.kit, log_name);
  KitSetBanner(state.kit, ProgramName());
  KitSetBeforeExit(state.kit, [] { BeforeExit(state); });
  state.history.Attach(history::kHistoryFileName,
                       [](const std::string& text) { KitLog(state.kit, "%s", text.c_str()); });
  state.ShowAnswerRates = ReadKitConfig(settings.config_file).config.answer_rates;
  KitLocalPrint(state.kit, " \xFE LOG FILE name %s", log_name.c_str());

  const int week_day = platform::WeekDay();
  if (state.setup.PagingStart[week_day] == state.setup.PagingEnd[week_day]) {
    KitLocalPrint(state.kit, "\n\r \xFE Paging not allowed");
    KitSetPaging(state.kit, kPageNever);
  }

  KitPrint(state.kit, "\n\r \xFE Reading Configuration ... ");
  KitSetPersonality(state.kit, Personality(caller.drop_kind));

  const records::LimitChoice limit =
      records::ChooseLimit(records::kLimitsFileName, caller.security, caller.flags, state.setup.MaxFreqsPerDay);
  if (limit.matched) KitLog(state.kit, "Adopt User level specified Max File Request Limit %d", limit.rule.MaxFreqs);
  state.DailyLimit = static_cast<std::int16_t>(limit.daily_limit);

  state.SysopAccess = SysopLevel(state, options);
  // The setup record's cost is the one cost of the call, matched row or not.
  state.CostPer100K = state.setup.CostPer100K;
  state.BbsType = state.setup.BbsType;
  // Only where the drop file passes no credit: over one that does, the
  // value would be written back to the BBS as if the caller had it.
  if (options.credit > 0 && caller.bbs_credit == BbsCredit::kNotPassed) {
    caller.credit = static_cast<std::uint32_t>(options.credit);
  }

  if (!FindCallerAccount(state)) {
    KitPrint(state.kit, "Unable to access user file. File may be locked or full.\n\r");
    PressEnter(state.kit);
    KitExit(state.kit, kExitAccountsUnusable, false);
  }

  KitClearScreen(state.kit);
  if (const std::string logon = DisplayFile("Vostrand"); !logon.empty()) {
    KitSendFile(state.kit, logon);
    PressAnyKey(state.kit);  // the next screen clears it
  } else {
    KitLog(state.kit, "Unable to locate Vostrand logon screen file.");
  }

  if (!AnyFileMatches("VSDMENU.A*") && !AnyFileMatches("VSDMENU.RIP")) {
    KitClearScreen(state.kit);
    KitPrint(state.kit, "\n\r`BRIGHT YELLOW`              Vostrand - Online BBS File Request Door Ver %s\n\r",
             platform::kSuiteVersion);
    PressEnter(state.kit);
  }

  LoadSystems(state);
  if (state.SystemTable.size() > 1) SelectSystem(state);
  RunMainMenu(state);
}

}  // namespace vs::door
