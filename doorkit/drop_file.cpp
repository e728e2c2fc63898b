/*
 * Finds the drop file that describes the call, parses it, and writes the caller's credit back into
 * it. ReadDropFile takes either one named file or the files that a directory search matches in
 * order of preference. It keeps the first file written within half a second of the newest and
 * hands it to one of four parsers by name. Text formats go through Lines, which checks line counts
 * and number ranges and turns failures into error results. Every parser passes its names through
 * SetNames, and only Done marks a result ok. EXITINFO parsing records where the credit field lies,
 * which is the one thing WriteBackCredit relies on.
 */
#include "doorkit/drop_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "doorkit/read_file.h"
#include "platform/ascii_text.h"
#include "platform/bytes.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/find_files.h"

namespace vs::doorkit {
namespace {

// Names are cut to this length, and it is also the largest Pascal length byte accepted in
// EXITINFO.
constexpr std::size_t kNameMax = 35;
constexpr std::size_t kSynchronetHandleWidth = 8;

// Every error message starts with the file's name; the result is never marked ok.
DropResult Fail(std::string_view file_name, const std::string& what) {
  DropResult result;
  result.error = "Drop file " + std::string(file_name) + ": " + what;
  return result;
}

// The lines of a text drop file, with the errors a reader reports.
class Lines {
 public:
  Lines(std::string_view bytes, std::string_view file_name) : lines_(SplitLines(bytes)), file_name_(file_name) {}

  // For example, a 15-line DOOR.SYS checked with Require(20) gives "has 15 lines, 20 are needed".
  bool Require(std::size_t count, DropResult* failure) const {
    if (lines_.size() >= count) return true;
    *failure =
        Fail(file_name_, "has " + std::to_string(lines_.size()) + " lines, " + std::to_string(count) + " are needed");
    return false;
  }

  // Lines are numbered from 1, as the formats document them; the caller must have checked with
  // Require that the line exists.
  std::string_view Text(std::size_t line) const { return platform::Trim(lines_[line - 1]); }
  std::size_t Count() const { return lines_.size(); }

  // A whole-line number within [low, high].
  bool Number(std::size_t line, const char* what, long low, long high, long* value, DropResult* failure) const {
    // The trimmed line must be all number: "12x" and empty lines fail. A leading minus is parsed,
    // so the "-1" comm handle passes its range.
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
    // "2400 BAUD,N,8,1" gives 2400. Text with no digits, zero, negatives and overflowing numbers
    // all give 0.
    const std::string_view text = Text(line);
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && value > 0 ? value : 0;
  }

 private:
  std::vector<std::string> lines_;
  std::string_view file_name_;
};

// A name field: empty is allowed here (the caller decides whether the other
// name stands in); control bytes are not.
bool CheckName(std::string_view name, std::string_view file_name, std::string* out, DropResult* failure) {
  // Bytes above 0x7F pass, so CP437 letters stay in names; the cut to kNameMax comes after the
  // check.
  name = platform::Trim(name);
  // Control bytes would reach the caller's screen, the log and the record
  // files as part of the name.
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      *failure = Fail(file_name, "has a damaged name field");
      return false;
    }
  }
  *out = std::string(name.substr(0, kNameMax));
  return true;
}

// Both names are checked first, and at least one must remain non-empty. The alias is preferred
// here; ReadDropFile applies the search's own choice after parsing.
bool SetNames(std::string_view real_name, std::string_view alias, std::string_view file_name, DropData* data,
              DropResult* failure) {
  if (!CheckName(real_name, file_name, &data->real_name, failure) ||
      !CheckName(alias, file_name, &data->alias, failure)) {
    return false;
  }
  if (data->real_name.empty() && data->alias.empty()) {
    *failure = Fail(file_name, "holds no caller name");
    return false;
  }
  ChooseCallerName(*data, NameChoice::kAlias);
  return true;
}

// The only place a result is marked ok.
DropResult Done(DropData data) {
  DropResult result;
  result.ok = true;
  result.data = std::move(data);
  return result;
}

// DORINFOn.DEF: n is 1-9, then A-Z for nodes 10-35; 0 when the name has none.
char DorInfoLetter(int node) { return static_cast<char>(node <= 9 ? '0' + node : 'A' + node - 10); }

// Index 7 is the character after "DORINFO". For example, "DORINFOB.DEF" gives 11, while
// "DORINFO0.DEF" and names shorter than eight characters give 0.
int DorInfoNode(std::string_view file_name) {
  if (file_name.size() < 8) return 0;
  const char c = platform::UpperAsciiChar(file_name[7]);
  if (c >= '1' && c <= '9') return c - '0';
  return c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 0;
}

// Drop files this close in age were written for the same call: a BBS
// writes one call's files within milliseconds, and the next caller on the
// node comes seconds later at the least.
constexpr long long kSameCallNs = 500'000'000;

