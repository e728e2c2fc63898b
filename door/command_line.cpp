/*
 * Turns the argument list into DoorOptions. Each argument is cut to 65 characters and upper-cased.
 * Whole words are matched first (switches, drop-file kinds, line and name choices, character
 * sets), and anything left is read as a letter followed by its value. A later argument overwrites
 * an earlier one, except that unknown keeps the first.
 */
#include "door/command_line.h"

#include <cstdlib>

#include "platform/ascii_text.h"
#include "platform/program_info.h"

namespace vs::door {
namespace {

constexpr std::size_t kArgumentWidth = 65;
constexpr std::size_t kMaxDropDir = 59;
constexpr std::size_t kMaxDoorDir = 80;

std::uint16_t Number16(const std::string& text) {
  // strtol gives 0 when no digit leads, and the 16-bit cast wraps larger values: "70000" becomes
  // 4464.
  return static_cast<std::uint16_t>(std::strtol(text.c_str(), nullptr, 10));
}

// A node number 1-65535 in digits only.
bool SetNode(const std::string& text, int* node) {
  // Allowing five digits at most keeps atoi in range before the bounds check; "0" and "65536" are
  // refused.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const int value = std::atoi(text.c_str());
  if (value < 1 || value > 65535) return false;
  *node = value;
  return true;
}

}  // namespace

DoorOptions ParseCommandLine(const std::vector<std::string>& args) {
  DoorOptions options;
  for (const std::string& raw : args) {
    // cut keeps the caller's case for host-path values; arg is the upper-cased copy that every
    // word is compared with.
    const std::string cut = raw.substr(0, kArgumentWidth);
    const std::string arg = platform::UpperAscii(cut);
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/') || platform::IsHostPathArgument(raw)) continue;
    const std::string word = arg.substr(1);
    if (word == "NOOFF" || word == "NO") {
      options.no_logoff = true;
    } else if (word == "NOPAGE" || word == "NP") {
      options.no_paging = true;
    } else if (word == "NODATE" || word == "ND") {
      options.no_dates = true;
    } else if (word == "LOCAL" || word == "L") {
      options.local = true;
    } else if (word == "DOOR32" || word == "DOORSYS" || word == "DORINFO" || word == "EXITINFO") {
      options.drop_kind = word == "DOOR32"    ? doorkit::kDropDoor32
                          : word == "DOORSYS" ? doorkit::kDropDoorSys
                          : word == "DORINFO" ? doorkit::kDropDorInfo
                                              : doorkit::kDropExitInfo;
    } else if (word == "STDIO" || word == "SOCKET") {
      options.line = word == "STDIO" ? doorkit::LineChoice::kStdio : doorkit::LineChoice::kSocket;
    } else if (word == "ALIAS" || word == "REALNAME") {
      options.has_name_choice = true;
      options.name_choice = word == "ALIAS" ? doorkit::NameChoice::kAlias : doorkit::NameChoice::kRealName;
    } else if (arg.size() < 2) {
      if (options.unknown.empty()) options.unknown = raw;
    } else if (doorkit::Charset charset; doorkit::ParseCharset(word, &charset)) {
      options.charset = charset;
    } else {
      // A host path keeps its case, so that it names the directory as written.
      const std::string value = cut.size() > 2 && cut[2] == '/' ? cut.substr(2) : arg.substr(2);
      // Example: "-D/srv/bbs/door" keeps its case, while "-dc:\door" gives "C:\DOOR".
      switch (arg[1]) {
        case 'S':
          // A value that is too long is dropped whole, leaving any earlier -S in place.
          if (value.size() <= kMaxDropDir) options.drop_dir = value;
          break;
        case 'C':
          options.has_sysop_level = true;
          // -C with no digits still sets has_sysop_level, with level 0.
          options.sysop_level = Number16(value);
          break;
        // The 16-bit value is reinterpreted as signed, so "40000" gives -25536.
        case 'U': options.credit = static_cast<std::int16_t>(Number16(value)); break;
        case 'D':
          if (value.size() <= kMaxDoorDir) options.door_dir = value;
          break;
        case 'N':
          // -N<node>; -NP, -NO and -ND are words of their own above.
          if (!SetNode(value, &options.node) && options.unknown.empty()) options.unknown = raw;
          break;
        default:
          if (options.unknown.empty()) options.unknown = raw;
          break;
      }
    }
  }
  return options;
}

}  // namespace vs::door
