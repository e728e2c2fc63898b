/*
 * Holds vsdmaint's command table and everything derived from it: lookup by word, the coloured
 * usage screen and the --help text. Each entry pairs a word and limits on the argument count with
 * a handler that receives the frame and the full argument list, word first; RunMaint checks the
 * count before it calls the handler. PACK sends the scheduled requests and then always packs the
 * queue. CONVERT takes /SAVE out of its switches and, after a real conversion that succeeded,
 * stores the rest for that list. The usage screen and --help both walk kCommands in order, so the
 * table's order is the order shown.
 */
#include "maint/maint_commands.h"

#include <algorithm>

#include "maint/convert.h"
#include "maint/convert_settings.h"
#include "maint/list_arrival.h"
#include "maint/master_lists.h"
#include "maint/pack.h"
#include "maint/stats_report.h"
#include "maint/vsdmaint_exit_codes.h"
#include "platform/ascii_text.h"
#include "records/list_switches.h"

namespace vs::maint {
namespace {

// The queue is packed even when the requests cannot go out.
int Pack(frame::BatchFrame& frame, const std::vector<std::string>&) {
  // An unusable directory only decides the request code; the queue is packed regardless.
  const int requests = RequestDirectoryUsable(frame) ? RequestDueLists(frame) : kExitRequestDirectoryUnusable;
  const int pack = PackQueue(frame);
  // A pack failure outranks the request result. For example, if the requests failed and the pack
  // returned 0, the request code is returned.
  return pack != 0 ? pack : requests;
}

int Freq(frame::BatchFrame& frame, const std::vector<std::string>&) {
  return RequestDirectoryUsable(frame) ? RequestAllLists(frame) : kExitRequestDirectoryUnusable;
}

int Stats(frame::BatchFrame& frame, const std::vector<std::string>&) { return RunStats(frame); }

int Arrived(frame::BatchFrame& frame, const std::vector<std::string>& arguments) {
  // ARRIVED's entry requires exactly two arguments, so indexes 1 and 2 exist by the time this
  // runs.
  return TakeArrivedList(frame, arguments[1], arguments[2]);
}

bool IsSaveSwitch(const std::string& argument) {
  // The comparison is on the upper-cased copy, so /save, -Save and the like all match.
  const std::string upper = platform::UpperAscii(argument);
  return upper == "/SAVE" || upper == "-SAVE";
}

// CONVERT with the switches from the fourth argument on; with /SAVE they
// are kept, after a good conversion, as the ones the system's arrived master
// lists are converted with.
int Convert(frame::BatchFrame& frame, const std::vector<std::string>& arguments) {
  // Index 0 is the word, 1 the listing and 2 the output name. The minimum of 2 arguments means the
  // size is at least 3, so begin()+3 never passes end().
  std::vector<std::string> switches(arguments.begin() + 3, arguments.end());
  // erase_if returns how many it removed, so several /SAVE switches count as one, and none of them
  // ends up among the stored switches.
  const bool save = std::erase_if(switches, IsSaveSwitch) > 0;
  const ConvertSettings settings = ParseConvertSwitches(switches);
  const int exit_code = ConvertListing(frame, arguments[1], arguments[2], settings);
  // Nothing is stored when the conversion failed, when /SAVE was absent, or when /TEST asked for a
  // run that writes nothing.
  if (exit_code != 0 || !save || settings.test_only) return exit_code;
  const std::string path = records::ListSwitchesPath(frame.door_dir, arguments[2]);
  // The existing record is loaded first, so only its switches field is replaced and its other
  // fields are written back as loaded.
  records::ListSwitches kept = records::LoadListSwitches(path);
  kept.switches = switches;
  std::string error;
  if (records::SaveListSwitches(path, kept, &error)) {
    frame.Log("\xFE Switches saved in " + path);
  } else {
    // The failure is reported on screen and in the log, but the exit code stays that of the
    // conversion, which succeeded.
    frame.PrintError("\n\r \xFE ERROR: Unable to save " + frame::PathForError(path) + ": " + error);
    frame.Log("\xFE ERROR: Unable to save " + frame::PathForError(path) + ": " + error);
  }
  return exit_code;
}

// Each row is an option in colour 10 (11 for the two argument names) followed by its text in
// colour 9. PrintCommandUsage prints these rows after CONVERT's own line.
constexpr UsagePart kConvertScreenDetails[] = {
    {11, "\n\r                    LISTNAME.EXT"}, {9, " - FULL Name of the input TEXT all file listing"},
    {11, "\n\r                    OUTFNAME    "}, {9, " - Name of the output file without extension"},
    {10, "\n\r                    /APPEND     "}, {9, " - Append current converted list to existing one"},
    {10, "\n\r                    /SHOW       "}, {9, " - Show file description of the convert file"},
    {10, "\n\r                    /NOHIGH     "}, {9, " - Omit High ASCII characters"},
    {10, "\n\r                    /C[#]       "}, {9, " - Column # of Description, 0 for 2nd line"},
    {10, "\n\r                    /L[#]       "}, {9, " - Line # to start importing file list"},
    {10, "\n\r                    /K[#]       "}, {9, " - Exclude file with size over #kb"},
    {10, "\n\r                    /B[#]       "}, {9, " - Read file list until line #"},
    {10, "\n\r                    /F[#]       "}, {9, " - Start reading file name on column #"},
    {10, "\n\r                    /12         "}, {9, " - Read full 12 characters of Filename.Ext"},
    {10, "\n\r                    /D[c]       "}, {9, " - Treat line start with letter c as desc."},
    {10, "\n\r                    /SAVE       "}, {9, " - Keep the switches for the system's arrived lists"},
    {10, "\n\r                    /TEST       "}, {9, " - Show the layout and the entries, write nothing"},
};

// In the order of the usage screen.
constexpr MaintCommand kCommands[] = {
    {"PACK",
     "",
     false,
     0,
     kAnyCount,
     Pack,
     "Pack/Purge FREQ listing database\n& Send FREQ on specified days",
     {},
     "sends the scheduled master-list requests, expires unanswered requests\n"
     "         (telling their callers) and purges the request queue\n"},
    {"FREQ",
     "",
     false,
     0,
     kAnyCount,
     Freq,
     "Send ALL FILE request message NOW",
     {},
     "requests every system's master file list now\n"},
    {"STATS",
     "",
     false,
     0,
     0,
     Stats,
     "Request statistics and the bulletin",
     {},
     "prints each system's answer rate and waits from the request history\n"
     "         and writes the bulletin VSDSTATS.ANS and VSDSTATS.ASC\n"},
    {"ARRIVED",
     "ADDRESS FILE",
     false,
     2,
     2,
     Arrived,
     "Take a received master list as the system's base",
     {},
     "makes a received master list (FILE, from the system at ADDRESS)\n"
     "         that system's list database; for binkd's exec and vsdscan\n"},
    {"CONVERT", "LISTNAME.EXT OUTFNAME", true, 2, kAnyCount, Convert, "Convert File list to Vostrand base",
     kConvertScreenDetails,
     "turns the file listing LISTNAME.EXT (DOS or host path) into the list\n"
     "         database OUTFNAME.DAT in the door directory; switches:\n"
     "  /APPEND  append to the existing database    /SHOW    show each entry\n"
     "  /NOHIGH  drop characters 128-255            /BADLOG  log excluded files\n"
     "  /C#      description column, 0 = next line   /L#      lines to skip\n"
     "  /K#      exclude files over # KB             /B#      read up to line #\n"
     "  /F#      file name column                    /12      12-column file names\n"
     "  /Dc      lines starting with c continue the description\n"
     "  /SAVE    keep these switches for the system's received master lists\n"
     "  /TEST    show the layout, counts and first entries; write nothing\n"
     "Without /C, /L, /F, /B, /12 or /D the layout is found from the listing.\n"},
};

// The usage screen's columns: "   VSDMAINT " then the word and its
// arguments in 29 columns, then " - ".
constexpr std::size_t kWordWidth = 8;
constexpr std::size_t kArgumentsWidth = 21;
// 12 is the width of "   VSDMAINT " (3 + 8 + 1) and 3 is the width of " - ", so the text starts at
// column 12 + 8 + 21 + 3 = 44.
constexpr std::size_t kTextColumn = 12 + kWordWidth + kArgumentsWidth + 3;

std::string Padded(std::string_view text, std::size_t width) {
  std::string out(text);
  // Shorter text is padded with spaces, but longer text is never cut, so it pushes the following
  // columns to the right.
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

}  // namespace

std::span<const MaintCommand> MaintCommands() { return kCommands; }

// A linear scan with a case-insensitive comparison. The first match wins, and nullptr means the
// word is unknown.
const MaintCommand* FindMaintCommand(std::string_view word) {
  for (const MaintCommand& command : kCommands) {
    if (platform::EqualsIgnoreCase(command.word, word)) return &command;
  }
  return nullptr;
}

void PrintCommandUsage(frame::Console& console) {
  // A line break followed by 44 spaces, so every later line of screen_text sits under the first
  // line's text.
  const std::string continuation = "\n\r" + std::string(kTextColumn, ' ');
  for (const MaintCommand& command : kCommands) {
    console.SetColour(15);
    console.PrintError("\n\r   VSDMAINT ");
    console.SetColour(14);
    // A command without arguments has its word padded over both columns (29), which keeps " - " at
    // the same column as the other commands.
    if (command.arguments.empty()) {
      console.PrintError(Padded(command.word, kWordWidth + kArgumentsWidth));
    } else {
      console.PrintError(Padded(command.word, kWordWidth));
      console.SetColour(11);
      console.PrintError(Padded(command.arguments, kArgumentsWidth));
    }
    std::string_view text = command.screen_text;
    // The first line is led by " - " and each later line by the continuation. For example, PACK's
    // text prints as two lines. A trailing '\n' adds no empty line, because the remove_prefix
    // below empties text.
    for (std::string_view lead = " - "; !text.empty(); lead = continuation) {
      // find returns npos when there is no '\n', and min turns that into the rest of the text.
      const std::size_t end = std::min(text.find('\n'), text.size());
      console.SetColour(9);
      console.PrintError(std::string(lead) + std::string(text.substr(0, end)));
      // min keeps end + 1 within the text when the last line has no '\n'.
      text.remove_prefix(std::min(end + 1, text.size()));
    }
    for (const UsagePart& part : command.screen_details) {
      console.SetColour(part.colour);
      console.PrintError(part.text);
    }
  }
}

std::string MaintHelpText() {
  std::string help;
  for (const MaintCommand& command : kCommands) {
    // "Usage: " and the indent are both seven characters wide, so every synopsis lines up.
    help += help.empty() ? "Usage: " : "       ";
    help += "vsdmaint [-q] " + std::string(command.word);
    if (!command.arguments.empty()) help += " " + std::string(command.arguments);
    if (command.takes_switches) help += " [switches]";
    help += "\n";
  }
  help += "       vsdmaint --help | --version\n";
  // Each help_text follows its word padded to nine columns; the later lines of that text carry
  // their own nine-space indent.
  for (const MaintCommand& command : kCommands) help += Padded(command.word, 9) + std::string(command.help_text);
  help +=
      "-q, --quiet  print errors only (the log has the whole run)\n"
      "Environment: Vostr (directory of VSDSETUP.CFG), VOSTRAND_DRIVES (drive map),\n"
      "VOSTRAND_LOG_FORM=dos (CP437 log with CR LF).\n"
      "See vsdmaint(8) for the exit codes.\n";
  return help;
}

}  // namespace vs::maint
