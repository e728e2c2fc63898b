/*
 * Builds the door kit's keyword file from the setup record and writes it over the old one.
 * WriteDoorConfig first reads any existing file. BuildDoorConfig then carries over the lines of
 * door keywords that the record does not hold. The whole text replaces the file in a single call.
 */
#include "setup/door_config.h"

#include "cp437/colours.h"
#include "platform/ascii_text.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/replace_file.h"

namespace vs::setup {

namespace {

// The lines of old_file whose keyword is one of the door's own.
std::string DoorKeywordLines(std::string_view old_file, const std::string& nl) {
  std::string kept;
  std::size_t start = 0;
  while (start < old_file.size()) {
    // A line ends at CR or at LF. A CR LF pair leaves an empty line between the two, whose empty
    // keyword matches nothing and is dropped.
    std::size_t end = old_file.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = old_file.size();
    const std::string_view line = old_file.substr(start, end - start);
    // The keyword is the text before the first space or tab, compared upper-cased, so "charset"
    // matches as well as "Charset". A line with no blank is its own keyword.
    const std::string keyword = platform::UpperAscii(line.substr(0, line.find_first_of(" \t")));
    if (keyword == "CALLERNAME" || keyword == "FILESBBS" || keyword == "CHARSET" || keyword == "BBSTAKESCREDITBACK" ||
        keyword == "AFTERDELIVERY" || keyword == "ANSWERRATES") {
      kept += nl + std::string(line);
    }
    start = end + 1;
  }
  return kept;
}

}  // namespace

std::string BuildDoorConfig(const records::SetupRecord& s, std::string_view old_file) {
  static constexpr const char* kDayKeywords[records::kWeekDays] = {
      "SundayPagingHours  ",   "MondayPagingHours  ", "TuesdayPagingHours  ", "WednesdayPagingHours  ",
      "ThursdayPagingHours  ", "FridayPagingHours  ", "SaturdayPagingHours  "};
  const std::string nl = "\r\n";
  std::string out;
  if (!s.SystemName.empty()) out += "SystemName  " + s.SystemName;
  if (!s.SysopName.empty()) out += nl + "SysopName  " + s.SysopName;
  if (!s.DoorDir.empty()) out += nl + "DoorDir " + s.DoorDir;
  // An empty swap directory writes SwappingDisable instead of a SwappingDir line.
  out += s.SwapDir.empty() ? nl + "SwappingDisable  " : nl + "SwappingDir " + s.SwapDir;
  for (int day = 0; day < records::kWeekDays; ++day)
    out += nl + kDayKeywords[day] + " " + s.PagingStart[day] + " " + s.PagingEnd[day];
  out += nl + "PageDuration " + std::to_string(s.PageDuration) + " ";
  if (s.MaxDoorTime > 0) out += nl + "MaximumDoorTime " + std::to_string(s.MaxDoorTime);
  if (!s.LockedBps.empty()) out += nl + "LockedBPS  " + s.LockedBps;
  if (s.OptionFlags & records::kNoFossil) out += nl + "NoFossil";
  // A zero or negative timeout writes 300 in place of the record's value.
  out += nl + "InactivityTimeout " + (s.InactivityTimeout > 0 ? std::to_string(s.InactivityTimeout) : "300");
  auto colours = [](int fg, int bg) {
    return std::string(cp437::ColourName(fg)) + " on " + std::string(cp437::ColourName(bg));
  };
  out += nl + "ChatUserColour  " + colours(s.ChatUserFg, s.ChatUserBg);
  out += nl + "ChatSysopColour  " + colours(s.ChatSysopFg, s.ChatSysopBg);
  // The last line ends too, so that a line appended by hand stands alone.
  return out + DoorKeywordLines(old_file, nl) + nl;
}

bool WriteDoorConfig(std::string_view start_dir, const records::SetupRecord& setup, std::string* error) {
  const std::string path = platform::WithTrailingBackslash(start_dir) + std::string(kDoorConfigName);
  std::string old_file;
  platform::File file;
  if (file.OpenDos(path, platform::FlagsForMode("rb")) == 0) {
    char buffer[4096];
    // Reading stops at end of file or once at least 1 << 20 bytes have been gathered. A file that
    // cannot be opened leaves old_file empty, so no lines are carried over.
    for (long n; old_file.size() < (1 << 20) && (n = file.Read(buffer, sizeof buffer)) > 0;)
      old_file.append(buffer, static_cast<std::size_t>(n));
  }
  return platform::ReplaceFileContents(path, BuildDoorConfig(setup, old_file), error);
}

}  // namespace vs::setup
