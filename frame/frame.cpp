/*
 * Runs the shared start-up of the scanner and maintenance programs and holds their common helpers.
 * StartUp first works on the console: it picks the start directory, draws the banner, sets scroll
 * window rows 7-23 and prints the host line. It then reads the setup, works out the door
 * directory, opens the log, writes its dated header and narrows the window to rows 11-23. Each
 * failure returns go_on false with an exit code. Errors go to the console, to the log once it is
 * open, and, for start-up, to standard error.
 */
#include "frame/frame.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/environment.h"
#include "platform/program_info.h"
#include "records/setup_file.h"

namespace vs::frame {
namespace {

constexpr const char* kWeekDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsScanner(const BatchFrame& frame) { return frame.program == BatchProgram::kScanner; }

// Reports on standard error under the program's command name and ends the run with code 6. The log
// entry is written only when the log is already open, because BatchLog::Write checks is_open.
StartUpResult StopForUnmappedDrive(BatchFrame& frame, const std::string& error) {
  std::fprintf(stderr, "%s: %s\n", IsScanner(frame) ? "vsdscan" : "vsdmaint", error.c_str());
  frame.Log("\xFE " + error);
  return {false, kExitDriveUnmapped};
}

}  // namespace

BatchFrame::BatchFrame(BatchProgram kind, Console out)
    : program(kind), console(out), run_program([](const std::string& host, const std::vector<std::string>& args) {
        return platform::RunProgram(host, args);
      }) {}

std::function<void(const std::string&)> MarkedReport(BatchFrame& frame) {
  return [&frame](const std::string& text) {
    // The console line starts with "\n\r" to stand on a line of its own. The log text has no line
    // break because Entry stamps it and ends the line.
    frame.Print("\n\r \xFE " + text);
    frame.Log("\xFE " + text);
  };
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  // The first call, with no buffer, only measures the length and consumes args, so the copy feeds
  // the second call. The buffer has one extra byte for the terminator, which is then cut off. For
  // example, Format(" V%s ", "12") measures 5. A length of zero or an encoding error gives an
  // empty string.
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (n > 0) {
    text.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return text;
}

bool TakeQuietOption(std::vector<std::string>& args) {
  // Removes every occurrence and keeps the other arguments in order. For example, {"-q", "x",
  // "--quiet"} becomes {"x"} and returns true.
  return std::erase_if(args, [](const std::string& arg) { return arg == "-q" || arg == "--quiet"; }) > 0;
}

std::string DetectEnvironment() { return platform::HostDescription(); }

void ReleaseTimeSlice() { platform::ReleaseTimeSlice(); }

std::string SystemErrorText(int error_number) { return std::strerror(error_number); }

std::string PathForError(std::string_view dos_path) {
  const platform::HostPath host = platform::ToHostPath(dos_path);
  // Only the DOS text is returned when the path cannot be mapped or the mapping gives the same
  // text.
  if (!host.ok || host.path == dos_path) return std::string(dos_path);
  return std::string(dos_path) + " (" + host.path + ")";
}

void ShowBanner(BatchFrame& frame) {
  Console& c = frame.console;
  // Line colours: default, 15, 1, 4, 15.
  static constexpr int kColours[5] = {7, 15, 1, 4, 15};
  static constexpr const char* kLogo[5] = {
      " \xDB\xDB   \xDB\xDB \xDC\xDB\xDB\xDB\xDC \xDC\xDB\xDB\xDB\xDC \xDB\xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDC  \xDC\xDB\xDB\xDB\xDC \xDB\xDB\xDC \xDB\xDB \xDB\xDB\xDB\xDC",
      " \xDB\xDB   \xDB\xDB \xDB\xDB \xDB\xDB \xDB\xDB\xDC\xDC    \xDB\xDB   \xDB\xDB \xDB\xDB \xDB\xDB \xDB\xDB \xDB\xDB\xDB\xDB\xDB \xDB\xDB \xDB\xDB",
      "  \xDB\xDB \xDB\xDB  \xDB\xDB \xDB\xDB    \xDB\xDB   \xDB\xDB   \xDB\xDB\xDB\xDB\xDF  \xDB\xDB\xDB\xDB\xDB \xDB\xDB \xDF\xDB\xDB \xDB\xDB \xDB\xDB",
      "   \xDB\xDB\xDB   \xDB\xDB \xDB\xDB \xDC\xDC \xDB\xDB   \xDB\xDB   \xDB\xDB \xDB\xDB  \xDB\xDB \xDB\xDB \xDB\xDB  \xDB\xDB \xDB\xDB \xDB\xDB",
      "    \xDB    \xDF\xDB\xDB\xDB\xDF \xDF\xDB\xDB\xDB\xDF   \xDB\xDB   \xDB\xDB  \xDB\xDB \xDB\xDB \xDB\xDB \xDB\xDB  \xDB\xDB \xDB\xDB\xDB\xDF",
  };
  c.ClearScreen();
  for (int i = 0; i < 5; ++i) {
    c.SetColour(kColours[i]);
    c.Print(kLogo[i]);
    if (i == 4) c.Print(IsScanner(frame) ? " Scanner" : " Maintenance");
    // Carriage returns stay on a terminal and are dropped elsewhere, so each logo line ends
    // cleanly in both cases.
    c.Print("\n\r\r");
  }
  c.SetColour(8);
  // The rule has 60 bytes, then the version between two spaces, then 13 more bytes. A
  // three-character version gives 60 + 5 + 13 = 78 columns.
  std::string rule(60, '\xCD');
  rule += Format(" V%s ", platform::kSuiteVersion);
  rule += std::string(13, '\xCD');
  c.Print(rule);
  // Colour 15 stays set for the messages that follow the banner.
  c.SetColour(15);
}

StartUpResult StartUp(BatchFrame& frame) {
  ShowStartScreen(frame);
  return LoadSetupAndLog(frame);
}

void ShowStartScreen(BatchFrame& frame) {
  std::string environment = DetectEnvironment();

  // The Vostr variable wins. The current directory is used only when it is unset or empty.
  frame.start_dir = platform::GetEnv("Vostr");
  if (frame.start_dir.empty()) frame.start_dir = platform::CurrentDirectory();

  ShowBanner(frame);
  // The window starts on row 7, below the five logo lines and the rule on row 6.
  frame.console.SetWindow(7, 23);
  frame.Print("\n\r \xFE Running Under " + environment);
  ReleaseTimeSlice();
}

StartUpResult LoadSetupAndLog(BatchFrame& frame) {
  // The start directory's drive is checked before anything is read. An unmapped drive stops the
  // run with code 6, and " (Vostr)" names the source of the path.
  const std::string start_drive_error = platform::DriveMapError(frame.start_dir);
  if (!start_drive_error.empty()) return StopForUnmappedDrive(frame, start_drive_error + " (Vostr)");
  records::SetupLoad load = records::LoadSetupForBatch(frame.start_dir, frame.setup);
  const std::string setup_path = PathForError(records::SetupFilePath(frame.start_dir));
  if (load == records::SetupLoad::kCannotOpen) {
    // errno is copied before the printing calls, which may change it.
    const int error = errno;
    frame.PrintError("\n\r \xFE Error Opening Configuration file " + setup_path + ", program terminated\n\r\n\r\n\r");
    std::fprintf(stderr, "%s: cannot open the setup file %s: %s\n", IsScanner(frame) ? "vsdscan" : "vsdmaint",
                 setup_path.c_str(), SystemErrorText(error).c_str());
    return {false, kExitSetupUnreadable};
  }
  frame.Print("\n\r \xFE Reading Configuration File");
  // A pause for a person watching the screen; binkd, cron and scripts wait for nobody.
  if (frame.console.terminal()) platform::SleepMs(200);
  // Any other result, such as a damaged file, also ends with code 4, after the "Reading" line.
  if (load != records::SetupLoad::kLoaded) {
    frame.PrintError("\n\r \xFE Error Reading Configuration file " + setup_path + ", program terminated\n\r\n\r\n\r");
    return {false, kExitSetupUnreadable};
  }

  frame.door_dir = records::BatchDoorDirectory(frame.setup, frame.start_dir);

  const std::string drive_error = records::SetupDriveError(frame.setup);
  std::string log_name = BatchLogFileName(frame.setup.LogFileName);
  // The log name is checked for an unmapped drive before Open, which would otherwise fail with a
  // less telling error.
  if (!platform::DriveMapError(log_name).empty()) return StopForUnmappedDrive(frame, drive_error);
  if (frame.log.Open(log_name) != 0) {
    int error = errno;
    const std::string log_path = PathForError(log_name);
    frame.PrintError("\n\r \xFE Error Open Log file " + log_path);
    frame.PrintError("\n\r " + SystemErrorText(error) + "\n\r");
    // Also where cron or systemd keep a program's complaints.
    std::fprintf(stderr, "%s: cannot open the log file %s: %s\n", IsScanner(frame) ? "vsdscan" : "vsdmaint",
                 log_path.c_str(), SystemErrorText(error).c_str());
    return {false, kExitLogUnavailable};
  }

  std::tm now = platform::LocalNow();
  frame.log.Write(Format("\n ----------  %s %s %d, %d - %s %s\n\n", kWeekDayNames[now.tm_wday], kMonthNames[now.tm_mon],
                         now.tm_mday, now.tm_year + 1900, IsScanner(frame) ? "VSDScan" : "VSDMaint",
                         platform::kSuiteVersion));
  // The record's drive errors stop the run only after the log header is written, so the stop is
  // logged under a dated header.
  if (!drive_error.empty()) return StopForUnmappedDrive(frame, drive_error);
  // Rows 7-10 keep the start-up lines, and later output scrolls below them.
  frame.console.SetWindow(11, 23);
  return {true, 0};
}

namespace {

// Empty when the directory can be used, else why not.
std::string DirectoryProblem(const NeededDirectory& dir) {
  const platform::HostPath host = platform::ToHostPath(dir.dos_dir);
  // Each check returns its reason as text. An empty result means the directory can be used. A path
  // that cannot be mapped returns the mapping's own error.
  if (!host.ok) return host.error;
  struct stat st;
  if (::stat(host.path.c_str(), &st) != 0) return SystemErrorText(errno);
  if (!S_ISDIR(st.st_mode)) return SystemErrorText(ENOTDIR);
  // Checks read and search access, plus write access when the run writes into the directory.
  if (::access(host.path.c_str(), R_OK | X_OK | (dir.write ? W_OK : 0)) != 0) return SystemErrorText(errno);
  return {};
}

}  // namespace

bool CheckDirectories(BatchFrame& frame, const std::vector<NeededDirectory>& dirs) {
  // Every directory is checked, not only up to the first failure, so one run reports all problems.
  // Entries with an empty dos_dir are skipped.
  bool usable = true;
  for (const NeededDirectory& dir : dirs) {
    if (dir.dos_dir.empty()) continue;
    const std::string problem = DirectoryProblem(dir);
    if (problem.empty()) continue;
    const std::string text =
        Format("ERROR: %s directory %s: %s", dir.label, PathForError(dir.dos_dir).c_str(), problem.c_str());
    frame.PrintError("\n\r \xFE " + text);
    frame.Log("\xFE " + text);
    usable = false;
  }
  return usable;
}

std::string FindExternalProgram(BatchFrame& frame, std::string_view dos_name, bool fatal) {
  std::string name(dos_name);
  frame.Print("\n\r \xFE Searching for external utility file " + name);
  std::string host = platform::FindProgram(dos_name);
  // A found program is returned at once, after the search line only.
  if (!host.empty()) return host;
  // The scanner goes back to colour 15 and puts "program terminated" on its own line. Maintenance
  // keeps colour 12 and continues after ", ".
  frame.console.SetColour(12);
  if (IsScanner(frame)) {
    frame.PrintError("\n\r \xFE Unable to locate " + name + " in path");
    frame.console.SetColour(15);
  } else {
    frame.PrintError("\n\r \xFE Unable to locate " + name + ", ");
  }
  if (fatal) frame.PrintError(IsScanner(frame) ? "\n\r\xFE program terminated\n\r\n\r" : "program terminated\n\r\n\r");
  return {};
}

std::string SpawnErrorText(int error_number) {
  switch (error_number) {
    case EINVAL: return "\xFE Bad Argument";
    case ENOEXEC: return "\xFE Format Error";
    case E2BIG: return "\xFE Too Many Argument";
    case ENOENT: return "\xFE Program Not Found";
    case ENOMEM: return "\xFE Not Enough Memory";
    // Any errno not listed, including 0, gives "Unknown Error".
    default: return "\xFE Unknown Error";
  }
}

void LogSpawnError(BatchFrame& frame, const platform::SpawnResult& result) { frame.Log(SpawnErrorText(result.error)); }

bool IsPlainFileName(std::string_view name) {
  // ".." anywhere is rejected, so "A..B" fails too. A lone "." also fails, but ".PROFILE" passes.
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name != ".";
}

}  // namespace vs::frame
