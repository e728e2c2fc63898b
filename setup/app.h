#pragma once
// The setup program: start-up, main screen, menu bar with its pull-downs,
// and the three ways out.
#include <string>
#include <vector>

#include "setup/dos_shell.h"
#include "setup/toolkit/curses_terminal.h"
#include "setup/toolkit/terminal.h"

namespace vs::setup {

// "Vostr" when set, else the current directory: a host path under a drive
// of VOSTRAND_DRIVES as its DOS form ("/srv/bbs/vostrand" with "C=/srv/bbs"
// gives "C:\VOSTRAND"), DOS text upper-cased, any other host path as it is.
std::string FindStartDirectory();

struct SetupRun {
  int exit_code = 0;
  // The closing lines, in colour, for the terminal to print after it has
  // given the screen back.
  std::vector<toolkit::ColouredText> farewell;
};

// Runs the whole program on the terminal behind ui.
SetupRun RunSetup(toolkit::Ui& ui, const std::string& start_dir, const ShellRunner& run_shell);

}  // namespace vs::setup
