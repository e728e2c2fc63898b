#include "notice/caller_notice.h"

#include <unistd.h>

#include "platform/file.h"

namespace vs::notice {

std::string RecipientSwitch(std::string_view user_name) {
  std::string name(user_name);
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return "/T" + name;
}

std::string AreaSwitch(const records::SetupRecord& setup) {
  if (setup.MessageBaseType & records::kBaseJam) return "/AJ" + setup.JamBaseName;
  if (setup.MessageBaseType & records::kBaseSquish) return "/AS" + setup.JamBaseName;
  if (setup.MessageBaseType & records::kBaseEzycom) {
    return frame::Format("/AE%04d%s", setup.MessageArea, setup.HudsonPath.c_str());
  }
  return frame::Format("/AH%03d%s", setup.MessageArea, setup.HudsonPath.c_str());
}

PosterRun PostToCaller(frame::BatchFrame& frame, const std::string& poster, const std::string& text,
                       std::string_view user_name) {
  PosterRun result;
  {
    platform::File notice;
    result.written = notice.OpenDos(kNoticeFile, platform::FlagsForMode("w")) == 0 &&
                     notice.Write(frame::DosText(text)) && notice.Close() == 0;
  }
  result.recipient = RecipientSwitch(user_name);
  result.area = AreaSwitch(frame.setup);
  if (result.written) result.run = frame.run_program(poster, {kNoticeFile, result.recipient, result.area});
  unlink(kNoticeFile);
  return result;
}

}  // namespace vs::notice
