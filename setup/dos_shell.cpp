/*
 * Runs the command interpreter for the Exit menu. CommandInterpreter picks the program, and
 * RunDosShell sets PROMPT and gives the terminal to the run, then restores both afterwards.
 */
#include "setup/dos_shell.h"

#include <cstdlib>

#include "platform/child_process.h"
#include "platform/dos_path.h"
#include "platform/environment.h"

namespace vs::setup {

// Only whether the program started is returned; its exit status is not.
bool RunProgramNoArgs(const std::string& host_program) { return platform::RunProgram(host_program, {}).started; }

std::string CommandInterpreter() {
  if (platform::HasEnv("COMSPEC")) {
    const std::string comspec = platform::GetEnv("COMSPEC");
    // A COMSPEC holding a separator is a path, mapped to host form when the drive map allows. A
    // bare name is looked up along PATH and used as it is when not found.
    if (comspec.find_first_of("\\/") != std::string::npos) {
      const platform::HostPath host = platform::ToHostPath(comspec);
      return host.ok ? host.path : comspec;
    }
    const std::string found = platform::FindProgram(comspec);
    return found.empty() ? comspec : found;
  }
  const std::string shell = platform::GetEnv("SHELL");
  return shell.empty() ? "/bin/sh" : shell;
}

void RunDosShell(toolkit::Ui& ui, const ShellRunner& run) {
  toolkit::Screen& screen = ui.screen();
  screen.SetCursorShape(toolkit::CursorShape::kNormal);
  // PROMPT is set before Suspend and restored only after Resume, so the child inherits the notice
  // and the old value returns afterwards.
  const bool had_prompt = platform::HasEnv("PROMPT");
  const std::string old_prompt = platform::GetEnv("PROMPT");
  const std::string prompt = "[Type EXIT to return to VSDSetup]\r\n" + old_prompt;
  ::setenv("PROMPT", prompt.c_str(), 1);
  ui.terminal().Suspend();
  run(CommandInterpreter());
  ui.terminal().Resume();
  if (had_prompt)
    ::setenv("PROMPT", old_prompt.c_str(), 1);
  else
    ::unsetenv("PROMPT");
  // 0x07 is light grey on black, the attribute the screen is cleared with.
  screen.SetAttr(0x07);
  screen.Clear();
  screen.SetCursorShape(toolkit::CursorShape::kHidden);
}

}  // namespace vs::setup
