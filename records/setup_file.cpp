/*
 * Loads and saves the single 1018-byte setup record in three ways. The door reads whatever bytes
 * exist, the batch programs require the whole record, and the setup program keeps a read-write
 * handle in SetupFile. Every read fills a zeroed buffer through ReadRecordBytes before
 * SetupRecord::Decode, so a short file gives zero or empty fields instead of failing. When the
 * file is missing, OpenOrCreate builds a record with NewSetupRecord, which seeds it from the
 * mailer configuration named by the IM or FD environment variable, writes it through a replacement
 * file and opens it again. Save reuses the path_ that OpenOrCreate stored, so OpenOrCreate must
 * run first.
 */
#include "records/setup_file.h"

#include <array>

#include "formats/net_address.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/environment.h"
#include "platform/program_info.h"
#include "platform/replace_file.h"
#include "platform/ascii_text.h"

namespace vs::records {

using platform::Byte;
using platform::File;
using platform::OpenFlags;

namespace {

// ReadMailerConfig reads at most this many bytes and SeedFromMailer's buffer has this size, so
// every fixed offset SeedFromMailer reads (the highest text ends at 11377 + 25 = 11402) falls
// inside the buffer.
constexpr std::size_t kMailerConfigSize = 14699;
// Same place and width as the LockedBps entry in ForEachText; OpenOrCreate checks these raw bytes
// before decoding.
constexpr std::size_t kLockedBpsOffset = 809;
constexpr std::size_t kLockedBpsWidth = 7;

// Reads up to one record; the bytes not there stay zero.
std::size_t ReadRecordBytes(File& file, std::array<Byte, SetupRecord::kSize>& raw) {
  // Zeroing first is what makes a short file readable: a 1010-byte file gives got = 1010 and
  // leaves bytes 1010..1017 zero, so ChatUserFg, ChatSysopFg, ChatUserBg and ChatSysopBg decode as
  // 0.
  raw.fill(0);
  std::size_t got = 0;
  while (got < raw.size()) {
    const long n = file.Read(raw.data() + got, raw.size() - got);
    // End of file and a read error both stop here alike; the caller only sees how many bytes
    // arrived.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// require_whole is false for the door and true for the batch programs; on kCannotOpen or
// kShortRead, out is left as it was.
SetupLoad Load(std::string_view dos_path, SetupRecord& out, bool require_whole) {
  File file;
  OpenFlags flags;  // read-only, denying nobody
  if (file.OpenDos(dos_path, flags) != platform::kDosOk) return SetupLoad::kCannotOpen;
  std::array<Byte, SetupRecord::kSize> raw;
  const std::size_t got = ReadRecordBytes(file, raw);
  if (require_whole && got < raw.size()) return SetupLoad::kShortRead;
  out = SetupRecord::Decode(raw.data());
  return SetupLoad::kLoaded;
}

std::string FileInDir(std::string_view dir, std::string_view name) {
  return platform::WithTrailingBackslash(dir) + std::string(name);
}

// False only when the open fails; a short or empty file still gives true, with bytes shrunk to
// what was read, and SeedFromMailer then reads zeros beyond it.
bool ReadMailerConfig(std::string_view dos_path, std::string& bytes) {
  File file;
  if (file.OpenDos(dos_path, OpenFlags{}) != platform::kDosOk) return false;
  bytes.assign(kMailerConfigSize, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const long n = file.Read(bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

}  // namespace

SetupLoad LoadSetupForDoor(std::string_view dos_path, SetupRecord& out) { return Load(dos_path, out, false); }

// A start_dir beginning with '/' is joined with '/', added only when missing, so "/bbs/door" gives
// "/bbs/door/VSDSETUP.CFG"; any other form goes through FileInDir.
std::string SetupFilePath(std::string_view start_dir) {
  // A host path keeps its own separator.
  if (!start_dir.empty() && start_dir.front() == '/') {
    return std::string(start_dir) + (start_dir.back() == '/' ? "" : "/") + std::string(kSetupFileName);
  }
  return FileInDir(start_dir, kSetupFileName);
}

SetupLoad LoadSetupForBatch(std::string_view start_dir, SetupRecord& out) {
  return Load(SetupFilePath(start_dir), out, true);
}

// Checks the twelve listed fields in this order and reports only the first one that fails; SwapDir
// and ReceivedListsDir are not in the list.
std::string SetupDriveError(const SetupRecord& setup) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"DoorDir", &setup.DoorDir},           {"LogFileName", &setup.LogFileName},
      {"NetmailDir", &setup.NetmailDir},     {"OutboundDir", &setup.OutboundDir},
      {"InboundDir", &setup.InboundDir},     {"SecureInboundDir", &setup.SecureInboundDir},
      {"ReceivedDir", &setup.ReceivedDir},   {"RescanSemaphore", &setup.RescanSemaphore},
      {"HudsonPath", &setup.HudsonPath},     {"JamBaseName", &setup.JamBaseName},
      {"FileAreaPath", &setup.FileAreaPath}, {"RaSemaphoreDir", &setup.RaSemaphoreDir},
  };
  for (const auto& [name, value] : fields) {
    const std::string error = platform::DriveMapError(*value);
    if (!error.empty()) return error + " (setup field " + name + " \"" + *value + "\")";
  }
  return {};
}

// A non-empty DoorDir is returned as stored, without adding a backslash; only the start_dir
// fallback gets one.
std::string BatchDoorDirectory(const SetupRecord& setup, std::string_view start_dir) {
  if (!setup.DoorDir.empty()) return setup.DoorDir;
  return platform::WithTrailingBackslash(start_dir);
}

// Copies the bytes into a zeroed buffer of the fixed size, so any offset past the end of
// config_bytes reads zero and bytes past 14699 are ignored. Only the fields assigned below are
// changed in r.
void SeedFromMailer(std::string_view config_bytes, std::string_view semaphore_name, SetupRecord& r) {
  std::array<Byte, kMailerConfigSize> buffer{};
  for (std::size_t i = 0; i < config_bytes.size() && i < buffer.size(); ++i)
    buffer[i] = static_cast<Byte>(config_bytes[i]);
  auto text = [&buffer](std::size_t offset, std::size_t chars) {
    return platform::GetText(buffer.data() + offset, chars);
  };
  r.HudsonPath = text(8311, 40);
  r.NetmailDir = text(9477, 40);
  r.SwapDir = text(9548, 40);
  r.RescanSemaphore = text(9619, 29);
  // A backslash goes between directory and semaphore name only when missing: "C:\FD" becomes
  // "C:\FD\FDRESCAN.NOW", and an empty directory gives "\FDRESCAN.NOW".
  if (r.RescanSemaphore.empty() || r.RescanSemaphore.back() != '\\') r.RescanSemaphore += '\\';
  r.RescanSemaphore += semaphore_name;
  r.SecureInboundDir = text(9690, 40);
  r.InboundDir = text(9761, 40);
  r.SysopName = text(10069, 40);
  r.SystemName = text(11287, 40);
  r.Phone = text(11377, 25);
  // Four 16-bit values read from the image form the address, which is then formatted with the
  // point part always shown.
  const formats::NetAddress address{platform::GetU16(buffer.data() + 9976), platform::GetU16(buffer.data() + 9978),
                                    platform::GetU16(buffer.data() + 9980), platform::GetU16(buffer.data() + 9982)};
  r.SiteAddress = formats::FormatNetAddress(address, formats::PointText::kAlways);
}

// Paths derived from the door directory come first; IM is checked before FD, so IM wins when both
// are set, and with neither set no seeding happens. The defaults set below touch no field that
// SeedFromMailer writes.
SetupRecord NewSetupRecord(std::string_view door_dir) {
  SetupRecord r;
  const std::string d = platform::WithTrailingBackslash(door_dir);
  r.DoorDir = d;
  r.LogFileName = d + "VSD%.LOG";
  r.JamBaseName = d + "FREQ";
  r.RaSemaphoreDir = platform::WithTrailingBackslash(platform::GetEnv("RA"));

  std::string mailer_dir, config_name, semaphore_name;
  if (platform::HasEnv("IM")) {
    mailer_dir = platform::UpperAscii(platform::GetEnv("IM"));
    config_name = "FD.SYS";
    semaphore_name = "IMRESCAN.NOW";
  } else if (platform::HasEnv("FD")) {
    mailer_dir = platform::UpperAscii(platform::GetEnv("FD"));
    config_name = "SETUP.FD";
    semaphore_name = "FDRESCAN.NOW";
  }
  std::string config;
  // Seeding is skipped when no mailer variable is set or its configuration cannot be opened; the
  // mailer fields then stay empty.
  if (!config_name.empty() && ReadMailerConfig(FileInDir(mailer_dir, config_name), config)) {
    SeedFromMailer(config, semaphore_name, r);
  }

  // Every one of the seven days starts and ends at "00:00".
  r.PagingStart.fill("00:00");
  r.PagingEnd.fill("00:00");
  r.PageDuration = 10;
  r.InactivityTimeout = 300;
  r.ChatSysopBg = 0;
  r.ChatUserBg = 0;
  r.ChatUserFg = 1;
  r.ChatSysopFg = 2;
  r.MaxDoorTime = 0;
  r.MaxFreqsPerDay = kDefaultMaxFreqs;
  r.KeepDays = 2;
  // On a new record these start at zero, so |= sets exactly that value.
  r.BbsType |= kBbsRemoteAccess;
  r.MessageBaseType |= kBaseHudson;
  r.LockedBps.clear();
  return r;
}

bool LockedBpsValid(const Byte* raw) {
  for (std::size_t i = 0; i < kLockedBpsWidth; ++i) {
    const Byte c = raw[i];
    if (c != 0 && c != ' ' && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// path_ is stored before any open, so Save writes to this path even when the open below fails.
int SetupFile::OpenOrCreate(std::string_view start_dir, SetupRecord& out, bool& created) {
  const std::string path = FileInDir(start_dir, kSetupFileName);
  path_ = path;
  created = false;
  OpenFlags flags;
  flags.access = platform::Access::kReadWrite;
  int rc = file_.OpenDos(path, flags);
  if (rc == platform::kDosFileNotFound) {
    // Written whole beside its place and renamed there: a failed write
    // leaves no short record behind for the next start to load.
    std::array<Byte, SetupRecord::kSize> raw;
    NewSetupRecord(start_dir).Encode(raw.data());
    platform::ReplacementFile fresh(path);
    // A replacement that cannot start reports access denied; a failed write or commit reports a
    // write fault. In both cases created stays false.
    if (!fresh.ok()) return platform::kDosAccessDenied;
    if (!fresh.Write(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size())) || !fresh.Commit())
      return platform::kDosWriteFault;
    created = true;
    // The second open's result goes through the same check below as a first open.
    rc = file_.OpenDos(path, flags);
  }
  if (rc != platform::kDosOk) return rc;
  std::array<Byte, SetupRecord::kSize> raw;
  // Reads from the start whether the file was just opened or reopened after creation.
  if (!file_.Seek(0)) return platform::kDosReadFault;
  // The byte count is ignored here: a short file decodes with zeros, as in the door's load.
  ReadRecordBytes(file_, raw);
  // An invalid LockedBps is cleared in the raw bytes, so Decode yields an empty LockedBps; all
  // other fields decode unchanged.
  if (!LockedBpsValid(raw.data() + kLockedBpsOffset))
    for (std::size_t i = 0; i < kLockedBpsWidth; ++i) raw[kLockedBpsOffset + i] = 0;
  out = SetupRecord::Decode(raw.data());
  return platform::kDosOk;
}

int SetupFile::Save(const SetupRecord& record) {
  std::array<Byte, SetupRecord::kSize> raw;
  record.Encode(raw.data());
  if (!platform::ReplaceFileContents(path_, std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size())))
    return platform::kDosWriteFault;
  // Stay on the file that now holds the record.
  OpenFlags flags;
  flags.access = platform::Access::kReadWrite;
  // The reopen's result is ignored; Save reports success once the replacement has succeeded.
  file_.OpenDos(path_, flags);
  return platform::kDosOk;
}

}  // namespace vs::records
