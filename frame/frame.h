#pragma once
// The frame shared by the batch programs (scanner and maintenance): host
// description, banner and console window, setup record and door directory,
// the log, outside programs, and the scanner's file moves. The setup program
// links the environment line and the time-slice release.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"
#include "records/setup_record.h"
#include "frame/batch_log.h"
#include "frame/console.h"

namespace vs::frame {

enum class BatchProgram { kScanner, kMaintenance };

// Exit codes of the frame's start-up and of a missing outside program.
inline constexpr int kExitSetupUnreadable = 4;
inline constexpr int kExitLogUnavailable = 5;
inline constexpr int kExitProgramMissing = 3;
inline constexpr int kExitDriveUnmapped = 6;

// Starts an outside program and waits for it; tests put a stub here.
using ProgramRunner =
    std::function<platform::SpawnResult(const std::string& host_program, const std::vector<std::string>& args)>;

struct BatchFrame {
  explicit BatchFrame(BatchProgram kind, Console out = Console::ForStdout());

  BatchProgram program;
  Console console;
  BatchLog log;
  records::SetupRecord setup;
  std::string start_dir;      // "Vostr", else the current directory; as given
  std::string door_dir;       // always ends in a backslash
  ProgramRunner run_program;  // platform::RunProgram unless replaced

  // Console text (CP437) in the current colour.
  void Print(std::string_view cp437_text) { console.Print(cp437_text); }
  // Console text that a quiet run prints too.
  void PrintError(std::string_view cp437_text) { console.PrintError(cp437_text); }
  // LogStamp followed by the text.
  void Log(std::string_view cp437_text) { log.Entry(cp437_text); }
  // Runs an outside program through run_program, its output on lines of its own.
  platform::SpawnResult RunChild(const std::string& host_program, const std::vector<std::string>& args) {
    console.EndLine();
    return run_program(host_program, args);
  }
};

// A reporter for components that tell troubles of their own (the request
// history): each line printed and logged after the "\xFE" mark.
std::function<void(const std::string&)> MarkedReport(BatchFrame& frame);

// printf into a std::string (the frame's and the programs' message texts).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Takes "-q" or "--quiet" (the batch programs' switch for errors only) out
// of the arguments; true when one was there.
bool TakeQuietOption(std::vector<std::string>& args);

// The host as the environment line shows it, e.g. "Linux 6.1".
std::string DetectEnvironment();
void ReleaseTimeSlice();

// A DOS path followed by the host path it stands for, for messages that
// name a file: "C:\VOSTRAND\SYSTEM.DAT (/srv/bbs/vostrand/system.dat)".
// The text alone when it is a host path already or maps to nothing.
std::string PathForError(std::string_view dos_path);

// The system's text for an errno value ("No such file or directory").
std::string SystemErrorText(int error_number);

struct StartUpResult {
  bool go_on = false;  // false: end the run with exit_code
  int exit_code = 0;
};

// The batch start-up: ShowStartScreen, then LoadSetupAndLog.
StartUpResult StartUp(BatchFrame& frame);

// Its first half, which touches no file: start directory, banner and
// window, environment line.
void ShowStartScreen(BatchFrame& frame);

// Its second half: VSDSETUP.CFG from the start directory, door directory,
// log file and log header. Prints the frame's messages; on a failure the
// result says which exit code ends the run (4 for the setup file, 5 for the
// log file, 6 for a drive of the start directory or of the record's paths
// that VOSTRAND_DRIVES does not map: said on standard error and, when the
// log can be opened, in the log).
StartUpResult LoadSetupAndLog(BatchFrame& frame);

// The banner: five logo lines and the version rule (console only).
void ShowBanner(BatchFrame& frame);

// A directory of the setup record that a run works in.
struct NeededDirectory {
  const char* label;    // "Inbound", as the message names it
  std::string dos_dir;  // as in the record; empty ones are not checked
  bool write;           // the run writes into it (or moves files out of it)
};

// Checks that each directory exists and can be read (and written where
// asked). Each one that cannot is printed as an error and logged with its
// host path and the reason; true when all can be used. A missing inbound
// must not pass for an empty one.
bool CheckDirectories(BatchFrame& frame, const std::vector<NeededDirectory>& dirs);

// Looks for an outside program (beside this program, the current directory,
// then PATH, case ignored, ".EXE" optional) and prints the search. Returns its host path, empty when
// missing; when fatal is set and it is missing, the termination message is
// printed too and the caller ends the run with kExitProgramMissing.
std::string FindExternalProgram(BatchFrame& frame, std::string_view dos_name, bool fatal);

// The log entry that says why a program start failed ("■ Program Not Found"...).
std::string SpawnErrorText(int error_number);
void LogSpawnError(BatchFrame& frame, const platform::SpawnResult& result);

// A name taken from outside (inbound directory, list database, archive) that
// is safe to append to a directory: not empty, no "/" or "\", no "..".
bool IsPlainFileName(std::string_view name);

// MoveFiles results.
inline constexpr int kMoveDone = 0;
inline constexpr int kMoveNone = 1;
inline constexpr int kMoveWildcardRename = 11;

// Moves the files matching source_spec (DOS text, wildcards allowed) into the
// directory dest (or, when dest is no directory and has no trailing
// backslash, renames the single file to dest). An existing destination file
// is replaced, read-only or not; across file systems the file is copied. A
// file that cannot be moved stays; failure (when given) gets the reason.
int MoveFiles(BatchFrame& frame, std::string_view source_spec, std::string_view dest, std::string* failure = nullptr);

// Copies source to destination (DOS texts) and removes the source. The copy
// is written under a temporary name beside the destination and renamed when
// whole, so no half-copied file is ever visible. 0 on success, 1 on failure
// (error_number, when given, gets the errno).
int CopyAndRemove(BatchFrame& frame, std::string_view source, std::string_view destination,
                  int* error_number = nullptr);

// A move's failure reason for the sysop ("no space left on the device").
std::string MoveFailureText(int error_number);

}  // namespace vs::frame
