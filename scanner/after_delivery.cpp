/*
 * Runs the sysop's post-delivery program for one delivered list entry. The program and its
 * arguments come from the caller, followed by the file's host path, its directory and a one-line
 * description. The DOS paths are converted first, and the program is found by name before anything
 * is printed about running it. Each failure is logged through the frame and returns false.
 */
#include "scanner/after_delivery.h"

#include "platform/child_process.h"
#include "platform/dos_path.h"

namespace vs::scanner {

std::string OneLineDescription(const records::ListEntry& entry) {
  std::string text;
  for (int line = 1; line <= 4; ++line) {
    std::string part = entry.DescLine(line);
    while (!part.empty() && (part.back() == '\r' || part.back() == '\n')) part.pop_back();
    if (part.empty()) continue;
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

bool RunAfterDelivery(frame::BatchFrame& frame, const std::vector<std::string>& command,
                      const std::string& received_dir, const records::ListEntry& entry) {
  // command must hold at least the program name, since front() on an empty vector is undefined.
  const std::string& program_name = command.front();
  const std::string what = "AfterDelivery " + program_name + " for " + entry.FileName;
  // The file as it lies on the disk, whatever the case of its name.
  const platform::HostPath dir = platform::ToHostPath(received_dir);
  const platform::HostPath file = platform::ToHostPath(received_dir + entry.FileName);
  if (!dir.ok || !file.ok) {
    frame.Log("\xFE **ERROR** " + what + " not run: " + (dir.ok ? file.error : dir.error));
    return false;
  }
  // A trailing '/' is added unless the path is empty or already ends with one.
  const std::string host_dir = dir.path.empty() || dir.path.back() == '/' ? dir.path : dir.path + "/";
  const std::string program = platform::FindProgram(program_name);
  if (program.empty()) {
    frame.Print("\n\r \xFE Unable to locate " + program_name);
    frame.Log("\xFE **ERROR** " + what + ": program not found");
    return false;
  }
  // The sysop's own arguments come first, then the file path, the directory and the description,
  // in that order.
  std::vector<std::string> args(command.begin() + 1, command.end());
  args.push_back(file.path);
  args.push_back(host_dir);
  args.push_back(OneLineDescription(entry));
  frame.Print("\n\r \xFE Running " + program_name + " for " + entry.FileName);
  const platform::SpawnResult run = frame.RunChild(program, args);
  if (!run.started) {
    frame.Log("\xFE **ERROR** " + what + ": " + frame::SpawnErrorText(run.error));
    return false;
  }
  // A run ended by a signal is reported as such before its exit code is looked at.
  if (run.signal != 0) {
    frame.Log(frame::Format("\xFE **ERROR** %s: ended by signal %d", what.c_str(), run.signal));
    return false;
  }
  if (run.exit_code != 0) {
    frame.Print(frame::Format("\n\r \xFE %s ended with exit code %d", program_name.c_str(), run.exit_code));
    frame.Log(frame::Format("\xFE **ERROR** %s: exit code %d", what.c_str(), run.exit_code));
    return false;
  }
  frame.Log("\xFE " + what + ": done");
  return true;
}

}  // namespace vs::scanner