// The modification time in nanoseconds; 0 when it cannot be read.
long long ModifiedNs(const std::string& host_path) {
  // A file whose time cannot be read counts as the oldest.
  struct stat info {};
  if (stat(host_path.c_str(), &info) != 0) return 0;
  return static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

}  // namespace

bool SoftwareIs(std::string_view bbs_software, std::string_view bbs) {
  // A case-insensitive prefix that must end at a non-alphanumeric: "WWIV 5.0" and "wwiv" match
  // "WWIV", but "WWIVX" does not.
  return bbs_software.size() >= bbs.size() && platform::EqualsIgnoreCase(bbs_software.substr(0, bbs.size()), bbs) &&
         (bbs_software.size() == bbs.size() || !platform::IsAsciiLetterOrDigit(bbs_software[bbs.size()]));
}

DropResult ParseDoor32Sys(std::string_view bytes, std::string_view file_name) {
  const Lines lines(bytes, file_name);
  DropResult failure;
  DropData data;
  data.kind = kDropDoor32;
  long comm_type = 0, handle = 0, security = 0, time_left = 0, emulation = 0, node = 0;
  // The checks run in order, and the first failure is the one returned.
  if (!lines.Require(11, &failure) || !lines.Number(1, "comm type", 0, 255, &comm_type, &failure) ||
      !lines.Number(2, "comm handle", -1, 0x7FFFFFFF, &handle, &failure) ||
      !lines.Number(8, "security level", 0, 65535, &security, &failure) ||
      !lines.Number(9, "time left", 0, 0x7FFFFFFF, &time_left, &failure) ||
      !lines.Number(10, "emulation", 0, 4, &emulation, &failure) ||
      !lines.Number(11, "node", 0, 65535, &node, &failure)) {
    return failure;
  }
  if (!SetNames(lines.Text(6), lines.Text(7), file_name, &data, &failure)) return failure;
  data.bbs_software = std::string(lines.Text(4));
  data.comm_type = static_cast<int>(comm_type);
  data.comm_handle = static_cast<int>(handle);
  data.baud = lines.LeadingNumber(3);
  data.security = static_cast<std::uint16_t>(security);
  // WWIV writes seconds here (its own comment says minutes); some other
  // BBSes do too, and no call has more than a day of minutes.
  const bool in_seconds = SoftwareIs(data.bbs_software, "WWIV") || time_left > 1440;
  data.minutes_left = static_cast<int>(in_seconds ? time_left / 60 : time_left);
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
      // The 52-line form adds the alias on line 36.
      !SetNames(lines.Text(10), lines.Count() >= 36 ? lines.Text(36) : std::string_view(), file_name, &data,
                &failure)) {
    return failure;
  }
  // Synchronet puts its callers' chat handle on line 36, cut to 8
  // characters, and the name they are known by (their alias) on line 10:
  // line 36 is then the start of line 10, and line 10 is the alias, as
  // Synchronet's other drop files give it.
  if (data.alias.size() == kSynchronetHandleWidth && data.real_name.size() > data.alias.size() &&
      data.real_name.compare(0, data.alias.size(), data.alias) == 0) {
    data.alias = data.real_name;
    ChooseCallerName(data, NameChoice::kAlias);
  }
  // NG and 7E leave the terminal at its default; any other word fails the whole file.
  const std::string_view graphics = lines.Text(20);
  if (platform::EqualsIgnoreCase(graphics, "GR")) {
    data.terminal = Terminal::kAnsi;
  } else if (platform::EqualsIgnoreCase(graphics, "RIP")) {
    data.terminal = Terminal::kRip;
  } else if (!platform::EqualsIgnoreCase(graphics, "NG") && !platform::EqualsIgnoreCase(graphics, "7E")) {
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
  // First and last names are joined with one space, and no space is added when the last name is
  // empty; DORINFO carries no alias.
  std::string name(lines.Text(7));
  if (!lines.Text(8).empty()) name += " " + std::string(lines.Text(8));
  if (!SetNames(name, {}, file_name, &data, &failure)) return failure;
  data.bbs_name = std::string(lines.Text(1));
  data.baud = lines.LeadingNumber(5);
  // Any non-zero graphics value means ANSI.
  data.terminal = graphics != 0 ? Terminal::kAnsi : Terminal::kAscii;
  data.security = static_cast<std::uint16_t>(security);
  data.minutes_left = static_cast<int>(minutes);
  data.node = node;
  return Done(std::move(data));
}

