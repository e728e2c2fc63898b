#include "setup/door_config.h"

#include "console/colours.h"
#include "platform/dos_path.h"
#include "platform/replace_file.h"

namespace vs::setup {

std::string BuildDoorConfig(const records::SetupRecord& s) {
  static constexpr const char* kDayKeywords[records::kWeekDays] = {
      "SundayPagingHours  ",   "MondayPagingHours  ", "TuesdayPagingHours  ", "WednesdayPagingHours  ",
      "ThursdayPagingHours  ", "FridayPagingHours  ", "SaturdayPagingHours  "};
  const std::string nl = "\r\n";
  std::string out;
  if (!s.SystemName.empty()) out += "SystemName  " + s.SystemName;
  if (!s.SysopName.empty()) out += nl + "SysopName  " + s.SysopName;
  if (!s.DoorDir.empty()) out += nl + "DoorDir " + s.DoorDir;
  out += s.SwapDir.empty() ? nl + "SwappingDisable  " : nl + "SwappingDir " + s.SwapDir;
  for (int day = 0; day < records::kWeekDays; ++day)
    out += nl + kDayKeywords[day] + " " + s.PagingStart[day] + " " + s.PagingEnd[day];
  out += nl + "PageDuration " + std::to_string(s.PageDuration) + " ";
  if (s.MaxDoorTime > 0) out += nl + "MaximumDoorTime " + std::to_string(s.MaxDoorTime);
  if (!s.LockedBps.empty()) out += nl + "LockedBPS  " + s.LockedBps;
  if (s.OptionFlags & records::kNoFossil) out += nl + "NoFossil";
  out += nl + "InactivityTimeout " + (s.InactivityTimeout > 0 ? std::to_string(s.InactivityTimeout) : "300");
  auto colours = [](int fg, int bg) {
    return std::string(console::ColourName(fg)) + " on " + std::string(console::ColourName(bg));
  };
  out += nl + "ChatUserColour  " + colours(s.ChatUserFg, s.ChatUserBg);
  out += nl + "ChatSysopColour  " + colours(s.ChatSysopFg, s.ChatSysopBg);
  return out;
}

bool WriteDoorConfig(std::string_view start_dir, const records::SetupRecord& setup, std::string* error) {
  const std::string path = platform::WithTrailingBackslash(start_dir) + std::string(kDoorConfigName);
  return platform::ReplaceFileContents(path, BuildDoorConfig(setup), error);
}

}  // namespace vs::setup
