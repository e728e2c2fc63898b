/*
 * Makes master-list file requests from SYSTEM.DAT records, both for FREQ and for PACK's scheduled
 * pass. Both entry points read the systems file through ReadSystemsFile and hand each chosen
 * system to RequestList. RequestList writes the request, records a history row and notes the
 * request as open. Any part that fails sets a shared status to kExitListRequestFailed without
 * stopping the loop. The scheduled pass also stamps each requested system's record in place by its
 * slot, and both passes may create the mailer's rescan semaphore.
 */
#include "maint/master_lists.h"

#include <ctime>

#include "history/history.h"
#include "interbbs/file_request.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "records/list_requests.h"
#include "records/systems_file.h"

namespace vs::maint {
namespace {

constexpr int kBiWeeklyDays = 14;

// Remembered as open, so that the answer is known also under another name.
bool NoteOutstanding(frame::BatchFrame& frame, const records::FreqSystem& system) {
  const std::string path = frame.door_dir + std::string(records::kListRequestsName);
  std::string error;
  // The open request holds the list name, the address and today's date stamp.
  const records::ListRequest request{system.ListName, system.SystemAddress, records::RequestDate(platform::LocalNow())};
  if (records::AddListRequest(path, request, &error)) return true;
  frame.Log("\xFE ERROR: Unable to update " + frame::PathForError(path) + ": " + error);
  return false;
}

// Writes the request and notes it as open; prints and logs the outcome.
// True when the request was written; *status becomes
// kExitListRequestFailed when any part failed.
bool RequestList(frame::BatchFrame& frame, const records::FreqSystem& system, int* status) {
  interbbs::RequestFlags flags;
  flags.crash = (system.SystemFlags & records::kSysCrash) != 0;
  // Crash wins over hold: a system with both flags gets a crash request only.
  flags.hold = !flags.crash && (system.SystemFlags & records::kSysHold) != 0;
  const interbbs::RequestOutcome outcome =
      interbbs::WriteFileRequest(frame.setup, system.SystemAddress, system.AllFilesName, flags);
  if (outcome.result == interbbs::kRequestWritten) {
    const std::string names = system.SystemName + " for " + system.AllFilesName;
    frame.Print("\n\r \xFE Generating request to " + names);
    frame.Log("\xFE Generating request to " + names);
    history::Row row;
    row.event = history::Event::kListRequested;
    row.system = system.SystemAddress;
    row.file = system.AllFilesName;
    // The function returns true even when noting the request fails, so RequestDueLists still
    // stamps the system as requested; only the status records that failure.
    history::RecordInDoorDir(frame.door_dir, frame::MarkedReport(frame), {row});
    if (!NoteOutstanding(frame, system)) *status = kExitListRequestFailed;
    return true;
  }
  const std::string names = system.SystemAddress + " for file " + system.AllFilesName;
  frame.PrintError("\n\r \xFE ERROR Generate FREQ to " + names);
  frame.Log("\xFE Error Generate FREQ to " + names);
  *status = kExitListRequestFailed;
  return false;
}

// The heading and SYSTEM.DAT; false (after the error lines) when it cannot
// be read.
bool ReadSystemsFile(frame::BatchFrame& frame, const std::string& path, records::SystemsRead& read) {
  frame.Print("\n\r \xFE Generating All File list requests ");
  frame.Log("\xFE Generating All File List requests");
  read = records::ReadSystems(path);
  if (read.error == 0) return true;
  frame.PrintError("\n\r \xFE **** ERROR **** Unable to open " + frame::PathForError(path));
  frame.Log("\xFE ERROR: Unable to open " + frame::PathForError(path));
  return false;
}

// An empty file the mailer takes as the signal to rescan its netmail.
void CreateRescanSemaphore(frame::BatchFrame& frame, int* status) {
  const std::string& semaphore = frame.setup.RescanSemaphore;
  // An empty setting means no semaphore is wanted, and that is not counted as an error.
  if (semaphore.empty()) return;
  platform::File file;
  // Mode "wb" as in fopen: the file is created, or truncated to empty if it already exists.
  if (file.OpenDos(semaphore, platform::FlagsForMode("wb")) == 0) return;
  frame.Log("\xFE ERROR: Unable to create " + semaphore);
  *status = kExitListRequestFailed;
}

}  // namespace

bool ListRequestDue(const records::FreqSystem& system, const std::tm& today) {
  const std::uint16_t flags = system.SystemFlags;
  // The bit for today's weekday (tm_wday, 0 = Sunday) must be set, or no schedule applies today.
  if ((flags & records::SystemDayBit(today.tm_wday)) == 0) return false;
  // A weekly list is due whenever the stored day-of-year differs from today. A second run on the
  // same day finds the two equal and skips the system.
  if ((flags & records::kSysWeekly) && system.LastListDay != today.tm_yday) return true;
  // For example, with a last stamp of day 40, day 53 gives 13 days and the list is not due, while
  // day 54 gives 14 and it is. tm_year + 1900 is the full year the count needs across the year
  // end.
  if ((flags & records::kSysBiWeekly) &&
      platform::DaysSinceDayStamp(system.LastListDay, today.tm_yday, today.tm_year + 1900) >= kBiWeeklyDays)
    return true;
  // A monthly list compares only the month number, so it comes due on the first selected weekday
  // of each new month.
  return (flags & records::kSysMonthly) && system.LastListMonth != today.tm_mon;
}

bool RequestDirectoryUsable(frame::BatchFrame& frame) {
  const records::SetupRecord& setup = frame.setup;
  // When an outbound directory is set, only that directory is checked; otherwise the netmail
  // directory is checked.
  if (!setup.OutboundDir.empty()) return frame::CheckDirectories(frame, {{"Outbound", setup.OutboundDir, true}});
  return frame::CheckDirectories(frame, {{"Netmail", setup.NetmailDir, true}});
}

int RequestAllLists(frame::BatchFrame& frame) {
  const std::string path = frame.door_dir + std::string(records::kSystemsFileName);
  records::SystemsRead read;
  if (!ReadSystemsFile(frame, path, read)) return kExitNoSystems;
  int status = 0;
  bool written = false;
  for (const records::FreqSystem& system : read.systems) {
    // Systems that name no master list have nothing to request and are skipped.
    if (system.AllFilesName.empty()) continue;
    if (RequestList(frame, system, &status)) written = true;
  }
  // FREQ creates the semaphore only when at least one request was written.
  if (written) CreateRescanSemaphore(frame, &status);
  return status;
}

int RequestDueLists(frame::BatchFrame& frame) {
  const std::tm today = platform::LocalNow();
  const std::string path = frame.door_dir + std::string(records::kSystemsFileName);
  records::SystemsRead read;
  if (!ReadSystemsFile(frame, path, read)) return kExitNoSystems;
  int status = 0;
  for (std::size_t slot = 0; slot < read.systems.size(); ++slot) {
    // The record is copied, so the stamps reach the file only through WriteSystem.
    records::FreqSystem system = read.systems[slot];
    if (system.AllFilesName.empty() || !ListRequestDue(system, today)) continue;
    // A failed request leaves the stamps unchanged, so the system is still due on the next run.
    if (!RequestList(frame, system, &status)) continue;
    system.LastListDay = static_cast<std::int16_t>(today.tm_yday);
    system.LastListMonth = static_cast<std::int16_t>(today.tm_mon);
    // The slot is the record's position as read, so the write overwrites that same record.
    if (records::WriteSystem(path, static_cast<std::int64_t>(slot), system) != 0) {
      frame.Log("\xFE ERROR: Unable to update " + frame::PathForError(path));
      status = kExitListRequestFailed;
    }
  }
  // Unlike FREQ, the semaphore is created even when no system was due.
  CreateRescanSemaphore(frame, &status);
  return status;
}

}  // namespace vs::maint