DropResult ParseExitInfo(std::string_view bytes, std::string_view file_name) {
  // Anything shorter than the classic layout's minimum size is rejected.
  if (bytes.size() < kExitInfoClassic.min_size) {
    return Fail(file_name, "is " + std::to_string(bytes.size()) + " bytes long, too short for either layout (" +
                               std::to_string(kExitInfoClassic.min_size) + " or " + std::to_string(kExitInfoRa2Size) +
                               " bytes)");
  }
  // Size alone picks the layout: a file of at least the RA2 size is read as RA2.
  const bool ra2 = bytes.size() >= kExitInfoRa2Size;
  const ExitInfoLayout& layout = ra2 ? kExitInfoRa2 : kExitInfoClassic;
  const auto* p = reinterpret_cast<const platform::Byte*>(bytes.data());
  DropData data;
  data.kind = ra2 ? kDropExitInfoRa2 : kDropExitInfo;
  // The first byte of a Pascal string is its length; more than kNameMax means the record is
  // damaged.
  if (p[kExitInfoName] > kNameMax) return Fail(file_name, "has a damaged name field");
  DropResult failure;
  if (ra2 && p[kExitInfoRa2Handle] > kNameMax) return Fail(file_name, "has a damaged alias field");
  const std::string alias = ra2 ? platform::GetPascal(p + kExitInfoRa2Handle, kNameMax) : std::string();
  if (!SetNames(platform::GetPascal(p + kExitInfoName, kNameMax), alias, file_name, &data, &failure)) return failure;
  data.baud = platform::GetU16(p + kExitInfoBaud);
  // Bit 0x08 of the attribute byte selects ANSI.
  data.terminal = (p[layout.attribute] & 0x08) != 0 ? Terminal::kAnsi : Terminal::kAscii;
  for (std::size_t i = 0; i < 4; ++i) data.flags[i] = p[layout.flags + i];
  data.credit_offset = layout.credit;
  data.credit_width = layout.credit_width;
  // A classic file whose 16-bit credit reads zero, and which is long enough, takes a 32-bit credit
  // at kExitInfoLongCredit instead. The offset and width are kept so that WriteBackCredit writes
  // to the same field.
  if (!ra2 && platform::GetU16(p + layout.credit) == 0 && bytes.size() >= kExitInfoLongCredit + 4) {
    data.credit_offset = kExitInfoLongCredit;
    data.credit_width = 4;
  }
  data.credit =
      data.credit_width == 2 ? platform::GetU16(p + data.credit_offset) : platform::GetU32(p + data.credit_offset);
  // Only EXITINFO sets has_credit, so WriteBackCredit does nothing for the other formats.
  data.has_credit = true;
  data.security = platform::GetU16(p + layout.security);
  // Minutes are a signed 16-bit field, and negative values become 0.
  const int minutes = platform::GetI16(p + layout.minutes_left);
  data.minutes_left = minutes < 0 ? 0 : minutes;
  return Done(std::move(data));
}

int DropKindOfName(std::string_view file_name) {
  if (platform::EqualsIgnoreCase(file_name, "EXITINFO.BBS")) return kDropExitInfo;
  if (platform::EqualsIgnoreCase(file_name, "DOOR32.SYS")) return kDropDoor32;
  if (platform::EqualsIgnoreCase(file_name, "DOOR.SYS")) return kDropDoorSys;
  // Names that match the pattern without a node character, such as "DORINFO0.DEF", are not drop
  // files.
  if (platform::DosPatternMatches("DORINFO?.DEF", file_name) && DorInfoNode(file_name) > 0) return kDropDorInfo;
  return kDropNone;
}

void ChooseCallerName(DropData& data, NameChoice choice) {
  // With kAlias, the alias is used unless it is empty. With the other choice, the real name is
  // used unless it is empty, in which case the alias stands in.
  const bool alias = choice == NameChoice::kAlias ? !data.alias.empty() : data.real_name.empty();
  data.name = alias ? data.alias : data.real_name;
}

