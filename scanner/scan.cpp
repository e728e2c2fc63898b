#include "scanner/scan.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "doorkit/kit_config.h"
#include "platform/ascii_text.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/find_files.h"
#include "records/list_database.h"
#include "records/request_queue.h"
#include "records/systems_file.h"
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
    frame.Log(frame::Format("\xFE %d file name(s) longer than 12 characters skipped in %s", found.skipped_long,
                            dir.c_str()));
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
  FilesBbsForm files_bbs_form = FilesBbsForm::kOneLine;
  notice::PendingWork work;
};

// One delivered file as decided before the queue is replaced: its list
// entry, the password of its file area, and the notices and charge of the
// run's pending work (from first_item, item_count of them).
struct Delivery {
  std::size_t request = 0;
  records::ListEntry entry;
  std::string password;
  std::size_t first_item = 0;
  std::size_t item_count = 0;
};

// Looks the file up and writes the notices and the charge as pending items.
// Nothing when the list database cannot tell about the file.
std::optional<Delivery> PrepareDelivery(Run& run, std::size_t r, const records::FreqSystem& system,
                                        std::vector<notice::PendingItem>& items) {
  frame::BatchFrame& frame = run.frame;
  const records::SetupRecord& setup = frame.setup;
  const QueuedRequest& delivered = run.table[r];
  frame.Print(".");
  const std::string list_path = frame.door_dir + system.ListName + ".DAT";
  records::ListLookup lookup = records::FindListEntry(list_path, delivered.FileName);
  if (lookup.error != 0) {
    frame.Print("\n\r \xFE ERROR: Unable to open " + list_path);
    frame.Print("\n\r " + frame::SystemErrorText(errno));
    frame.Log("\xFE **ERROR** Unable to open " + list_path);
    return std::nullopt;
  }
  frame.Print("\n\r \xFE Fetching File Description");
  if (!lookup.found) return std::nullopt;
  Delivery delivery;
  delivery.request = r;
  delivery.entry = lookup.entry;
  const records::ListEntry& entry = delivery.entry;
  if (!frame::IsPlainFileName(entry.FileName)) {
    frame.Log("\xFE Skipped unsafe file name " + entry.FileName + " in " + list_path);
    return std::nullopt;
  }
  // One password per file: the file database holds one, so every caller told
  // about the file must get that one, also when it was registered before.
  if (ProtectedMode(setup) && HasBit(setup.BbsType, records::kBbsRemoteAccess)) {
    std::optional<std::string> kept = RegisteredPassword(setup.FileAreaPath, setup.FileArea, entry.FileName);
    delivery.password = kept ? *kept : MakeDownloadPassword();
  }
  delivery.first_item = items.size();
  for (std::size_t k = r; k < run.table.size(); ++k) {
    const QueuedRequest& told = run.table[k];
    if (!platform::EqualsIgnoreCase(told.FileName, entry.FileName)) continue;
    if (told.State != records::kStateReceived && told.State != records::kStateSent) continue;
    notice::PendingItem notice;
    notice.user = told.UserName;
    notice.text = NoticeText(setup, delivered, told, entry, delivery.password);
    items.push_back(std::move(notice));
    // Only the delivered request's own caller pays, once.
    if (k == r && setup.CostPer100K > 0) items.push_back(ChargeItem(delivered));
  }
  delivery.item_count = items.size() - delivery.first_item;
  return delivery;
}

