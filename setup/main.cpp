// vsdsetup: the sysop's full-screen editor of the Vostrand records.
#include <cstdio>

#include "setup/app.h"
#include "setup/toolkit/curses_terminal.h"

int main() {
  vs::toolkit::CursesTerminal terminal;
  std::string error;
  if (!terminal.Start(&error)) {
    std::fprintf(stderr, "vsdsetup: %s\n", error.c_str());
    return 1;
  }
  vs::toolkit::Ui ui(terminal);
  const vs::setup::SetupRun run =
      vs::setup::RunSetup(ui, vs::setup::FindStartDirectory(), vs::setup::RunProgramNoArgs);
  terminal.Close(run.farewell);
  return run.exit_code;
}
