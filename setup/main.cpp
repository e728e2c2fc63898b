// vsdsetup: the sysop's full-screen editor of the Vostrand records.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/program_info.h"
#include "setup/app.h"
#include "setup/door_layout.h"
#include "setup/setup_check.h"
#include "setup/vsdsetup_exit_codes.h"
#include "setup/toolkit/curses_terminal.h"

namespace {

using vs::setup::kExitCannotStart;
using vs::setup::kExitUsage;

// The usage text, printed by --help and after any refused option or bad --init answer.
constexpr const char* kUsage =
    "Usage: vsdsetup [--help | --version | --check]\n"
    "       vsdsetup --init --address=ZONE:NET/NODE[.POINT] --inbound=DIR\n"
    "                (--outbound=DIR | --netmail=DIR) [--secure-inbound=DIR]\n"
    "                [--bbs=others|ra|proboard] [--message-base=PATH] [--received=DIR]\n"
    "                [--system-name=TEXT] [--sysop=TEXT] [--file-area=N]\n"
    "                [--remote=LIST,ADDRESS,NAME[,ALLFILES]]...\n"
    "Full-screen editor of VSDSETUP.CFG (and VOSTRAND.CFG), the remote systems,\n"
    "the request queue, the limits table and the caller accounts; works in $Vostr,\n"
    "else in the current directory, and creates VSDSETUP.CFG there when it is\n"
    "missing. --init lays out a new door directory there instead, without the\n"
    "editor: setup record, VOSTRAND.CFG, the remote systems, the directories and\n"
    "the JAM notice base (default PATH: FREQ in the door directory); paths are host\n"
    "paths under a drive of VOSTRAND_DRIVES, or DOS text. --check tries, as the\n"
    "user who runs it, every file and directory the suite uses, and prints each\n"
    "one that would fail with its owner, group, mode and the command that mends\n"
    "it (run it as the BBS's user and as the mailer's).\n"
    "Environment: Vostr, VOSTRAND_DRIVES (drive map), IM or FD (mailer directory\n"
    "read when a new setup record is seeded), SHELL.\n"
    "See vsdsetup(8) for the exit codes.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Any result other than kGoOn is already the exit code of an answered info request.
  const int answered = vs::platform::AnswerInfoRequest(args, "vsdsetup", kUsage);
  if (answered != vs::platform::kGoOn) return answered;
  // Only the first argument picks the mode: --init passes the rest to ParseLayoutAnswers, --check
  // accepts nothing after it, and no arguments at all means the editor.
  const bool init = !args.empty() && args[0] == "--init";
  const bool check = !args.empty() && args[0] == "--check";
  if (!args.empty() && !init && !check) return vs::platform::RefuseOption("vsdsetup", args[0], kUsage, kExitUsage);
  if (check && args.size() > 1) return vs::platform::RefuseOption("vsdsetup", args[1], kUsage, kExitUsage);

  // The start directory and its drive-map check come before every mode, so --check, --init and the
  // editor all refuse to run when the drive map is wrong.
  const std::string start_dir = vs::setup::FindStartDirectory();
  const std::string drive_error = vs::platform::DriveMapError(start_dir);
  if (!drive_error.empty()) {
    std::fprintf(stderr, "vsdsetup: %s (Vostr)\n", drive_error.c_str());
    return kExitCannotStart;
  }
  if (check) return vs::setup::CheckDoorTree(start_dir, std::cout);
  if (init) {
    vs::setup::LayoutAnswers answers;
    std::string error;
    if (!vs::setup::ParseLayoutAnswers(std::vector<std::string>(args.begin() + 1, args.end()), answers, &error)) {
      std::fprintf(stderr, "vsdsetup: %s\n%s", error.c_str(), kUsage);
      return kExitUsage;
    }
    // The directory as given (Vostr when set, else the current one) goes to the layout code
    // alongside the resolved start directory.
    const std::string given =
        vs::platform::HasEnv("Vostr") ? vs::platform::GetEnv("Vostr") : vs::platform::CurrentDirectory();
    return vs::setup::LayOutDoorDirectory(start_dir, given, answers, std::cout, std::cerr);
  }
  // The curses terminal is started only for the editor, so --check and --init work without a
  // terminal.
  vs::toolkit::CursesTerminal terminal;
  std::string error;
  if (!terminal.Start(&error)) {
    std::fprintf(stderr, "vsdsetup: %s\n", error.c_str());
    return kExitCannotStart;
  }
  vs::toolkit::Ui ui(terminal);
  const vs::setup::SetupRun run = vs::setup::RunSetup(ui, start_dir, vs::setup::RunProgramNoArgs);
  // The terminal is closed with the run's farewell text before the run's exit code is returned.
  terminal.Close(run.farewell);
  return run.exit_code;
}
