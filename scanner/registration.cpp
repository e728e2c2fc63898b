#include "scanner/registration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "platform/ascii_text.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "scanner/delivery.h"

namespace vs::scanner {
namespace {

using platform::Byte;

// A description file out of an archive is a few lines; one that an archive
// inflates to gigabytes must not take the scanner's memory with it.
constexpr std::size_t kMaxArchiveDescription = std::size_t{64} * 1024;
// polyxarc: a size limit was reached, nothing extracted.
constexpr int kArchiveTooLarge = 4;

// A file read the way DOS text mode reads it: CR LF becomes LF, and the text
// ends at the first end-of-file mark (26). At most the first
// kMaxArchiveDescription bytes are read.
bool ReadDosText(const std::string& dos_path, std::string* text) {
  platform::File file;
  if (file.OpenDos(dos_path, platform::FlagsForMode("r")) != 0) return false;
  std::string raw;
  char buffer[1024];
  for (long n; raw.size() < kMaxArchiveDescription && (n = file.Read(buffer, sizeof buffer)) > 0;)
    raw.append(buffer, static_cast<std::size_t>(n));
  if (raw.size() > kMaxArchiveDescription) raw.resize(kMaxArchiveDescription);
  text->clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == 26) break;
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    *text += raw[i];
  }
  return true;
}

// Removes every file of the current directory whose name matches without
// regard to case: an archive may leave FILE_ID.DIZ and file_id.diz, and a
// leftover must not describe the next file.
void RemoveDos(std::string_view name) {
  for (platform::HostPath path = platform::ToHostPath(name); path.ok && unlink(path.path.c_str()) == 0;)
    path = platform::ToHostPath(name);
}

// The list's description lines up to the last one that says something.
std::string DescriptionLines(const records::ListEntry& entry) {
  int last = 4;
  while (last > 1 && entry.DescLine(last).empty()) --last;
  std::string text;
  for (int line = 1; line <= last; ++line) text += entry.DescLine(line) + "\n";
  return text;
}

// The long description: FILE_ID.DIZ or DESC.SDI out of the archive when the
// archive tool can pull one, else the list's four lines.
std::string LongDescription(frame::BatchFrame& frame, std::string_view received_dir, const records::ListEntry& entry) {
  std::string tool = frame::FindExternalProgram(frame, "polyxarc", false);
  if (tool.empty()) return DescriptionLines(entry);
  RemoveDos("FILE_ID.DIZ");
  RemoveDos("DESC.SDI");
  platform::HostPath archive = platform::ToHostPath(std::string(received_dir) + entry.FileName);
  platform::SpawnResult run =
      frame.RunChild(tool, {archive.ok ? archive.path : entry.FileName, "*.DIZ", "*.SDI",
                            "--max-member=" + std::to_string(kMaxArchiveDescription),
                            "--max-total=" + std::to_string(2 * kMaxArchiveDescription), "> NUL"});
  if (!run.started) return DescriptionLines(entry);
  if (run.exit_code == kArchiveTooLarge) {
    frame.Log("\xFE Description in " + entry.FileName + " is larger than the scanner reads; list description used");
  } else if (run.exit_code != 0 || run.signal != 0) {
    frame.Log(frame::Format("\xFE polyxarc could not read %s (exit code %d)", entry.FileName.c_str(),
                            run.signal != 0 ? 128 + run.signal : run.exit_code));
  }
  std::string text;
  if (ReadDosText("FILE_ID.DIZ", &text)) {
    frame.Log("\xFE FILE_ID.DIZ of " + entry.FileName + " is used");
  } else if (ReadDosText("DESC.SDI", &text)) {
    frame.Log("\xFE DESC.SDI of " + entry.FileName + " is used");
  } else {
    text = DescriptionLines(entry);
  }
  return text;
}

// Lower case, as RemoteAccess-compatible BBSes on Linux open them; files of
// an existing area are found whatever their case.
std::string IndexName(std::string_view file_area_path, int file_area) {
  return std::string(file_area_path) + frame::Format("idx\\fdb%d.idx", file_area);
}
std::string HeaderName(std::string_view file_area_path, int file_area) {
  return std::string(file_area_path) + frame::Format("hdr\\fdb%d.hdr", file_area);
}
std::string TextName(std::string_view file_area_path, int file_area) {
  return std::string(file_area_path) + frame::Format("txt\\fdb%d.txt", file_area);
}

