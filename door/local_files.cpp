/*
 * Drops tagged requests whose files this BBS already holds. CheckLocalFiles picks one source by
 * BbsType: RemoteAccess index records, the FILES.BBS of each directory in ProBoard's area file, or
 * the FILES.BBS of each directory in the plain directory list. Every source feeds text to one
 * LocalCheck. Its Test upper-cases the text and strikes each NEW entry whose name occurs in it,
 * while its Spinner marks progress. Reading stops early once TaggedCount reaches zero.
 */
#include "door/local_files.h"

#include <functional>
#include <string>

#include "doorkit/kit.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/find_files.h"
#include "records/accounts.h"
#include "records/setup_record.h"
#include "platform/ascii_text.h"

namespace vs::door {

using namespace vs::doorkit;
using records::AddWrapped;

namespace {

// These sizes are read as fixed records below; any trailing bytes shorter than a record are
// skipped.
constexpr std::size_t kProBoardArea = 266;
constexpr std::size_t kProBoardDirOffset = 80;
constexpr std::size_t kProBoardTextWidth = 80;
constexpr std::size_t kRaIndexRecord = 41;

// Whole file through the 20-second retry; false when it cannot be opened.
bool ReadShared(Kit& kit, const std::string& dos_path, std::string& bytes) {
  platform::File file;
  if (platform::OpenShared(file, dos_path, platform::OpenFlags{}, KitIdler(kit)) != 0) return false;
  bytes.clear();
  // Reads 64 KiB at a time until Read returns zero or less; bytes keeps whatever came before that.
  char buffer[65536];
  long got;
  while ((got = file.Read(buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(got));
  return true;
}

// Calls line(text) for each line (CR LF or LF ends one) until it returns false.
void ForEachLine(const std::string& text, const std::function<bool(std::string_view)>& line) {
  // For example, "A\r\nB\n" gives "A" then "B". A final newline adds no empty line, but blank
  // lines in between are passed on as empty views.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    if (!line(std::string_view(text).substr(start, stop - start))) return;
    start = end + 1;
  }
}

// The alternating "\" and "/" shown once per directory or index file.
class Spinner {
 public:
  explicit Spinner(Kit& kit) : kit_(kit) {}

  // The leading backspace erases the previous mark, so one character cell alternates between the
  // two marks.
  void Step() {
    KitPrint(kit_, back_ ? "\b\\" : "\b/");
    back_ = !back_;
  }

 private:
  Kit& kit_;
  bool back_ = true;
};

class LocalCheck {
 public:
  using Found = std::function<void(const TaggedRequest&)>;
  explicit LocalCheck(DoorState& state) : state_(state), spinner_(state.kit) {}

  bool done() const { return state_.TaggedCount <= 0; }

  // Tests text (upper-cased) against every NEW entry; each entry whose
  // upper-cased name occurs in it is dropped.
  void Test(std::string_view text, const Found& found) {
    const std::string upper = platform::UpperAscii(text);
    for (TaggedRequest& entry : state_.RequestList) {
      if (entry.State != kTagNew) continue;
      // The upper-cased name is written back into the entry, so it stays upper case after the
      // check.
      entry.FileName = platform::UpperAscii(entry.FileName);
      // This is a plain substring test: the name may occur anywhere in the text, not only at its
      // start.
      if (upper.find(entry.FileName) == std::string::npos) continue;
      found(entry);
      KitLog(state_.kit, "  - [%s] exists locally", entry.FileName.c_str());
      // Marking the entry DEL keeps a later line from counting it again. TaggedCount and the
      // committed credits fall by exactly this entry and its Cost.
      entry.State = kTagDeleted;
      --state_.TaggedCount;
      state_.caller.account.CommittedCredits =
          AddWrapped(state_.caller.account.CommittedCredits, -static_cast<std::int64_t>(entry.Cost));
    }
  }

  // The lines of one directory's FILES.BBS, until its end or until nothing
  // is left to find. An empty directory line names no directory.
  void TestFilesBbs(std::string_view directory, const Found& found) {
    // The mark is shown even for an empty or unreadable directory, so every line of the source
    // moves the spinner.
    spinner_.Step();
    if (directory.empty()) return;
    std::string text;
    // A FILES.BBS that cannot be opened is skipped without a log line.
    if (!ReadShared(state_.kit, platform::WithTrailingBackslash(directory) + "FILES.BBS", text)) return;
    ForEachLine(text, [&](std::string_view line) {
      if (done()) return false;
      // A line that begins with a blank continues the description above
      // ("              | more text"): it names no file.
      if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) return true;
      Test(line, found);
      return true;
    });
  }

  Spinner& spinner() { return spinner_; }

 private:
  DoorState& state_;
  Spinner spinner_;
};

void CheckDirectoryList(DoorState& state, LocalCheck& check) {
  const std::string& list_name = state.setup.FileAreaPath;
  // Not set: there is nothing local to compare with.
  if (list_name.empty()) return;
  std::string text;
  if (!ReadShared(state.kit, list_name, text)) {
    const platform::HostPath host = platform::ToHostPath(list_name);
    KitLog(state.kit,
           "Error opening the local directory list %s (%s): Setup, Paths, \"Dir List\" names the file that lists "
           "the directories with FILES.BBS",
           list_name.c_str(), host.ok ? host.path.c_str() : host.error.c_str());
    return;
  }
  KitPrint(state.kit, "\n\r `bright white`\xFE Checking if file already exists on local system    ");
  KitLog(state.kit, "Check for duplicates in Local File database");
  // The callback always returns true, so every directory line is visited. Once done() holds,
  // TestFilesBbs still reads each file but stops at its first line.
  ForEachLine(text, [&](std::string_view directory) {
    check.TestFilesBbs(directory, [&state](const TaggedRequest& entry) {
      KitPrint(state.kit, "\n\r \xFE`bright yellow` %s `bright white`found in local file area   ",
               entry.FileName.c_str());
    });
    return true;
  });
}

void CheckProBoard(DoorState& state, LocalCheck& check) {
  // FileAreaPath is joined with no separator, so it must end in one for this to name a file inside
  // that directory.
  const std::string config = state.setup.FileAreaPath + "FILECFG.PRO";
  std::string areas;
  if (!ReadShared(state.kit, config, areas)) {
    KitLog(state.kit, "%s: Unable to open", config.c_str());
    return;
  }
  // Steps through whole 266-byte area records and does not stop early. After done() holds, each
  // directory's FILES.BBS is still opened but left at its first line.
  for (std::size_t at = 0; at + kProBoardArea <= areas.size(); at += kProBoardArea) {
    const auto* record = reinterpret_cast<const platform::Byte*>(areas.data() + at);
    const std::string area_name = platform::GetText(record, kProBoardTextWidth);
    const std::string directory = platform::GetText(record + kProBoardDirOffset, kProBoardTextWidth);
    check.TestFilesBbs(directory, [&](const TaggedRequest& entry) {
      KitPrint(state.kit, "\n\r \xFE`bright yellow` %s `bright white`found in local file area", entry.FileName.c_str());
      KitPrint(state.kit, "\n\r`bright yellow` [%s]", area_name.c_str());
      KitPrint(state.kit, "    ");
    });
  }
}

void CheckRemoteAccess(DoorState& state, LocalCheck& check) {
  const std::string base = state.setup.FileAreaPath;
  const std::string pattern = base + "IDX\\*.IDX";
  KitPrint(state.kit, "\n\r `bright white`\xFE Checking if file already exists on local system      ");
  KitLog(state.kit, "Check for duplicates in local RA's File database");
  // Only the IDX subdirectory of FileAreaPath is searched; finding no index file is logged and
  // ends the check.
  const platform::FindResult found = platform::FindFiles(pattern);
  if (found.files.empty()) {
    KitLog(state.kit, "%s: Not Found", pattern.c_str());
    return;
  }
  for (const platform::FoundFile& index_file : found.files) {
    if (check.done()) break;
    std::string records;
    if (!ReadShared(state.kit, base + "IDX\\" + index_file.name, records)) continue;
    check.spinner().Step();
    const std::size_t dot = index_file.name.find('.');
    // Takes the part of the file name after its third character, up to the dot. For example,
    // "ABC42.IDX" gives "42", and a name of three characters or fewer gives an empty string.
    const std::string area = index_file.name.size() > 3
                                 ? index_file.name.substr(3, dot == std::string::npos ? dot : dot - 3)
                                 : std::string();
    for (std::size_t at = 0; at + kRaIndexRecord <= records.size() && !check.done(); at += kRaIndexRecord) {
      const auto* record = reinterpret_cast<const platform::Byte*>(records.data() + at);
      // Byte 0 of each 41-byte record is skipped, and the remaining 40 bytes are the text tested.
      check.Test(platform::GetText(record + 1, kRaIndexRecord - 1), [&](const TaggedRequest& entry) {
        KitPrint(state.kit, "\b\n\r \xFE`bright yellow` %s `bright white`found in local file area",
                 entry.FileName.c_str());
        KitPrint(state.kit, " #%s", area.c_str());
        KitPrint(state.kit, "    ");
      });
    }
  }
}

}  // namespace

void CheckLocalFiles(DoorState& state) {
  LocalCheck check(state);
  // The RemoteAccess bit is tested first, so it wins when both bits are set; with neither bit set,
  // the plain directory list is used.
  if (state.BbsType & records::kBbsRemoteAccess)
    CheckRemoteAccess(state, check);
  else if (state.BbsType & records::kBbsProBoard)
    CheckProBoard(state, check);
  else
    CheckDirectoryList(state, check);
}

}  // namespace vs::door
