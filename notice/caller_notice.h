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

struct PosterRun {
  bool written = false;        // the notice file was written whole
  platform::SpawnResult run;   // the poster's run; not started when !written
  std::string recipient;       // the switches it was given, for the log
  std::string area;
};

// Writes the notice (CP437 text) to kNoticeFile in the current directory,
// runs the poster (host path) on it for user_name, and removes the file.
PosterRun PostToCaller(frame::BatchFrame& frame, const std::string& poster, const std::string& text,
                       std::string_view user_name);

}  // namespace vs::notice