// Header attributes that keep a file from the caller's sight.
constexpr Byte kFdbDeleted = 0x01;
constexpr Byte kFdbUnlisted = 0x02;
constexpr Byte kFdbMissing = 0x20;

// The area's record of a file: index record n and header record n.
struct Registered {
  std::int64_t record = -1;
  bool listed = false;  // a header that neither deletes, unlists nor misses it
  std::string password;
};

std::optional<Registered> FindRegistered(platform::File& index, platform::File& header, std::string_view file_name) {
  index.Seek(0);
  std::array<Byte, kFdbIndexSize> raw;
  for (std::int64_t n = 0; index.ReadExact(raw.data(), raw.size()); ++n) {
    if (!platform::EqualsIgnoreCase(platform::GetPascal(raw.data(), 12), file_name)) continue;
    Registered found;
    found.record = n;
    std::array<Byte, kFdbHeaderSize> head;
    if (header.Seek(n * static_cast<std::int64_t>(kFdbHeaderSize)) && header.ReadExact(head.data(), head.size())) {
      found.listed = (head[71] & (kFdbDeleted | kFdbUnlisted | kFdbMissing)) == 0;
      found.password = platform::GetPascal(&head[72], 15);
    }
    return found;
  }
  return std::nullopt;
}

// The file, with its host path, and why it failed.
std::string FileFailure(std::string_view dos_name, int error_number) {
  return frame::PathForError(dos_name) + ": " + frame::SystemErrorText(error_number);
}

bool OpenLogged(frame::BatchFrame& frame, platform::File& file, const std::string& dos_name,
                const platform::OpenFlags& flags, std::string* failure) {
  frame.Log("\xFE " + dos_name);
  if (file.OpenDos(dos_name, flags) == 0) return true;
  const int error_number = errno;
  const platform::HostPath host = platform::ToHostPath(dos_name);
  *failure = host.ok ? FileFailure(dos_name, error_number) : host.error;
  return false;
}

}  // namespace

std::string MakeDownloadPassword() {
  static constexpr char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789";
  std::random_device random;
  std::uniform_int_distribution<int> length(4, 8);
  std::uniform_int_distribution<int> pick(0, 34);
  std::string password(static_cast<std::size_t>(length(random)), ' ');
  for (char& c : password) c = kCharacters[pick(random)];
  return password;
}

std::array<Byte, kFdbHeaderSize> EncodeFdbHeader(const FdbFile& file) {
  std::array<Byte, kFdbHeaderSize> r{};
  platform::PutPascal(&r[0], 12, file.name);
  platform::PutU32(&r[13], file.size);
  platform::PutPascal(&r[21], 35, "Vostrand");
  platform::PutU32(&r[57], file.upload_date);
  platform::PutU32(&r[61], file.file_date);
  platform::PutU32(&r[65], file.upload_date);
  platform::PutPascal(&r[72], 15, file.password);
  platform::PutU32(&r[170], file.desc_offset);
  return r;
}

std::array<Byte, kFdbIndexSize> EncodeFdbIndex(const FdbFile& file) {
  std::array<Byte, kFdbIndexSize> r{};
  platform::PutPascal(&r[0], 12, file.name);
  platform::PutU32(&r[13], file.upload_date);
  platform::PutU32(&r[37], file.desc_offset);
  return r;
}

std::array<Byte, kPvtFileSize> EncodePvtFile(const std::tm& today, std::string_view file_name,
                                             std::string_view recipient) {
  std::array<Byte, kPvtFileSize> r{};
  r[0] = static_cast<Byte>(today.tm_mon + 1);
  r[1] = static_cast<Byte>(today.tm_mday);
  r[2] = static_cast<Byte>(today.tm_year);
  platform::PutText(&r[3], 13, file_name);
  platform::PutText(&r[16], 36, recipient);
  platform::PutText(&r[52], 36, "Vostrand");
  return r;
}

