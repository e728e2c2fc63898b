#include "maint/maint_program.h"

#include <signal.h>
#include <unistd.h>

#include "maint/maint_commands.h"
#include "maint/vsdmaint_exit_codes.h"

namespace vs::maint {
namespace {

constexpr int kBlinkingLightRed = 140;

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
  PrintCommandUsage(console);
  console.SetColour(15);
}

int RunMaint(frame::BatchFrame& frame, const std::vector<std::string>& arguments) {
  HiddenCursor cursor(frame.console);
  frame::ShowStartScreen(frame);
  // An unknown word is refused before anything is read, never taken for
  // another command.
  const MaintCommand* command = arguments.empty() ? nullptr : FindMaintCommand(arguments[0]);
  if (command == nullptr) {
    ShowUsage(frame, arguments);
    return kExitUsage;
  }
  const frame::StartUpResult start = frame::LoadSetupAndLog(frame);
  if (!start.go_on) return start.exit_code;
  const std::size_t given = arguments.size() - 1;
  if (given < command->least_arguments || given > command->most_arguments) {
    ShowUsage(frame, arguments);
    return kExitUsage;
  }
  return command->run(frame, arguments);
}

}  // namespace vs::maint
