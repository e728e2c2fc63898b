#pragma once
// vsdmaint's run: start-up, the command of maint_commands.h, the usage
// screen and the exit code.
#include <string>
#include <vector>

#include "frame/frame.h"
#include "maint/vsdmaint_exit_codes.h"

namespace vs::maint {

// The whole run on an already made frame; arguments without the program
// name. Result: the exit code.
int RunMaint(frame::BatchFrame& frame, const std::vector<std::string>& arguments);

// On SIGINT and SIGTERM the cursor is shown and the screen given back on
// standard output before the signal ends the program as usual. For a run
// whose console is a terminal.
void RestoreTerminalOnSignals();

// The usage screen with "Incorrect Command Line:" and the arguments.
void ShowUsage(frame::BatchFrame& frame, const std::vector<std::string>& arguments);

}  // namespace vs::maint