// After the queue replace: the notices and charges, and the file's
// registration. Result: items kept for a later run.
int Deliver(Run& run, const Delivery& delivery, const std::vector<std::size_t>& ids) {
  frame::BatchFrame& frame = run.frame;
  const records::SetupRecord& setup = frame.setup;
  const QueuedRequest& delivered = run.table[delivery.request];
  const records::ListEntry& entry = delivery.entry;
  const bool remote_access = HasBit(setup.BbsType, records::kBbsRemoteAccess);
  const bool others = !remote_access && !HasBit(setup.BbsType, records::kBbsProBoard) &&
                      HasBit(setup.BbsType, records::kBbsOthers);

  const std::vector<std::size_t> own(ids.begin() + static_cast<std::ptrdiff_t>(delivery.first_item),
                                     ids.begin() + static_cast<std::ptrdiff_t>(delivery.first_item + delivery.item_count));
  const int kept = notice::WorkOff(run.work, own, notice::AccountsPath(frame), ScannerReports(frame, run.poster));

  // One entry however many callers asked: a second line for the same name
  // makes the BBS's import fail.
  if (others && !AddToFilesBbs(setup.ReceivedDir, entry, run.files_bbs_form)) {
    frame.Log("\xFE Unable to update " + setup.ReceivedDir + "FILES.BBS");
  }

  if (remote_access) {
    if (RegisterRemoteAccess(frame, delivery.password, setup.FileAreaPath, setup.ReceivedDir, setup.FileArea, entry)) {
      frame.Print("\n\r \xFE RA FDB updated");
      frame.Log("\xFE RA FDB updated for file " + entry.FileName);
    } else {
      frame.Print("\n\r \xFE Error Updating RA FDB");
      frame.Log("\xFE Unable to update RA FDB");
    }
  } else if (HasBit(setup.BbsType, records::kBbsProBoard)) {
    const bool personal = ProtectedMode(setup);
    if (RegisterProBoard(frame, personal ? ProBoardMode::kPersonalFile : ProBoardMode::kFilesBbs,
                         personal ? setup.FileAreaPath : setup.ReceivedDir, delivered, entry, run.files_bbs_form)) {
      frame.Print("\n\r \xFE ProBoard FDB updated");
      frame.Log("\xFE Proboard FDB updated for file " + entry.FileName);
    } else {
      frame.Print("\n\r \xFE Error Updating RA FDB");
      frame.Log("\xFE Unable to update Proboard FDB");
    }
  }
  return kept;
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
    if (maint.empty()) maint = frame::FindExternalProgram(frame, "VSDMAINT.EXE", false);
    if (maint.empty()) {
      frame.Log("\xFE VSDMAINT.EXE not found, master list " + file.dir + file.name + " left alone");
      return false;
    }
    const platform::HostPath host = platform::ToHostPath(file.dir + file.name);
    if (!host.ok) return false;
    frame.Print("\n\r \xFE Master list [" + file.dir + file.name + "] of " + named[0]->SystemName);
    const platform::SpawnResult run = frame.run_program(maint, {"ARRIVED", named[0]->SystemAddress, host.path});
    if (!run.started) {
      frame::LogSpawnError(frame, run);
      return false;
    }
    frame.Log(frame::Format("\xFE VSDMAINT ARRIVED %s %s: exit code %d", named[0]->SystemAddress.c_str(),
                            file.name.c_str(), run.exit_code));
    return !platform::FileExists(file.dir + file.name);
  });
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
  const records::SetupRecord& setup = frame.setup;
  Run run{frame, {}, {}, {}, {}, {}, {}};
  if (doorkit::ReadKitConfig(frame.door_dir + "VOSTRAND.CFG").config.files_bbs_multi_line) {
    run.files_bbs_form = FilesBbsForm::kMultiLine;
  }
  run.poster = frame::FindExternalProgram(frame, "VSDIMPRT.EXE", true);
  if (run.poster.empty()) return kExitProgramMissing;
  int kept = 0;
  if (!notice::StartPendingWork(frame, run.work, ScannerReports(frame, run.poster), &kept))
    return Finish(frame, kExitQueueUnavailable);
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
  if (platform::FileExists(queue_path)) {
    if (int error = run.queue.Begin(queue_path); error != 0) {
      frame.Print("\n\r \xFE ERROR: Unable to open " + queue_path);
      frame.Log(frame::Format("\xFE **ERROR** Unable to open %s (DOS error %d)", queue_path.c_str(), error));
      return Finish(frame, kExitQueueUnavailable);
    }
    frame.Print("\n\r \xFE Reading FREQ queue database");
    QueuedRequest request;
    while (run.table.size() < kOpenRequestTableSize && run.queue.ReadNext(request)) {
      if (request.State != records::kStateReceived && request.State != records::kStateDeleted) {
        run.table.push_back(request);
      }
    }
  }
  if (run.table.empty()) {
    frame.Print("\n\r \xFE No File requested by User in FREQ queue");
    frame.Log("\xFE No File requested by User in FREQ queue");
    return done_code;
  }

  frame.Print("\n\r \xFE Scanning for FREQ File in Inbound directories");
  frame.Print("\n\r \xFE Scanning for SYSTEM database");

  int moved = 0;
  for (const InboundFile& file : run.inbound) {
    for (QueuedRequest& request : run.table) {
      if (!platform::EqualsIgnoreCase(request.FileName, file.name) || !request.IsOpen()) continue;
      const std::string source = file.dir + file.name;
      const std::string& dest = setup.ReceivedDir;
      frame.Print("\n\r \xFE Moving [" + source + "] to [" + dest + "]");
      // Undone by the next run should this one die before the queue shows
      // the delivery; with no record of it, no move.
      if (!run.work.RecordMove(run.queue.inode(), source, platform::UpperAscii(dest + file.name))) {
        frame.Print("\n\r \xFE ERROR: Unable to write " + frame.door_dir + std::string(notice::kPendingFileName));
        frame.Log("\xFE **ERROR** Unable to write " + frame.door_dir + std::string(notice::kPendingFileName) + ", " +
                  source + " not moved");
        return Finish(frame, kExitQueueUnavailable);  // the files moved so far go back
      }
      if (frame::MoveFiles(frame, source, dest) == frame::kMoveDone) {
        frame.Print("\n\r \xFE [" + source + "] moved to [" + dest + "]");
        frame.Log("\xFE Moved " + source + " to " + dest);
        request.State = records::kStateReceived;
        ++moved;
      } else {
        frame.Print("\n\r \xFE Unable to Moved " + source + " to " + dest);
        frame.Log("\xFE Unable to moved " + source + " to " + dest);
      }
    }
  }
  if (moved == 0) {
    frame.Print("\n\r \xFE No file in inbound directory matches files user requested");
    frame.Log("\xFE No Work done");
    return Finish(frame, done_code);
  }

  const std::string systems_path = frame.door_dir + std::string(records::kSystemsFileName);
  records::SystemsRead systems = records::ReadSystems(systems_path);
  if (systems.error != 0) {
    frame.Print("\n\r \xFE ERROR: Unable to Open " + systems_path);
    frame.Print("\n\r " + frame::SystemErrorText(errno));
    frame.Log("\xFE **ERROR** Unable to Open " + systems_path);
    return kExitSystemsMissing;
  }
  frame.Print(frame::Format("\n\r \xFE %d of %d File request(s) have been received", moved,
                            static_cast<int>(run.table.size())));

  std::vector<Delivery> deliveries;
  std::vector<notice::PendingItem> items;
  for (std::size_t r = 0; r < run.table.size(); ++r) {
    if (run.table[r].State != records::kStateReceived) continue;
    for (const records::FreqSystem& system : systems.systems) {
      if (!platform::EqualsIgnoreCase(system.SystemAddress, run.table[r].SystemAddress)) continue;
      if (std::optional<Delivery> delivery = PrepareDelivery(run, r, system, items)) deliveries.push_back(*delivery);
      break;
    }
  }

  // The queue shows the deliveries before anyone is told or charged, and the
  // notices and charges are on the disk before the queue shows them; the
  // table keeps REC, which the notices and online messages go by.
  std::vector<QueuedRequest> after = run.table;
  for (QueuedRequest& request : after) {
    if (request.State == records::kStateReceived) request.State = records::kStateDeleted;
  }
  std::vector<std::size_t> ids;
  std::string error;
  const bool replaced = run.queue.Replace(after, &error, [&](std::uint64_t inode) {
    return run.work.AddBatch(inode, items, &ids);
  });
  run.work.SettleBatch(replaced);
  if (!replaced) {
    frame.Print(kUpdatingQueue);
    frame.Print("\n\r \xFE ERROR: Unable to update " + queue_path + ": " + error);
    frame.Log("\xFE **ERROR** Unable to update " + queue_path + ", queue left as it was: " + error);
    // The requests stay open, so their files go back where the next run looks.
    frame.Log(frame::Format("\xFE %d arrived file(s) put back into the inbound", run.work.UndoMoves()));
    return Finish(frame, kExitQueueUnavailable);
  }

  for (const Delivery& delivery : deliveries) kept += Deliver(run, delivery, ids);
  if (HasBit(setup.BbsType, records::kBbsRemoteAccess)) SendOnlineMessages(frame, run.table);

  frame.Print(kUpdatingQueue);
  run.work.Close();
  return Finish(frame, kept > 0 ? kExitWorkKept : 0);
}

}  // namespace vs::scanner
