#pragma once
// The door's log, one file per node, appended in the log form (UTF-8 with LF
// unless VOSTRAND_LOG_FORM=dos asks for CP437 with CR LF); the lines:
//   "\n----------  Sat 12 Dec 126, <program name>\n" when opened, then
//   "> 14:05:09  <line>" or ">  9:05:09  <line>" (one-digit hour).
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "cp437/log_text.h"
#include "platform/file.h"

namespace vs::doorkit {

std::string LogHeader(const std::tm& when, std::string_view program_name);
std::string LogLine(const std::tm& when, std::string_view text);

class KitLogFile {
 public:
  // Opens (creating) the file for appending and writes the header. Lines
  // logged before that are written after the header.
  bool Open(std::string_view dos_path, std::string_view program_name, const std::tm& when);
  // False when the line did not reach the file (not open, or the write
  // failed).
  bool Write(std::string_view text, const std::tm& when);
  void Close();
  bool is_open() const { return file_.is_open(); }

 private:
  platform::File file_;
  std::vector<std::string> pending_;
  cp437::LogForm form_ = cp437::LogFormFromEnvironment();
};

}  // namespace vs::doorkit
