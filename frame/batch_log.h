#pragma once
// The batch programs' log: one text file opened for appending for the whole
// run. Each entry is LogStamp followed by its text, so every entry stands on
// its own line and the file ends without a final line end. Written in the
// log form (UTF-8 with LF, or DOS text where LF becomes CR LF) and
// unbuffered, so a crash loses no entry.
#include <string>
#include <string_view>

#include "cp437/log_text.h"
#include "platform/file.h"

namespace vs::frame {

class BatchLog {
 public:
  // Opens (creating) the file for appending. Result: 0 or a DosError.
  int Open(std::string_view dos_name);
  bool is_open() const { return file_.is_open(); }
  const std::string& path() const { return file_.path(); }

  // "\n > HH:MM:SS  " by the local clock.
  void Stamp();
  // Text as it stands, in the log form.
  void Write(std::string_view cp437_text);
  // Stamp, then the text.
  void Entry(std::string_view cp437_text);

  void Close() { file_.Close(); }

 private:
  platform::File file_;
  cp437::LogForm form_ = cp437::LogFormFromEnvironment();
};

// Text as DOS text mode writes it: every LF preceded by CR.
std::string DosText(std::string_view text);

// The log file name of a batch program: LogFileName with every "%" replaced
// by "001" (the batch programs count as node 1), or "VSD001.LOG" in the
// current directory when LogFileName is empty.
std::string BatchLogFileName(std::string_view log_file_name);

}  // namespace vs::frame
