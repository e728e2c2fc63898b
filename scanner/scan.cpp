#include "scanner/scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>

#include "doorkit/kit_config.h"
#include "history/history.h"
#include "platform/ascii_text.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/find_files.h"
#include "records/list_database.h"
#include "records/request_queue.h"
#include "records/systems_file.h"
#include "scanner/after_delivery.h"
#include "scanner/delivery.h"
#include "scanner/registration.h"

namespace vs::scanner {
namespace {

using records::QueuedRequest;

// Printed where the text writes the queue back, which is after the notices
// on success and in place of them when the queue cannot be replaced.
constexpr const char* kUpdatingQueue = "\n\r \xFE Updating/Packing FREQ list database";

bool HasBit(std::uint16_t value, std::uint16_t bit) { return (value & bit) != 0; }

void ScanDirectory(frame::BatchFrame& frame, const char* label, const std::string& dir,
                   std::vector<InboundFile>& table) {
  std::string where = frame::Format("[%s] directory: %s", label, dir.c_str());
  frame.Print("\n\r \xFE Working on " + where);
  frame.Log("\xFE Working on " + where);
  platform::FindResult found = platform::FindFiles(dir + "*.*");
  if (!found.ok) frame.Log("\xFE " + found.error);
  if (found.skipped_long > 0) {
    frame.Log(
        frame::Format("\xFE %d file name(s) longer than 12 characters skipped in %s", found.skipped_long, dir.c_str()));
  }
  for (const platform::FoundFile& file : found.files) {
    if (table.size() >= kInboundTableSize) break;
    // Wildcards or separators in a name would let it reach other files.
    if (!frame::IsPlainFileName(file.name) || file.name.find_first_of("*?") != std::string::npos) {
      frame.Log("\xFE Skipped unsafe file name " + dir + file.name);
      continue;
    }
    // Only ordinary files: a link would carry whatever it points at into
    // the file area.
    struct stat st;
    if (lstat(file.host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      frame.Log("\xFE Skipped link or special file " + dir + file.name);
      continue;
    }
    table.push_back({file.name, dir});
  }
}

// Holds the queue from reading to replacing.
struct Run {
  frame::BatchFrame& frame;
  std::string poster;
  std::vector<InboundFile> inbound;
  records::QueueRewrite queue;
  std::vector<QueuedRequest> table;
  journal::PendingWork work;
  journal::PendingReports reports;
  bool after_delivery_failed = false;                 // VOSTRAND.CFG's AfterDelivery failed for some file
  std::map<std::string, std::int64_t> arrived_bytes;  // by upper-case file name
};

std::int64_t FileBytes(const std::string& dos_path) {
  const platform::HostPath host = platform::ToHostPath(dos_path);
  struct stat info;
  return host.ok && stat(host.path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

// One history row per request the run closed by a delivery.
void RecordDeliveries(const Run& run) {
  std::vector<history::Row> rows;
  for (const QueuedRequest& request : run.table) {
    if (request.State != records::kStateReceived) continue;
    history::Row row = history::RequestRow(history::Event::kDelivered, request);
    const auto bytes = run.arrived_bytes.find(platform::UpperAscii(request.FileName));
    if (bytes != run.arrived_bytes.end()) row.size = bytes->second;
    rows.push_back(std::move(row));
  }
  history::RecordInDoorDir(run.frame.door_dir, frame::MarkedReport(run.frame), rows);
}

// The same file from the same system, delivered by one move.
bool SameDelivery(const QueuedRequest& a, const QueuedRequest& b) {
  return a.State == records::kStateReceived && b.State == records::kStateReceived &&
         platform::EqualsIgnoreCase(a.FileName, b.FileName) &&
         platform::EqualsIgnoreCase(a.SystemAddress, b.SystemAddress);
}

// Request r is told about with an earlier one of the same delivery.
bool DeliveredBefore(const std::vector<QueuedRequest>& table, std::size_t r) {
  return std::any_of(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(r),
                     [&](const QueuedRequest& earlier) { return SameDelivery(earlier, table[r]); });
}

// Looks the file up and writes its delivery as pending items: its
// registration, then the notice and the charge of each request it delivers. Nothing
// when the list database cannot tell about the file.
void PrepareDelivery(Run& run, std::size_t r, const records::FreqSystem& system,
                     std::vector<journal::PendingItem>& items) {
  frame::BatchFrame& frame = run.frame;
  const records::SetupRecord& setup = frame.setup;
  const QueuedRequest& delivered = run.table[r];
  frame.Print(".");
  const std::string list_path = frame.door_dir + system.ListName + ".DAT";
  records::ListLookup lookup = records::FindListEntry(list_path, delivered.FileName);
  if (lookup.error != 0) {
    frame.PrintError("\n\r \xFE ERROR: Unable to open " + frame::PathForError(list_path));
    frame.PrintError("\n\r " + frame::SystemErrorText(errno));
    frame.Log("\xFE **ERROR** Unable to open " + frame::PathForError(list_path));
    return;
  }
  frame.Print("\n\r \xFE Fetching File Description");
  if (!lookup.found) return;
  const records::ListEntry& entry = lookup.entry;
  if (!frame::IsPlainFileName(entry.FileName)) {
    frame.Log("\xFE Skipped unsafe file name " + entry.FileName + " in " + list_path);
    return;
  }
  // One password per file: the file database holds one, so every caller told
  // about the file must get that one, also when it was registered before.
  std::string password;
  if (ProtectedMode(setup) && HasBit(setup.BbsType, records::kBbsRemoteAccess)) {
    std::optional<std::string> kept = RegisteredPassword(setup.FileAreaPath, setup.FileArea, entry.FileName);
    password = kept ? *kept : MakeDownloadPassword();
  }
  // The file is registered (and the sysop's AfterDelivery has listed it)
  // before its callers read of it.
  journal::PendingItem registration;
  registration.kind = journal::PendingItem::Kind::kRegistration;
  registration.user = delivered.UserName;
  registration.entry = entry;
  registration.password = password;
  items.push_back(std::move(registration));
  // Every request the file delivers: each caller told once and charged
  // his own request's cost.
  for (std::size_t k = r; k < run.table.size(); ++k) {
    const QueuedRequest& told = run.table[k];
    if (!SameDelivery(told, delivered)) continue;
    journal::PendingItem notice;
    notice.user = told.UserName;
    notice.text = NoticeText(setup, delivered, told, entry, password);
    items.push_back(std::move(notice));
    if (setup.CostPer100K > 0) items.push_back(ChargeItem(told));
  }
}

// A file named like the master list of exactly one system is that system's
// new list: vsdmaint ARRIVED converts it. A name several systems share is
// left alone (only the mailer, which knows the sender, can tell). What
// vsdmaint leaves in the inbound goes on to the delivery.
void HandOverMasterLists(frame::BatchFrame& frame, std::vector<InboundFile>& inbound) {
  const records::SystemsRead read = records::ReadSystems(frame.door_dir + std::string(records::kSystemsFileName));
  if (read.error != 0) return;
  std::string maint;
  std::erase_if(inbound, [&](const InboundFile& file) {
    std::vector<const records::FreqSystem*> named;
    for (const records::FreqSystem& system : read.systems) {
      if (!system.AllFilesName.empty() && platform::EqualsIgnoreCase(system.AllFilesName, file.name))
        named.push_back(&system);
    }
    if (named.size() > 1) {
      frame.Log(frame::Format("\xFE %s%s names the master list of %d systems, left alone", file.dir.c_str(),
                              file.name.c_str(), static_cast<int>(named.size())));
    }
    if (named.size() != 1) return false;
    if (maint.empty()) maint = frame::FindExternalProgram(frame, "vsdmaint", false);
    if (maint.empty()) {
      frame.Log("\xFE vsdmaint not found, master list " + file.dir + file.name + " left alone");
      return false;
    }
    const platform::HostPath host = platform::ToHostPath(file.dir + file.name);
    if (!host.ok) return false;
    frame.Print("\n\r \xFE Master list [" + file.dir + file.name + "] of " + named[0]->SystemName);
    const platform::SpawnResult run = frame.RunChild(maint, {"ARRIVED", named[0]->SystemAddress, host.path});
    if (!run.started) {
      frame::LogSpawnError(frame, run);
      return false;
    }
    frame.Log(frame::Format("\xFE VSDMAINT ARRIVED %s %s: exit code %d", named[0]->SystemAddress.c_str(),
                            file.name.c_str(), run.exit_code));
    return !platform::FileExists(file.dir + file.name);
  });
}

// One arrived file delivers every open request for it from the system the
// first one asked: each becomes REC. Result: how many.
int CloseDelivered(std::vector<QueuedRequest>& table, const QueuedRequest& first) {
  const std::string file = first.FileName;
  const std::string system = first.SystemAddress;
  int closed = 0;
  for (QueuedRequest& request : table) {
    if (!request.IsOpen() || !platform::EqualsIgnoreCase(request.FileName, file) ||
        !platform::EqualsIgnoreCase(request.SystemAddress, system))
      continue;
    request.State = records::kStateReceived;
    ++closed;
  }
  return closed;
}

// VOSTRAND.CFG, with a warning for each line it could not read.
doorkit::KitConfig ReadScannerConfig(frame::BatchFrame& frame) {
  const doorkit::ConfigResult read_config = doorkit::ReadKitConfig(frame.door_dir + "VOSTRAND.CFG");
  // A line that cannot be read may switch off what the sysop added (an
  // AfterDelivery line joined to the one before): the console says so too.
  for (const std::string& warning : read_config.warnings) {
    frame.PrintError("\n\r \xFE WARNING: " + warning);
    frame.Log("\xFE WARNING: " + warning);
  }
  return read_config.config;
}

bool CheckScannerDirectories(frame::BatchFrame& frame) {
  const records::SetupRecord& setup = frame.setup;
  const bool file_database = HasBit(setup.BbsType, records::kBbsRemoteAccess) ||
                             (HasBit(setup.BbsType, records::kBbsProBoard) && ProtectedMode(setup));
  // RemoteAccess's file database lives in three folders of the area path.
  const auto fdb_folder = [&](const char* folder) {
    return HasBit(setup.BbsType, records::kBbsRemoteAccess) && !setup.FileAreaPath.empty() ? setup.FileAreaPath + folder
                                                                                           : std::string();
  };
  return frame::CheckDirectories(frame, {{"Inbound", setup.InboundDir, true},
                                         {"Inbound Secure", setup.SecureInboundDir, true},
                                         {"Received files", setup.ReceivedDir, true},
                                         {"File database", file_database ? setup.FileAreaPath : "", true},
                                         {"File database header", fdb_folder("hdr\\"), true},
                                         {"File database index", fdb_folder("idx\\"), true},
                                         {"File database text", fdb_folder("txt\\"), true}});
}

// The sysop's command lists each registered file in the BBS's own file
// database, before its callers are told (also for a registration an
// earlier run left).
void AddAfterDelivery(Run& run, const std::vector<std::string>& command) {
  if (command.empty()) return;
  run.reports.register_file = [&run, command,
                               register_file = run.reports.register_file](const journal::PendingItem& item) {
    if (!register_file(item)) return false;
    if (!RunAfterDelivery(run.frame, command, run.frame.setup.ReceivedDir, item.entry)) {
      run.after_delivery_failed = true;
    }
    return true;
  };
}

// Locks the queue and reads its open requests into the run's table; a
// missing queue holds none. False when the queue cannot be opened.
bool ReadOpenRequests(Run& run, const std::string& queue_path) {
  frame::BatchFrame& frame = run.frame;
  if (!platform::FileExists(queue_path)) return true;
  if (int error = run.queue.Begin(queue_path); error != 0) {
    frame.PrintError("\n\r \xFE ERROR: Unable to open " + frame::PathForError(queue_path));
    frame.Log(frame::Format("\xFE **ERROR** Unable to open %s (DOS error %d)", frame::PathForError(queue_path).c_str(),
                            error));
    return false;
  }
  frame.Print("\n\r \xFE Reading FREQ queue database");
  QueuedRequest request;
  while (run.table.size() < kOpenRequestTableSize && run.queue.ReadNext(request)) {
    if (request.State != records::kStateReceived && request.State != records::kStateDeleted) {
      run.table.push_back(request);
    }
  }
  return true;
}

struct Moves {
  int moved = 0;             // requests closed by the moved files
  bool move_failed = false;  // some file could not be moved
  bool unrecorded = false;   // the journal could not take a move: the run stops there
};

// Each inbound file an open request names goes to the received directory
// and closes the requests it delivers.
Moves MoveArrivals(Run& run) {
  frame::BatchFrame& frame = run.frame;
  Moves moves;
  for (const InboundFile& file : run.inbound) {
    const auto first = std::find_if(run.table.begin(), run.table.end(), [&](const QueuedRequest& request) {
      return request.IsOpen() && platform::EqualsIgnoreCase(request.FileName, file.name);
    });
    if (first == run.table.end()) continue;
    const std::string source = file.dir + file.name;
    const std::string& dest = frame.setup.ReceivedDir;
    frame.Print("\n\r \xFE Moving [" + source + "] to [" + dest + "]");
    // Undone by the next run should this one die before the queue shows
    // the delivery; with no record of it, no move.
    if (!run.work.RecordMove(run.queue.inode(), source, platform::UpperAscii(dest + file.name))) {
      frame.PrintError("\n\r \xFE ERROR: Unable to write " + frame.door_dir + std::string(journal::kPendingFileName));
      frame.Log("\xFE **ERROR** Unable to write " + frame.door_dir + std::string(journal::kPendingFileName) + ", " +
                source + " not moved");
      moves.unrecorded = true;
      return moves;
    }
    std::string failure;
    const std::int64_t bytes = FileBytes(source);
    if (frame::MoveFiles(frame, source, dest, &failure) != frame::kMoveDone) {
      frame.PrintError("\n\r \xFE Unable to Moved " + source + " to " + dest + ": " + failure);
      frame.Log("\xFE Unable to moved " + source + " to " + dest + ": " + failure);
      moves.move_failed = true;
      continue;
    }
    frame.Print("\n\r \xFE [" + source + "] moved to [" + dest + "]");
    frame.Log("\xFE Moved " + source + " to " + dest);
    run.arrived_bytes[platform::UpperAscii(file.name)] = bytes;
    moves.moved += CloseDelivered(run.table, *first);
  }
  return moves;
}

// The systems file, which names each delivery's list database; none after
// telling why it cannot be read.
std::optional<records::SystemsRead> ReadDeliverySystems(frame::BatchFrame& frame) {
  const std::string systems_path = frame.door_dir + std::string(records::kSystemsFileName);
  records::SystemsRead systems = records::ReadSystems(systems_path);
  if (systems.error != 0) {
    frame.PrintError("\n\r \xFE ERROR: Unable to Open " + frame::PathForError(systems_path));
    frame.PrintError("\n\r " + frame::SystemErrorText(errno));
    frame.Log("\xFE **ERROR** Unable to Open " + frame::PathForError(systems_path));
    return std::nullopt;
  }
  return systems;
}

// The pending items of the run's deliveries: each delivered file's, then on
// RemoteAccess an online message for each request delivered.
std::vector<journal::PendingItem> DeliveryItems(Run& run, const std::vector<records::FreqSystem>& systems) {
  std::vector<journal::PendingItem> items;
  for (std::size_t r = 0; r < run.table.size(); ++r) {
    if (run.table[r].State != records::kStateReceived || DeliveredBefore(run.table, r)) continue;
    for (const records::FreqSystem& system : systems) {
      if (!platform::EqualsIgnoreCase(system.SystemAddress, run.table[r].SystemAddress)) continue;
      PrepareDelivery(run, r, system, items);
      break;
    }
  }
  if (HasBit(run.frame.setup.BbsType, records::kBbsRemoteAccess)) {
    for (const QueuedRequest& request : run.table) {
      if (request.State != records::kStateReceived) continue;
      journal::PendingItem online;
      online.kind = journal::PendingItem::Kind::kOnlineMessage;
      online.user = request.UserName;
      items.push_back(std::move(online));
    }
  }
  return items;
}

// The queue shows the deliveries before anyone is told, charged or sent
// a file, and all of that is on the disk before the queue shows them.
// ids: the journal's ids of items. False, the moves undone, when the queue
// cannot be replaced.
bool ReplaceQueue(Run& run, const std::string& queue_path, const std::vector<journal::PendingItem>& items,
                  std::vector<std::size_t>& ids) {
  frame::BatchFrame& frame = run.frame;
  std::vector<QueuedRequest> after = run.table;
  for (QueuedRequest& request : after) {
    if (request.State == records::kStateReceived) request.State = records::kStateDeleted;
  }
  std::string error;
  const bool replaced =
      run.queue.Replace(after, &error, [&](std::uint64_t inode) { return run.work.AddBatch(inode, items, &ids); });
  run.work.SettleBatch(replaced);
  if (!replaced) {
    frame.Print(kUpdatingQueue);
    frame.PrintError("\n\r \xFE ERROR: Unable to update " + frame::PathForError(queue_path) + ": " + error);
    frame.Log("\xFE **ERROR** Unable to update " + frame::PathForError(queue_path) +
              ", queue left as it was: " + error);
    // The requests stay open, so their files go back where the next run looks.
    frame.Log(frame::Format("\xFE %d arrived file(s) put back into the inbound", run.work.UndoMoves()));
  }
  return replaced;
}

int Finish(frame::BatchFrame& frame, int exit_code) {
  frame.Print("\n\r\n\r");
  return exit_code;
}

}  // namespace

std::vector<InboundFile> ScanInbound(frame::BatchFrame& frame) {
  std::vector<InboundFile> table;
  if (!frame.setup.InboundDir.empty()) ScanDirectory(frame, "Inbound", frame.setup.InboundDir, table);
  if (!frame.setup.SecureInboundDir.empty()) {
    ScanDirectory(frame, "Inbound Secure", frame.setup.SecureInboundDir, table);
  }
  return table;
}

int RunScanner(frame::BatchFrame& frame) {
  Run run{frame, {}, {}, {}, {}, {}, {}, false, {}};
  const doorkit::KitConfig config = ReadScannerConfig(frame);
  const FilesBbsForm files_bbs_form = config.files_bbs_multi_line ? FilesBbsForm::kMultiLine : FilesBbsForm::kOneLine;
  if (!CheckScannerDirectories(frame)) return Finish(frame, kExitDirectoryUnusable);
  run.poster = frame::FindExternalProgram(frame, "vsdimprt", true);
  if (run.poster.empty()) return kExitProgramMissing;
  run.reports = ScannerReports(frame, run.poster, files_bbs_form);
  AddAfterDelivery(run, config.after_delivery);
  int kept = 0;
  if (!journal::StartPendingWork(frame, run.work, run.reports, &kept)) return Finish(frame, kExitQueueUnavailable);
  const int done_code = kept > 0 ? kExitWorkKept : 0;

  run.inbound = ScanInbound(frame);
  HandOverMasterLists(frame, run.inbound);
  if (run.inbound.empty()) {
    frame.Print("\n\r \xFE No Incoming File detected");
    frame.Log("\xFE No Incoming File found");
    return done_code;
  }

  // The queue stays locked from here to its replacement, which comes before
  // any poster runs: a door's append waits only for the moves, not for the
  // notices.
  const std::string queue_path = frame.door_dir + std::string(records::kQueueFileName);
  if (!ReadOpenRequests(run, queue_path)) return Finish(frame, kExitQueueUnavailable);
  if (run.table.empty()) {
    frame.Print("\n\r \xFE No File requested by User in FREQ queue");
    frame.Log("\xFE No File requested by User in FREQ queue");
    return done_code;
  }

  frame.Print("\n\r \xFE Scanning for FREQ File in Inbound directories");
  frame.Print("\n\r \xFE Scanning for SYSTEM database");

  const Moves moves = MoveArrivals(run);
  if (moves.unrecorded) return Finish(frame, kExitQueueUnavailable);  // the files moved so far go back
  const int end_code = done_code != 0 ? done_code : moves.move_failed ? kExitMoveFailed : 0;
  if (moves.moved == 0) {
    if (!moves.move_failed) {
      frame.Print("\n\r \xFE No file in inbound directory matches files user requested");
      frame.Log("\xFE No Work done");
    }
    return Finish(frame, end_code);
  }

  const std::optional<records::SystemsRead> systems = ReadDeliverySystems(frame);
  if (!systems) return kExitSystemsMissing;
  frame.Print(frame::Format("\n\r \xFE %d of %d File request(s) have been received", moves.moved,
                            static_cast<int>(run.table.size())));

  const std::vector<journal::PendingItem> items = DeliveryItems(run, systems->systems);
  std::vector<std::size_t> ids;
  if (!ReplaceQueue(run, queue_path, items, ids)) return Finish(frame, kExitQueueUnavailable);

  RecordDeliveries(run);
  kept += journal::WorkOff(run.work, ids, journal::AccountsPath(frame), run.reports);

  frame.Print(kUpdatingQueue);
  run.work.Close();
  if (kept > 0) return Finish(frame, kExitWorkKept);
  return Finish(frame, end_code != 0 ? end_code : run.after_delivery_failed ? kExitAfterDeliveryFailed : 0);
}

}  // namespace vs::scanner
