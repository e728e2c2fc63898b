// vsdmaint: list conversion, received master lists, queue packing,
// master-list requests and request statistics.
#include <string>
#include <vector>

#include "frame/frame.h"
#include "maint/maint_commands.h"
#include "maint/maint_program.h"
#include "platform/program_info.h"

// Any result other than kGoOn ends the run at once with that result as the exit code.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string usage = vs::maint::MaintHelpText();
  const int answered = vs::platform::AnswerInfoRequest(args, "vsdmaint", usage);
  if (answered != vs::platform::kGoOn) return answered;
  // This runs before the loop below, which refuses every long option still left in args, so the
  // quiet option has to be taken out here first.
  const bool quiet = vs::frame::TakeQuietOption(args);
  for (const std::string& arg : args) {
    if (vs::platform::IsLongOption(arg))
      return vs::platform::RefuseOption("vsdmaint", arg, usage, vs::maint::kExitUsage);
  }

  vs::frame::BatchFrame frame(vs::frame::BatchProgram::kMaintenance);
  frame.console.SetQuiet(quiet);
  // The signal handlers are installed only when the console is a terminal.
  if (frame.console.terminal()) vs::maint::RestoreTerminalOnSignals();
  return vs::maint::RunMaint(frame, args);
}
