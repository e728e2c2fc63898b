#include "doorkit/drop_file.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "doorkit/read_file.h"
#include "platform/bytes.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/find_files.h"

namespace vs::doorkit {
namespace {

constexpr std::size_t kNameMax = 35;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

DropResult Fail(std::string_view file_name, const std::string& what) {
  DropResult result;
  result.error = "Drop file " + std::string(file_name) + ": " + what;
  return result;
}

// The lines of a text drop file, with the errors a reader reports.
class Lines {
 public:
  Lines(std::string_view bytes, std::string_view file_name) : lines_(SplitLines(bytes)), file_name_(file_name) {}

  bool Require(std::size_t count, DropResult* failure) const {
    if (lines_.size() >= count) return true;
    *failure = Fail(file_name_, "has " + std::to_string(lines_.size()) + " lines, " + std::to_string(count) +
                                    " are needed");
    return false;
  }

  std::string_view Text(std::size_t line) const { return Trim(lines_[line - 1]); }

  // A whole-line number within [low, high].
  bool Number(std::size_t line, const char* what, long low, long high, long* value, DropResult* failure) const {
    const std::string_view text = Text(line);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty() && *value >= low && *value <= high) {
      return true;
    }
    *failure = Fail(file_name_, "line " + std::to_string(line) + " (" + what + ") is \"" + std::string(text) +
                                    "\", not a number from " + std::to_string(low) + " to " + std::to_string(high));
    return false;
  }

  // The number a line begins with ("2400 BAUD,N,8,1"); 0 when none.
  long LeadingNumber(std::size_t line) const {
    const std::string_view text = Text(line);
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && value > 0 ? value : 0;
  }

 private:
  std::vector<std::string> lines_;
  std::string_view file_name_;
};

bool SetName(std::string_view name, std::string_view file_name, DropData* data, DropResult* failure) {
  name = Trim(name);
  if (name.empty()) {
    *failure = Fail(file_name, "holds no caller name");
    return false;
  }
  // Control bytes would reach the caller's screen, the log and the record
  // files as part of the name.
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      *failure = Fail(file_name, "has a damaged name field");
      return false;
    }
  }
  data->name = std::string(name.substr(0, kNameMax));
  return true;
}

