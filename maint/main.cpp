// vsdmaint: list conversion, queue packing and master-list requests.
#include <string>
#include <vector>

#include "frame/frame.h"
#include "maint/maint_program.h"
#include "platform/program_info.h"

namespace {

constexpr const char* kUsage =
    "Usage: vsdmaint [-q] PACK\n"
    "       vsdmaint [-q] FREQ\n"
    "       vsdmaint [-q] CONVERT LISTNAME.EXT OUTFNAME [switches]\n"
    "       vsdmaint [-q] ARRIVED ADDRESS FILE\n"
    "       vsdmaint [-q] STATS\n"
    "       vsdmaint --help | --version\n"
    "PACK     sends the scheduled master-list requests, expires unanswered requests\n"
    "         (telling their callers) and purges the request queue\n"
    "FREQ     requests every system's master file list now\n"
    "CONVERT  turns the file listing LISTNAME.EXT (DOS or host path) into the list\n"
    "         database OUTFNAME.DAT in the door directory; switches:\n"
    "  /APPEND  append to the existing database    /SHOW    show each entry\n"
    "  /NOHIGH  drop characters 128-255            /BADLOG  log excluded files\n"
    "  /C#      description column, 0 = next line   /L#      lines to skip\n"
    "  /K#      exclude files over # KB             /B#      read up to line #\n"
    "  /F#      file name column                    /12      12-column file names\n"
    "  /Dc      lines starting with c continue the description\n"
    "  /SAVE    keep these switches for the system's received master lists\n"
    "  /TEST    show the layout, counts and first entries; write nothing\n"
    "Without /C, /L, /F, /B, /12 or /D the layout is found from the listing.\n"
    "STATS    prints each system's answer rate and waits from the request history\n"
    "         and writes the bulletin VSDSTATS.ANS and VSDSTATS.ASC\n"
    "ARRIVED  makes a received master list (FILE, from the system at ADDRESS)\n"
    "         that system's list database; for binkd's exec and vsdscan\n"
    "-q, --quiet  print errors only (the log has the whole run)\n"
    "Environment: Vostr (directory of VSDSETUP.CFG), VOSTRAND_DRIVES (drive map),\n"
    "VOSTRAND_LOG_FORM=dos (CP437 log with CR LF).\n"
    "See vsdmaint(8) for the exit codes.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const int answered = vs::platform::AnswerInfoRequest(args, "vsdmaint", kUsage);
  if (answered != vs::platform::kGoOn) return answered;
  const bool quiet = vs::frame::TakeQuietOption(args);
  for (const std::string& arg : args) {
    if (vs::platform::IsLongOption(arg)) return vs::platform::RefuseOption("vsdmaint", arg, kUsage, vs::maint::kExitUsage);
  }

  vs::frame::BatchFrame frame(vs::frame::BatchProgram::kMaintenance);
  frame.console.SetQuiet(quiet);
  if (frame.console.terminal()) vs::maint::RestoreTerminalOnSignals();
  return vs::maint::RunMaint(frame, args);
}
