/*
 * Reads and writes a list's .CVT file: one line of words, split into CONVERT switches and an
 * optional MEMBER= name. Formatting keeps the switches in order but always puts the member word
 * last. The text is parsed as it is read back.
 */
#include "records/list_switches.h"

#include <sstream>

#include "platform/ascii_text.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/replace_file.h"

namespace vs::records {
namespace {

constexpr std::string_view kMemberPrefix = "MEMBER=";

bool IsMemberWord(std::string_view word) {
  // At least one character must follow the prefix, so a bare "MEMBER=" stays a switch. The prefix
  // test ignores case, and the name keeps its own case.
  return word.size() > kMemberPrefix.size() &&
         platform::UpperAscii(word.substr(0, kMemberPrefix.size())) == kMemberPrefix;
}

}  // namespace

ListSwitches ParseListSwitches(std::string_view text) {
  ListSwitches result;
  std::istringstream words{std::string(text)};
  for (std::string word; words >> word;) {
    if (IsMemberWord(word)) {
      // A later MEMBER= word overrides an earlier one.
      result.member = word.substr(kMemberPrefix.size());
    } else {
      result.switches.push_back(word);
    }
  }
  return result;
}

std::string FormatListSwitches(const ListSwitches& switches) {
  std::string line;
  for (const std::string& word : switches.switches) line += (line.empty() ? "" : " ") + word;
  if (!switches.member.empty()) line += (line.empty() ? "" : " ") + std::string(kMemberPrefix) + switches.member;
  return line;
}

std::string ListSwitchesPath(std::string_view door_dir, std::string_view list_name) {
  return std::string(door_dir) + std::string(list_name) + std::string(kListSwitchesExtension);
}

ListSwitches LoadListSwitches(std::string_view dos_path) {
  platform::File file;
  if (platform::OpenShared(file, dos_path, platform::OpenFlags{}, {}, 0) != platform::kDosOk) return {};
  std::string text;
  char buffer[1024];
  // The read happens before the size test, so once text holds 4096 bytes the next chunk is read
  // and discarded. text can reach 4095 + 1024 = 5119 bytes.
  for (long n; (n = file.Read(buffer, sizeof buffer)) > 0 && text.size() < 4096;)
    text.append(buffer, static_cast<std::size_t>(n));
  return ParseListSwitches(text);
}

bool SaveListSwitches(std::string_view dos_path, const ListSwitches& switches, std::string* error) {
  return platform::ReplaceFileContents(dos_path, FormatListSwitches(switches) + "\r\n", error);
}

}  // namespace vs::records