std::string FilesBbsEntry(const records::ListEntry& entry, FilesBbsForm form) {
  constexpr std::size_t kDescriptionColumn = 14;  // 12 for the name, two blanks
  std::string text = entry.FileName;
  bool first = true;
  for (int n = 1; n <= 4; ++n) {
    // Listings pad their lines with blanks; joined, those would double up.
    const std::string_view desc = platform::Trim(entry.DescLine(n));
    if (desc.empty()) continue;
    if (form == FilesBbsForm::kOneLine) {
      text += " ";
    } else if (first) {
      text.resize(std::max(text.size(), kDescriptionColumn - 2), ' ');
      text += "  ";
    } else {
      text += "\n" + std::string(kDescriptionColumn, ' ') + "| ";
    }
    text += desc;
    first = false;
  }
  return text + "\n";
}

bool AddToFilesBbs(std::string_view path, const records::ListEntry& entry, FilesBbsForm form, std::string* failure) {
  const std::string name = std::string(path) + "FILES.BBS";
  platform::File file;
  if (file.OpenDos(name, platform::FlagsForMode("a+")) != 0) {
    *failure = FileFailure(name, errno);
    return false;
  }
  std::string listing;
  char buffer[1024];
  for (long n; (n = file.Read(buffer, sizeof buffer)) > 0;) listing.append(buffer, static_cast<std::size_t>(n));
  // Listed already when a line begins with the name; a continuation line
  // begins with a blank and names nothing.
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find_first_of("\r\n", start);
    if (end == std::string::npos) end = listing.size();
    std::string_view line(listing.data() + start, end - start);
    if (platform::EqualsIgnoreCase(line.substr(0, line.find_first_of(" \t")), entry.FileName)) return true;
    start = end + 1;
  }
  if (file.Write(frame::DosText(FilesBbsEntry(entry, form)))) return true;
  *failure = FileFailure(name, errno);
  return false;
}

std::optional<std::string> RegisteredPassword(std::string_view file_area_path, int file_area,
                                              std::string_view file_name) {
  platform::File index, header;
  if (index.OpenDos(IndexName(file_area_path, file_area), platform::FlagsForMode("rb")) != 0) return std::nullopt;
  header.OpenDos(HeaderName(file_area_path, file_area), platform::FlagsForMode("rb"));
  const std::optional<Registered> found = FindRegistered(index, header, file_name);
  if (!found || !found->listed) return std::nullopt;
  return found->password;
}

bool RegisterRemoteAccess(frame::BatchFrame& frame, std::string_view password, std::string_view file_area_path,
                          std::string_view received_dir, int file_area, const records::ListEntry& entry,
                          std::string* failure) {
  platform::File index, header, text;
  // Written in place when a record comes back to life, else appended.
  platform::OpenFlags in_place;
  in_place.access = platform::Access::kReadWrite;
  in_place.create = true;
  if (!OpenLogged(frame, index, IndexName(file_area_path, file_area), in_place, failure) ||
      !OpenLogged(frame, header, HeaderName(file_area_path, file_area), in_place, failure) ||
      !OpenLogged(frame, text, TextName(file_area_path, file_area), platform::FlagsForMode("a"), failure))
    return false;

  // Registered only when the BBS lists it: a record of that name that is
  // deleted, unlisted or missing is made live again as a new file's.
  const std::optional<Registered> found = FindRegistered(index, header, entry.FileName);
  if (found && found->listed) return true;
  const std::int64_t headers = header.Size() / static_cast<std::int64_t>(kFdbHeaderSize);
  const bool reuse = found && found->record < headers;
  const std::int64_t header_at = reuse ? found->record : headers;
  const std::int64_t index_at = reuse ? found->record : index.Size() / static_cast<std::int64_t>(kFdbIndexSize);

  const std::string moved_name = std::string(received_dir) + entry.FileName;
  platform::HostPath moved = platform::ToHostPath(moved_name);
  struct stat st;
  if (!moved.ok || stat(moved.path.c_str(), &st) != 0) {
    *failure = moved.ok ? FileFailure(moved_name, errno) : moved.error;
    return false;
  }
  FdbFile file;
  file.name = entry.FileName;
  file.size = static_cast<std::uint32_t>(st.st_size);
  file.upload_date = static_cast<std::uint32_t>(platform::DosDateTime(platform::Now()));
  file.file_date = static_cast<std::uint32_t>(platform::DosDateTime(st.st_mtime));
  file.password = std::string(password);
  file.desc_offset = static_cast<std::uint32_t>(text.Size());

  std::string description = LongDescription(frame, received_dir, entry);
  if (!text.Write(frame::DosText(description) + std::string(1, '\0'))) {
    *failure = FileFailure(TextName(file_area_path, file_area), errno);
    return false;
  }

  auto header_bytes = EncodeFdbHeader(file);
  auto index_bytes = EncodeFdbIndex(file);
  if (!header.Seek(header_at * static_cast<std::int64_t>(kFdbHeaderSize)) ||
      !header.Write(header_bytes.data(), header_bytes.size())) {
    *failure = FileFailure(HeaderName(file_area_path, file_area), errno);
    return false;
  }
  if (!index.Seek(index_at * static_cast<std::int64_t>(kFdbIndexSize)) ||
      !index.Write(index_bytes.data(), index_bytes.size())) {
    *failure = FileFailure(IndexName(file_area_path, file_area), errno);
    return false;
  }
  RemoveDos("FILE_ID.DIZ");
  RemoveDos("DESC.SDI");
  return true;
}

