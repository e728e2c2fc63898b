// vsdsetup: the sysop's full-screen editor of the Vostrand records.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/program_info.h"
#include "setup/app.h"
#include "setup/toolkit/curses_terminal.h"

namespace {

constexpr int kExitCannotStart = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "Usage: vsdsetup [--help | --version]\n"
    "Full-screen editor of VSDSETUP.CFG (and VOSTRAND.CFG), the remote systems,\n"
    "the request queue, the limits table and the caller accounts. Takes no\n"
    "arguments; works in $Vostr, else in the current directory, and creates\n"
    "VSDSETUP.CFG there when it is missing.\n"
    "Environment: Vostr, VOSTRAND_DRIVES (drive map), IM or FD (mailer directory\n"
    "read when a new setup record is seeded), SHELL.\n"
    "See vsdsetup(8) for the exit codes.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int answered = vs::platform::AnswerInfoRequest(args, "vsdsetup", kUsage);
  if (answered != vs::platform::kGoOn) return answered;
  if (!args.empty()) return vs::platform::RefuseOption("vsdsetup", args[0], kUsage, kExitUsage);

  const std::string start_dir = vs::setup::FindStartDirectory();
  const std::string drive_error = vs::platform::DriveMapError(start_dir);
  if (!drive_error.empty()) {
    std::fprintf(stderr, "vsdsetup: %s (Vostr)\n", drive_error.c_str());
    return kExitCannotStart;
  }
  vs::toolkit::CursesTerminal terminal;
  std::string error;
  if (!terminal.Start(&error)) {
    std::fprintf(stderr, "vsdsetup: %s\n", error.c_str());
    return kExitCannotStart;
  }
  vs::toolkit::Ui ui(terminal);
  const vs::setup::SetupRun run = vs::setup::RunSetup(ui, start_dir, vs::setup::RunProgramNoArgs);
  terminal.Close(run.farewell);
  return run.exit_code;
}
