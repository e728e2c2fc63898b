#pragma once
// The DOS shell of the Exit menu: the command interpreter with a PROMPT
// that says how to come back.
#include <functional>
#include <string>

#include "setup/toolkit/terminal.h"

namespace vs::setup {

// Starts a program with no arguments and waits; false when it could not
// be started. Tests put a stub here.
using ShellRunner = std::function<bool(const std::string& host_program)>;
bool RunProgramNoArgs(const std::string& host_program);

// COMSPEC when set (found as a path or along PATH), else $SHELL, else
// /bin/sh.
std::string CommandInterpreter();

// Hands the terminal to the interpreter with PROMPT set to
// "[Type EXIT to return to VSDSetup]\r\n" and the old prompt, and puts
// PROMPT back afterwards (unset again when it was unset). Leaves the
// screen cleared and the cursor hidden.
void RunDosShell(toolkit::Ui& ui, const ShellRunner& run);

}  // namespace vs::setup