bool RegisterProBoard(frame::BatchFrame& frame, ProBoardMode mode, std::string_view path, std::string_view requester,
                      const records::ListEntry& entry, FilesBbsForm form, std::string* failure) {
  if (mode == ProBoardMode::kPersonalFile) {
    const std::string name = std::string(path) + "PVTFILE.PRO";
    platform::File file;
    if (!OpenLogged(frame, file, name, platform::FlagsForMode("a+b"), failure)) return false;
    // A run completing a killed one's registration adds no second record.
    std::array<Byte, kPvtFileSize> raw;
    while (file.ReadExact(raw.data(), raw.size())) {
      if (platform::EqualsIgnoreCase(platform::GetText(&raw[3], 13), entry.FileName) &&
          platform::GetText(&raw[16], 36) == requester)
        return true;
    }
    auto record = EncodePvtFile(platform::LocalNow(), entry.FileName, requester);
    if (file.Write(record.data(), record.size())) return true;
    *failure = FileFailure(name, errno);
    return false;
  }
  return AddToFilesBbs(path, entry, form, failure);
}

bool RegisterDelivered(frame::BatchFrame& frame, const records::ListEntry& entry, std::string_view password,
                       std::string_view requester, FilesBbsForm form) {
  const records::SetupRecord& setup = frame.setup;
  const bool remote_access = (setup.BbsType & records::kBbsRemoteAccess) != 0;
  const bool pro_board = !remote_access && (setup.BbsType & records::kBbsProBoard) != 0;
  std::string failure;
  if (remote_access) {
    if (RegisterRemoteAccess(frame, password, setup.FileAreaPath, setup.ReceivedDir, setup.FileArea, entry, &failure)) {
      frame.Print("\n\r \xFE RA FDB updated");
      frame.Log("\xFE RA FDB updated for file " + entry.FileName);
      return true;
    }
    frame.PrintError("\n\r \xFE Error Updating RA FDB: " + failure);
    frame.Log("\xFE Unable to update RA FDB for file " + entry.FileName + ": " + failure);
  } else if (pro_board) {
    const bool personal = ProtectedMode(setup);
    if (RegisterProBoard(frame, personal ? ProBoardMode::kPersonalFile : ProBoardMode::kFilesBbs,
                         personal ? setup.FileAreaPath : setup.ReceivedDir, requester, entry, form, &failure)) {
      frame.Print("\n\r \xFE ProBoard FDB updated");
      frame.Log("\xFE Proboard FDB updated for file " + entry.FileName);
      return true;
    }
    frame.PrintError("\n\r \xFE Error Updating ProBoard FDB: " + failure);
    frame.Log("\xFE Unable to update Proboard FDB for file " + entry.FileName + ": " + failure);
  } else if ((setup.BbsType & records::kBbsOthers) != 0) {
    // One entry however many callers asked: a second line for the same
    // name makes the BBS's import fail.
    if (AddToFilesBbs(setup.ReceivedDir, entry, form, &failure)) return true;
    frame.PrintError("\n\r \xFE Error Updating FILES.BBS: " + failure);
    frame.Log("\xFE Unable to update FILES.BBS for file " + entry.FileName + ": " + failure);
  } else {
    return true;  // no file area to enter it into
  }
  frame.Log("\xFE " + entry.FileName + " kept for the next run: its callers are told and charged once it is listed");
  return false;
}

}  // namespace vs::scanner
