#pragma once
// Telling a caller something by message, as vsdscan (arrived files) and
// vsdmaint PACK (expired requests) both do: the notice text goes into a file
// that the poster, run as a child program, posts to the caller in the message
// base the setup record names.
#include <string>
#include <string_view>

#include "frame/frame.h"
#include "platform/child_process.h"
#include "records/setup_record.h"

namespace vs::notice {

inline constexpr const char* kNoticeFile = "VOSTRAND.TMP";

// "/TJohn_Smith": the recipient switch of the poster.
std::string RecipientSwitch(std::string_view user_name);
// "/AJ...", "/AS...", "/AE0001...", "/AH001...": by MessageBaseType.
std::string AreaSwitch(const records::SetupRecord& setup);

// Characters of message text that the base named by MessageBaseType holds,
// as the poster's formats keep them (a longer notice is cut there).
std::size_t MessageTextRoom(const records::SetupRecord& setup);

struct PosterRun {
  bool written = false;       // the notice file was written whole
  platform::SpawnResult run;  // the poster's run; not started when !written
  std::string recipient;      // the switches it was given, for the log
  std::string area;
  std::size_t text_size = 0;  // characters of the notice as the base stores it
  std::size_t room = 0;       // MessageTextRoom
  // The poster ran and said every text file was posted (exit code 0).
  bool posted() const { return run.started && run.signal == 0 && run.exit_code == 0; }
  bool cut() const { return text_size > room; }
};

// The poster's exit status as the log tells it ("exit code 4: the message
// base could not be opened").
std::string PosterFailureText(const platform::SpawnResult& run);

// Writes the notice (CP437 text) to kNoticeFile in the current directory,
// runs the poster (host path) on it for user_name, and removes the file,
// also the copy that a failed poster keeps: the caller of this keeps the
// notice itself.
PosterRun PostToCaller(frame::BatchFrame& frame, const std::string& poster, const std::string& text,
                       std::string_view user_name);

}  // namespace vs::notice
