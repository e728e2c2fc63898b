#pragma once
// ListName.CVT beside a list database: how that system's master list is
// converted when it arrives. One text line of words: CONVERT's switches
// ("/C34 /L3") and "MEMBER=NAME", the listing's name inside an archived
// master list (without it the largest text member is taken).
#include <string>
#include <string_view>
#include <vector>

namespace vs::records {

inline constexpr std::string_view kListSwitchesExtension = ".CVT";

struct ListSwitches {
  std::vector<std::string> switches;
  std::string member;

  friend bool operator==(const ListSwitches&, const ListSwitches&) = default;
};

ListSwitches ParseListSwitches(std::string_view text);
// The one line, without a line end.
std::string FormatListSwitches(const ListSwitches& switches);

// door_dir ends in a backslash.
std::string ListSwitchesPath(std::string_view door_dir, std::string_view list_name);

// A missing file holds no switches.
ListSwitches LoadListSwitches(std::string_view dos_path);
// Replaces the file whole (CR LF line). error says why it failed.
bool SaveListSwitches(std::string_view dos_path, const ListSwitches& switches, std::string* error);

}  // namespace vs::records