DropResult Done(DropData data) {
  DropResult result;
  result.ok = true;
  result.data = std::move(data);
  return result;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

DropResult ParseDoor32Sys(std::string_view bytes, std::string_view file_name) {
  const Lines lines(bytes, file_name);
  DropResult failure;
  DropData data;
  data.kind = kDropDoor32;
  long comm_type = 0, handle = 0, security = 0, time_left = 0, emulation = 0, node = 0;
  if (!lines.Require(11, &failure) || !lines.Number(1, "comm type", 0, 255, &comm_type, &failure) ||
      !lines.Number(2, "comm handle", -1, 0x7FFFFFFF, &handle, &failure) ||
      !lines.Number(8, "security level", 0, 65535, &security, &failure) ||
      !lines.Number(9, "time left", 0, 0x7FFFFFFF, &time_left, &failure) ||
      !lines.Number(10, "emulation", 0, 4, &emulation, &failure) ||
      !lines.Number(11, "node", 0, 65535, &node, &failure)) {
    return failure;
  }
  // The real name, or the alias when a BBS leaves the real name out.
  if (!SetName(lines.Text(6).empty() ? lines.Text(7) : lines.Text(6), file_name, &data, &failure)) return failure;
  data.comm_type = static_cast<int>(comm_type);
  data.comm_handle = static_cast<int>(handle);
  data.baud = lines.LeadingNumber(3);
  data.security = static_cast<std::uint16_t>(security);
  // Some BBSes write seconds here; no call has more than a day of minutes.
  data.minutes_left = static_cast<int>(time_left > 1440 ? time_left / 60 : time_left);
  static constexpr Terminal kEmulation[5] = {Terminal::kAscii, Terminal::kAnsi, Terminal::kAvatar, Terminal::kRip,
                                             Terminal::kAnsi};
  data.terminal = kEmulation[emulation];
  data.node = static_cast<int>(node);
  return Done(std::move(data));
}

DropResult ParseDoorSys(std::string_view bytes, std::string_view file_name) {
  const Lines lines(bytes, file_name);
  DropResult failure;
  DropData data;
  data.kind = kDropDoorSys;
  long node = 0, security = 0, minutes = 0;
  if (!lines.Require(20, &failure) || !lines.Number(4, "node", 0, 65535, &node, &failure) ||
      !lines.Number(15, "security level", 0, 65535, &security, &failure) ||
      !lines.Number(19, "minutes left", 0, 0x7FFFFFFF, &minutes, &failure) ||
      !SetName(lines.Text(10), file_name, &data, &failure)) {
    return failure;
  }
  const std::string_view graphics = lines.Text(20);
  if (SameName(graphics, "GR")) {
    data.terminal = Terminal::kAnsi;
  } else if (SameName(graphics, "RIP")) {
    data.terminal = Terminal::kRip;
  } else if (!SameName(graphics, "NG") && !SameName(graphics, "7E")) {
    return Fail(file_name, "line 20 (graphics) is \"" + std::string(graphics) + "\", not GR, NG or 7E");
  }
  data.node = static_cast<int>(node);
  data.security = static_cast<std::uint16_t>(security);
  data.minutes_left = static_cast<int>(minutes);
  data.baud = lines.LeadingNumber(2);
  return Done(std::move(data));
}

DropResult ParseDorInfo(std::string_view bytes, std::string_view file_name, int node) {
  const Lines lines(bytes, file_name);
  DropResult failure;
  DropData data;
  data.kind = kDropDorInfo;
  long graphics = 0, security = 0, minutes = 0;
  if (!lines.Require(12, &failure) || !lines.Number(10, "graphics", 0, 255, &graphics, &failure) ||
      !lines.Number(11, "security level", 0, 65535, &security, &failure) ||
      !lines.Number(12, "minutes left", 0, 0x7FFFFFFF, &minutes, &failure)) {
    return failure;
  }
  std::string name(lines.Text(7));
  if (!lines.Text(8).empty()) name += " " + std::string(lines.Text(8));
  if (!SetName(name, file_name, &data, &failure)) return failure;
  data.bbs_name = std::string(lines.Text(1));
  data.baud = lines.LeadingNumber(5);
  data.terminal = graphics != 0 ? Terminal::kAnsi : Terminal::kAscii;
  data.security = static_cast<std::uint16_t>(security);
  data.minutes_left = static_cast<int>(minutes);
  data.node = node;
  return Done(std::move(data));
}

DropResult ParseExitInfo(std::string_view bytes, std::string_view file_name) {
  if (bytes.size() < kExitInfoClassic.min_size) {
    return Fail(file_name, "is " + std::to_string(bytes.size()) + " bytes long, too short for either layout (" +
                               std::to_string(kExitInfoClassic.min_size) + " or " +
                               std::to_string(kExitInfoRa2Size) + " bytes)");
  }
  const bool ra2 = bytes.size() >= kExitInfoRa2Size;
  const ExitInfoLayout& layout = ra2 ? kExitInfoRa2 : kExitInfoClassic;
  const auto* p = reinterpret_cast<const platform::Byte*>(bytes.data());
  DropData data;
  data.kind = ra2 ? kDropExitInfoRa2 : kDropExitInfo;
  if (p[kExitInfoName] > kNameMax) return Fail(file_name, "has a damaged name field");
  DropResult failure;
  if (!SetName(platform::GetPascal(p + kExitInfoName, kNameMax), file_name, &data, &failure)) return failure;
  data.baud = platform::GetU16(p + kExitInfoBaud);
  data.terminal = (p[layout.attribute] & 0x08) != 0 ? Terminal::kAnsi : Terminal::kAscii;
  for (std::size_t i = 0; i < 4; ++i) data.flags[i] = p[layout.flags + i];
  data.credit = layout.credit_width == 2 ? platform::GetU16(p + layout.credit) : platform::GetU32(p + layout.credit);
  data.has_credit = true;
  data.security = platform::GetU16(p + layout.security);
  const int minutes = platform::GetI16(p + layout.minutes_left);
  data.minutes_left = minutes < 0 ? 0 : minutes;
  return Done(std::move(data));
}

DropResult ReadDropFile(std::string_view dir) {
  const std::string prefix = dir.empty() ? std::string() : platform::WithTrailingBackslash(dir);
  const auto find = [&](const char* pattern) { return platform::FindFiles(prefix + pattern); };
  const auto read = [](const platform::FoundFile& found, std::string* bytes) {
    return ReadWholeFile(found.host_path, bytes);
  };
  std::string bytes;
  DropResult result;
  platform::FindResult found;
  static constexpr const char* kKinds[] = {"EXITINFO.BBS", "DOOR32.SYS", "DOOR.SYS"};
  for (const char* name : kKinds) {
    found = find(name);
    if (!found.ok) {
      result.error = "Drop file directory " + std::string(dir) + " cannot be read: " + found.error;
      return result;
    }
    if (found.files.empty()) continue;
    const platform::FoundFile& file = found.files.front();
    if (const int rc = read(file, &bytes); rc != platform::kDosOk) {
      result.error = "Drop file " + file.name + " cannot be read (DOS error " + std::to_string(rc) + ")";
      return result;
    }
    if (SameName(name, "EXITINFO.BBS")) result = ParseExitInfo(bytes, file.name);
    if (SameName(name, "DOOR32.SYS")) result = ParseDoor32Sys(bytes, file.name);
    if (SameName(name, "DOOR.SYS")) result = ParseDoorSys(bytes, file.name);
    result.data.file_path = file.host_path;
    return result;
  }
  // DORINFO1.DEF first, else the DORINFOn.DEF of this node (n: 1-9, then A-Z
  // for nodes 10-35).
  found = find("DORINFO?.DEF");
  const platform::FoundFile* pick = nullptr;
  int node = 0;
  for (const platform::FoundFile& file : found.files) {
    const int c = std::toupper(static_cast<unsigned char>(file.name[7]));
    const int n = std::isdigit(c) ? c - '0' : (c >= 'A' && c <= 'Z' ? c - 'A' + 10 : -1);
    if (n < 0) continue;
    if (pick == nullptr || n == 1) {
      pick = &file;
      node = n;
    }
  }
  if (pick == nullptr) {
    result.error = "No drop file (EXITINFO.BBS, DOOR32.SYS, DOOR.SYS or DORINFO1.DEF) found in " +
                   (dir.empty() ? std::string("the current directory") : std::string(dir));
    return result;
  }
  if (const int rc = read(*pick, &bytes); rc != platform::kDosOk) {
    result.error = "Drop file " + pick->name + " cannot be read (DOS error " + std::to_string(rc) + ")";
    return result;
  }
  result = ParseDorInfo(bytes, pick->name, node);
  result.data.file_path = pick->host_path;
  return result;
}

std::string WriteBackCredit(const DropData& data, std::uint32_t credit) {
  if (data.kind != kDropExitInfo && data.kind != kDropExitInfoRa2) return {};
  const ExitInfoLayout& layout = data.kind == kDropExitInfoRa2 ? kExitInfoRa2 : kExitInfoClassic;
  platform::File file;
  platform::OpenFlags flags;
  flags.access = platform::Access::kReadWrite;
  if (file.Open(data.file_path, flags) != platform::kDosOk) return "Unable to open " + data.file_path;
  if (file.Size() < static_cast<std::int64_t>(layout.min_size)) return data.file_path + " was cut short";
  platform::Byte field[4];
  if (layout.credit_width == 2) {
    platform::PutU16(field, static_cast<std::uint16_t>(credit > 0xFFFF ? 0xFFFF : credit));
  } else {
    platform::PutU32(field, credit);
  }
  if (!file.Seek(static_cast<std::int64_t>(layout.credit)) ||
      !file.Write(field, static_cast<std::size_t>(layout.credit_width)) || file.Close() != platform::kDosOk) {
    return "Unable to write the credit into " + data.file_path;
  }
  return {};
}

}  // namespace vs::doorkit
