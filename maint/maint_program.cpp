#include "maint/maint_program.h"

#include <signal.h>
#include <unistd.h>

#include "maint/convert.h"
#include "maint/convert_settings.h"
#include "maint/list_arrival.h"
#include "maint/master_lists.h"
#include "maint/pack.h"
#include "maint/stats_report.h"
#include "platform/ascii_text.h"
#include "records/list_switches.h"

namespace vs::maint {
namespace {

struct UsagePart {
  int colour;
  const char* text;
};

// After "Incorrect Command Line:" and the arguments.
constexpr UsagePart kUsage[] = {
    {15, "\n\r   VSDMAINT "}, {14, "PACK                         "}, {9, " - Pack/Purge FREQ listing database"},
    {9, "\n\r                                            & Send FREQ on specified days"},
    {15, "\n\r   VSDMAINT "}, {14, "FREQ                         "}, {9, " - Send ALL FILE request message NOW"},
    {15, "\n\r   VSDMAINT "}, {14, "STATS                        "}, {9, " - Request statistics and the bulletin"},
    {15, "\n\r   VSDMAINT "}, {14, "ARRIVED "}, {11, "ADDRESS FILE         "},
    {9, " - Take a received master list as the system's base"},
    {15, "\n\r   VSDMAINT "}, {14, "CONVERT "}, {11, "LISTNAME.EXT OUTFNAME"},
    {9, " - Convert File list to Vostrand base"},
    {11, "\n\r                    LISTNAME.EXT"}, {9, " - FULL Name of the input TEXT all file listing"},
    {11, "\n\r                    OUTFNAME    "}, {9, " - Name of the output file without extension"},
    {10, "\n\r                    /APPEND     "}, {9, " - Append current converted list to existing one"},
    {10, "\n\r                    /SHOW       "}, {9, " - Show file description of the convert file"},
    {10, "\n\r                    /NOHIGH     "}, {9, " - Omit High ASCII characters"},
    {10, "\n\r                    /C[#]       "}, {9, " - Column # of Description, 0 for 2nd line"},
    {10, "\n\r                    /L[#]       "}, {9, " - Line # to start importing file list"},
    {10, "\n\r                    /K[#]       "}, {9, " - Exclude file with size over #kb"},
    {10, "\n\r                    /B[#]       "}, {9, " - Read file list until line #"},
    {10, "\n\r                    /F[#]       "}, {9, " - Start reading file name on column #"},
    {10, "\n\r                    /12         "}, {9, " - Read full 12 characters of Filename.Ext"},
    {10, "\n\r                    /D[c]       "}, {9, " - Treat line start with letter c as desc."},
    {10, "\n\r                    /SAVE       "}, {9, " - Keep the switches for the system's arrived lists"},
    {10, "\n\r                    /TEST       "}, {9, " - Show the layout and the entries, write nothing"},
};

constexpr int kBlinkingLightRed = 140;

bool IsSaveSwitch(const std::string& argument) {
  const std::string upper = platform::UpperAscii(argument);
  return upper == "/SAVE" || upper == "-SAVE";
}

// CONVERT with the switches from the fourth argument on; with /SAVE they
// are kept, after a good conversion, as the ones the system's arrived master
// lists are converted with.
int Convert(frame::BatchFrame& frame, const std::vector<std::string>& arguments) {
  std::vector<std::string> switches(arguments.begin() + 3, arguments.end());
  const bool save = std::erase_if(switches, IsSaveSwitch) > 0;
  const ConvertSettings settings = ParseConvertSwitches(switches);
  const int exit_code = ConvertListing(frame, arguments[1], arguments[2], settings);
  if (exit_code != 0 || !save || settings.test_only) return exit_code;
  const std::string path = records::ListSwitchesPath(frame.door_dir, arguments[2]);
  records::ListSwitches kept = records::LoadListSwitches(path);
  kept.switches = switches;
  std::string error;
  if (records::SaveListSwitches(path, kept, &error)) {
    frame.Log("\xFE Switches saved in " + path);
  } else {
    frame.PrintError("\n\r \xFE ERROR: Unable to save " + frame::PathForError(path) + ": " + error);
    frame.Log("\xFE ERROR: Unable to save " + frame::PathForError(path) + ": " + error);
  }
  return exit_code;
}

// The text cursor, hidden while the program runs (only a terminal has one).
class HiddenCursor {
 public:
  explicit HiddenCursor(frame::Console& console) : console_(console) { console_.HideCursor(); }
  ~HiddenCursor() {
    console_.ShowCursor();
    console_.Restore();
  }
  HiddenCursor(const HiddenCursor&) = delete;
  HiddenCursor& operator=(const HiddenCursor&) = delete;

 private:
  frame::Console& console_;
};

// Only async-signal-safe calls. SA_RESETHAND has put the default action
// back, so the raised signal ends the program as it would have.
void RestoreTerminalAndEnd(int signal_number) {
  const std::string_view show = frame::Console::kShowCursor;
  const std::string_view screen = frame::Console::kRestoreScreen;
  ssize_t written = write(STDOUT_FILENO, show.data(), show.size());
  written = write(STDOUT_FILENO, screen.data(), screen.size());
  (void)written;  // a terminal that takes nothing cannot be helped
  raise(signal_number);
}

}  // namespace

void RestoreTerminalOnSignals() {
  struct sigaction action {};
  action.sa_handler = RestoreTerminalAndEnd;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int signal_number : {SIGINT, SIGTERM}) {
    // A signal ignored by whoever started the run (a background job) stays
    // ignored.
    struct sigaction old {};
    if (sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

void ShowUsage(frame::BatchFrame& frame, const std::vector<std::string>& arguments) {
  frame::Console& console = frame.console;
  console.SetColour(15);
  console.PrintError("\n\r \xFE ");
  console.SetColour(kBlinkingLightRed);
  console.PrintError("ERROR: ");
  console.SetColour(15);
  console.PrintError("Incorrect Command Line: ");
  console.SetColour(8);
  for (const std::string& argument : arguments) console.PrintError(argument);
  for (const UsagePart& part : kUsage) {
    console.SetColour(part.colour);
    console.PrintError(part.text);
  }
  console.SetColour(15);
}

int RunMaint(frame::BatchFrame& frame, const std::vector<std::string>& arguments) {
  HiddenCursor cursor(frame.console);
  const std::string command = arguments.empty() ? std::string() : platform::UpperAscii(arguments[0]);
  frame::ShowStartScreen(frame);
  if (command != "PACK" && command != "FREQ" && command != "CONVERT" && command != "ARRIVED" && command != "STATS") {
    ShowUsage(frame, arguments);
    return kExitUsage;
  }
  const frame::StartUpResult start = frame::LoadSetupAndLog(frame);
  if (!start.go_on) return start.exit_code;

  if (command == "PACK") {
    // The queue is packed even when the requests cannot go out.
    const int requests = RequestDirectoryUsable(frame) ? RequestDueLists(frame) : kExitRequestDirectoryUnusable;
    const int pack = PackQueue(frame);
    return pack != 0 ? pack : requests;
  }
  if (command == "FREQ") {
    return RequestDirectoryUsable(frame) ? RequestAllLists(frame) : kExitRequestDirectoryUnusable;
  }
  if (command == "STATS") return RunStats(frame);
  if (command == "ARRIVED" && arguments.size() == 3) return TakeArrivedList(frame, arguments[1], arguments[2]);
  if (command == "ARRIVED" || arguments.size() < 3) {
    ShowUsage(frame, arguments);
    return kExitUsage;
  }
  return Convert(frame, arguments);
}

}  // namespace vs::maint