DropResult ReadDropFile(const DropSearch& search) {
  const std::string& location = search.location;
  DropResult result;
  std::vector<platform::FoundFile> candidates;
  const platform::HostPath named = platform::ToHostPath(location);
  struct stat info {};
  // A location naming an existing regular file makes it the only candidate, and it must have a
  // known name. Otherwise the location is searched as a directory, the current one when empty.
  if (!location.empty() && named.ok && stat(named.path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    platform::FoundFile file;
    file.name = std::string(platform::DosNamePart(location));
    file.host_path = named.path;
    if (DropKindOfName(file.name) == kDropNone) {
      result.error = "Drop file " + location + " is not EXITINFO.BBS, DOOR32.SYS, DOOR.SYS or DORINFOn.DEF";
      return result;
    }
    candidates.push_back(file);
  } else {
    const std::string prefix = location.empty() ? std::string() : platform::WithTrailingBackslash(location);
    // A known node reads its own DORINFOn.DEF only; the others belong to
    // other nodes sharing the directory.
    const std::string own_dorinfo = search.node > 0 && search.node <= 35
                                        ? "DORINFO" + std::string(1, DorInfoLetter(search.node)) + ".DEF"
                                        : std::string();
    // With no node, "DORINFO1.DEF" is listed before the wildcard so that it ranks first; the
    // wildcard may then find it a second time.
    const std::vector<std::string> patterns =
        own_dorinfo.empty()
            ? std::vector<std::string>{"EXITINFO.BBS", "DOOR32.SYS", "DOOR.SYS", "DORINFO1.DEF", "DORINFO?.DEF"}
            : std::vector<std::string>{"EXITINFO.BBS", "DOOR32.SYS", "DOOR.SYS", own_dorinfo};
    for (const std::string& pattern : patterns) {
      const platform::FindResult found = platform::FindFiles(prefix + pattern);
      // An unreadable directory stops the search with an error instead of trying the remaining
      // patterns.
      if (!found.ok) {
        result.error = "Drop file directory " + location + " cannot be read: " + found.error;
        return result;
      }
      for (const platform::FoundFile& file : found.files) {
        const int kind = DropKindOfName(file.name);
        // A search limited to one kind skips every file of another kind.
        if (kind == kDropNone || (search.kind != kDropNone && kind != search.kind)) continue;
        candidates.push_back(file);
      }
    }
  }
  // The newest file is the call's; of files written together with it, the
  // first in the order of preference.
  std::vector<long long> modified;
  // For example, EXITINFO.BBS at t and DOOR.SYS at t+0.1s are both within 0.5s of the newest, so
  // EXITINFO.BBS wins by its place in the order. A DOOR32.SYS hours older is skipped. No
  // candidates at all leaves pick null.
  long long newest = 0;
  for (const platform::FoundFile& file : candidates) {
    modified.push_back(ModifiedNs(file.host_path));
    newest = std::max(newest, modified.back());
  }
  const platform::FoundFile* pick = nullptr;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (modified[i] + kSameCallNs >= newest) {
      pick = &candidates[i];
      break;
    }
  }
  if (pick == nullptr) {
    result.error = "No drop file (EXITINFO.BBS, DOOR32.SYS, DOOR.SYS or DORINFOn.DEF) found in " +
                   (location.empty() ? std::string("the current directory") : location);
    return result;
  }
  std::string bytes;
  // ReadWholeFile returns a DOS error code, which goes into the message.
  if (const int rc = ReadWholeFile(pick->host_path, &bytes); rc != platform::kDosOk) {
    result.error = "Drop file " + pick->name + " cannot be read (DOS error " + std::to_string(rc) + ")";
    return result;
  }
  switch (DropKindOfName(pick->name)) {
    case kDropExitInfo: result = ParseExitInfo(bytes, pick->name); break;
    case kDropDoor32: result = ParseDoor32Sys(bytes, pick->name); break;
    case kDropDoorSys: result = ParseDoorSys(bytes, pick->name); break;
    // Candidates have known kinds only, so the default branch is reached by DORINFO files alone.
    default: result = ParseDorInfo(bytes, pick->name, DorInfoNode(pick->name)); break;
  }
  // The caller name is chosen again by the search's preference, but only when parsing succeeded.
  if (result.ok) ChooseCallerName(result.data, search.name_choice);
  // The path is set even on failure.
  result.data.file_path = pick->host_path;
  return result;
}

// An empty string means success or nothing to write; any other string describes the failure for
// the log.
std::string WriteBackCredit(const DropData& data, std::uint32_t credit) {
  if (!data.has_credit) return {};
  const ExitInfoLayout& layout = data.kind == kDropExitInfoRa2 ? kExitInfoRa2 : kExitInfoClassic;
  platform::File file;
  platform::OpenFlags flags;
  flags.access = platform::Access::kReadWrite;
  if (file.Open(data.file_path, flags) != platform::kDosOk) return "Unable to open " + data.file_path;
  // The file must still reach both the layout's minimum size and the end of the credit field.
  const std::size_t end = std::max(layout.min_size, data.credit_offset + static_cast<std::size_t>(data.credit_width));
  if (file.Size() < static_cast<std::int64_t>(end)) return data.file_path + " was cut short";
  platform::Byte field[4];
  if (data.credit_width == 2) {
    // A 2-byte field saturates: a credit of 70000 is written as 65535.
    platform::PutU16(field, static_cast<std::uint16_t>(credit > 0xFFFF ? 0xFFFF : credit));
  } else {
    platform::PutU32(field, credit);
  }
  // A failed close counts as a failed write.
  if (!file.Seek(static_cast<std::int64_t>(data.credit_offset)) ||
      !file.Write(field, static_cast<std::size_t>(data.credit_width)) || file.Close() != platform::kDosOk) {
    return "Unable to write the credit into " + data.file_path;
  }
  return {};
}

}  // namespace vs::doorkit
