// vsdscan: moves arrived requested files into the file area and tells the
// callers who asked for them.
#include <string>
#include <vector>

#include "frame/frame.h"
#include "platform/program_info.h"
#include "scanner/scan.h"
#include "scanner/vsdscan_exit_codes.h"

namespace {

constexpr const char* kUsage =
    "Usage: vsdscan [-q | --quiet] | --help | --version\n"
    "Moves the requested files that arrived in InboundDir and SecureInboundDir to\n"
    "ReceivedDir, registers them in the file area, tells each caller who asked for\n"
    "them and rewrites the request queue.\n"
    "  -q, --quiet  print errors only (the log has the whole run)\n"
    "Environment: Vostr (directory of VSDSETUP.CFG), VOSTRAND_DRIVES (drive map),\n"
    "VOSTRAND_LOG_FORM=dos (CP437 log with CR LF).\n"
    "See vsdscan(8) for the exit codes.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Any result other than kGoOn, such as after help or version, is the exit code.
  const int answered = vs::platform::AnswerInfoRequest(args, "vsdscan", kUsage);
  if (answered != vs::platform::kGoOn) return answered;
  const bool quiet = vs::frame::TakeQuietOption(args);
  // Anything left after the quiet option is taken out is refused, naming the first such argument.
  if (!args.empty()) return vs::platform::RefuseOption("vsdscan", args[0], kUsage, vs::scanner::kExitUsage);

  vs::frame::BatchFrame frame(vs::frame::BatchProgram::kScanner);
  frame.console.SetQuiet(quiet);
  vs::frame::StartUpResult start = vs::frame::StartUp(frame);
  // The scanner runs only when StartUp lets it go on; otherwise StartUp's own exit code is
  // returned.
  int exit_code = start.go_on ? vs::scanner::RunScanner(frame) : start.exit_code;
  // Runs on both paths, so the terminal's colour and scroll region are reset before exit.
  frame.console.Restore();
  return exit_code;
}
