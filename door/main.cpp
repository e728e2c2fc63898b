// vostrand: the online file-request door, started by the BBS for one caller.
#include <string>
#include <vector>

#include "door/command_line.h"
#include "door/startup.h"
#include "door/vostrand_exit_codes.h"
#include "platform/program_info.h"

namespace {

// This text is handed to both AnswerInfoRequest and RefuseOption, so a new or changed option must
// be described here too.
constexpr const char* kUsage =
    "Usage: vostrand [-D<door dir>] [-S<drop file dir>] [-C<level>] [-U<credit>]\n"
    "                [-N<node>] [-NP] [-NO] [-ND] [-L]\n"
    "       vostrand --help | --version\n"
    "The online file-request door, started by the BBS for one caller (stdio door,\n"
    "or DOOR32.SYS socket door). Options may begin with \"-\" or \"/\", any case.\n"
    "  -D<dir>    door directory (DOS or host path; default: $Vostr, else the\n"
    "             current directory)\n"
    "  -S<dir>    directory of the drop file (default: the current directory)\n"
    "  -C<level>  callers at this security level or above get sysop rights\n"
    "  -U<credit> the caller's BBS credit for this run\n"
    "  -N<node>   the node number, where the drop file names none\n"
    "  -NP        no paging      -NO  no logoff (G returns to the menu)\n"
    "  -ND        no list dates  -L   local mode at this terminal\n"
    "Environment: Vostr, VOSTRAND_DRIVES (drive map), VOSTRAND_LOG_FORM=dos.\n"
    "See vostrand(1) for the exit codes.\n";

}  // namespace

int main(int argc, char** argv) {
  // argv[0], the program name, is left out of the arguments.
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int answered = vs::platform::AnswerInfoRequest(args, "vostrand", kUsage);
  // Any answer other than kGoOn, for example after --help or --version, is returned at once as the
  // exit status.
  if (answered != vs::platform::kGoOn) return answered;
  // Only the unknown part of this parse is used here; RunDoor receives the same raw arguments.
  const std::string unknown = vs::door::ParseCommandLine(args).unknown;
  if (!unknown.empty()) return vs::platform::RefuseOption("vostrand", unknown, kUsage, vs::door::kExitUsage);
  // If RunDoor returns, main ends with status 0, as the language gives for main.
  vs::door::RunDoor(args);
}
