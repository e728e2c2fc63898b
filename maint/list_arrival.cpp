#include "maint/list_arrival.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

#include "history/history.h"
#include "maint/convert.h"
#include "maint/convert_settings.h"
#include "maint/master_lists.h"
#include "maint/received_file.h"
#include "platform/ascii_text.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/group_mode.h"
#include "records/list_requests.h"
#include "records/list_switches.h"
#include "formats/net_address.h"
#include "records/request_queue.h"
#include "records/systems_file.h"

namespace vs::maint {
namespace {

namespace fs = std::filesystem;
using frame::Format;
using records::FreqSystem;

constexpr std::size_t kSniffSize = 4096;

bool SameAddress(const std::string& system_address, const formats::NetAddress& address) {
  formats::NetAddress parsed;
  return formats::ParseNetAddress(system_address, parsed) >= 3 && parsed == address;
}

// A caller's open request for this name to this system: the file is the
// caller's, left for vsdscan to deliver.
bool CallerAskedFor(const frame::BatchFrame& frame, const std::string& name, const formats::NetAddress& address) {
  const records::QueueRead queue = records::ReadQueue(frame.door_dir + std::string(records::kQueueFileName));
  for (const records::QueuedRequest& request : queue.records) {
    if (request.IsOpen() && platform::EqualsIgnoreCase(request.FileName, name) &&
        SameAddress(request.SystemAddress, address))
      return true;
  }
  return false;
}

bool RequestOpenFor(const std::vector<records::ListRequest>& requests, const FreqSystem& system, int keep_days) {
  const std::tm today = platform::LocalNow();
  for (const records::ListRequest& request : requests) {
    if (platform::EqualsIgnoreCase(request.list_name, system.ListName) &&
        platform::EqualsIgnoreCase(request.address, system.SystemAddress) &&
        records::ListRequestOpen(request, today, keep_days))
      return true;
  }
  return false;
}

constexpr const char* kWorkStem = ".unpack-";
// A work directory nobody holds is a killed run's once it is this old.
constexpr int kStaleWorkSeconds = 60;

// Removes the work directories of killed runs in parent: those that no run
// holds (a running one keeps its own locked) and that are a minute old.
void RemoveStaleWorkDirectories(const std::string& parent) {
  std::error_code error;
  const std::time_t not_after = std::time(nullptr) - kStaleWorkSeconds;
  for (const fs::directory_entry& entry : fs::directory_iterator(parent, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != std::string_view(kWorkStem).size() + 6 || !name.starts_with(kWorkStem)) continue;
    const int fd = open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_mtime <= not_after && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fs::remove_all(entry.path(), error);
    }
    close(fd);
  }
}

// The unpack directory, held (locked) while the run uses it and removed
// with everything in it at its end; a killed run's is removed by the next.
class WorkDirectory {
 public:
  explicit WorkDirectory(const std::string& parent) {
    RemoveStaleWorkDirectories(parent);
    std::string pattern = (fs::path(parent) / (std::string(kWorkStem) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    held_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held_ >= 0) (void)flock(held_, LOCK_EX | LOCK_NB);
  }
  ~WorkDirectory() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
    if (held_ >= 0) close(held_);
  }
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int held_ = -1;
};

struct Listing {
  int status = 0;  // 0, kExitListUnreadable or kExitProgramMissing
  std::string path;
};

bool ReadsAsListing(const std::string& host_path) {
  platform::File file;
  if (file.Open(host_path, platform::FlagsForMode("rb")) != 0) return false;
  std::string first(kSniffSize, '\0');
  const long got = file.Read(first.data(), first.size());
  if (got < 0) return false;
  first.resize(static_cast<std::size_t>(got));
  return first.empty() || platform::LooksLikeText(first);
}

// The arrival itself when it reads as text (or is empty); otherwise the
// listing polyxarc takes out of it into the work directory.
Listing PrepareListing(frame::BatchFrame& frame, const ReceivedFile& arrival, const std::string& member,
                       const std::string& work_dir) {
  if (ReadsAsListing(arrival.host_path)) return {0, arrival.host_path};
  const std::string polyxarc = frame::FindExternalProgram(frame, "polyxarc", false);
  if (polyxarc.empty()) {
    frame.Log("\xFE ERROR: polyxarc not found, " + arrival.name + " left where it is");
    return {kExitProgramMissing, {}};
  }
  std::vector<std::string> args = {"-L", arrival.host_path, work_dir};
  if (!member.empty()) args.push_back(member);
  const platform::SpawnResult run = frame.RunChild(polyxarc, args);
  if (!run.started) {
    frame::LogSpawnError(frame, run);
    return {kExitProgramMissing, {}};
  }
  if (run.exit_code != 0) {
    frame.Log(Format("\xFE polyxarc found no listing in %s (exit code %d)", arrival.name.c_str(), run.exit_code));
    return {kExitListUnreadable, {}};
  }
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(work_dir, error)) {
    if (entry.is_regular_file(error) && !entry.is_symlink(error)) return {0, entry.path().string()};
  }
  return {kExitListUnreadable, {}};
}

// Moves the arrival into the received-lists directory, replacing an older
// file of its name.
bool KeepArrival(frame::BatchFrame& frame, const ReceivedFile& arrival, const std::string& lists_host) {
  const std::string target = (fs::path(lists_host) / arrival.name).string();
  bool kept = std::rename(arrival.host_path.c_str(), target.c_str()) == 0;
  if (!kept && errno == EXDEV) kept = frame::CopyAndRemove(frame, arrival.host_path, target) == 0;
  if (kept) {
    platform::ShareWithDirectoryGroup(target);
    frame.Log("\xFE " + arrival.name + " kept in " + ReceivedListsDir(frame));
  } else {
    frame.Log("\xFE ERROR: Unable to move " + arrival.host_path + " to " + ReceivedListsDir(frame));
  }
  return kept;
}

void Refuse(frame::BatchFrame& frame, const std::string& what, const std::string& why) {
  frame.Print("\n\r \xFE Not taken: " + what + " (" + why + ")");
  frame.Log("\xFE Not taken: " + what + " (" + why + ")");
}

// The systems at the sender's address that offer a master list.
std::vector<const FreqSystem*> MasterListSystemsAt(const std::vector<FreqSystem>& systems,
                                                   const formats::NetAddress& address) {
  std::vector<const FreqSystem*> at_address;
  for (const FreqSystem& system : systems) {
    if (SameAddress(system.SystemAddress, address) && !system.AllFilesName.empty() &&
        frame::IsPlainFileName(system.ListName))
      at_address.push_back(&system);
  }
  return at_address;
}

struct ListOwners {
  std::vector<const FreqSystem*> systems;
  bool by_name = false;  // the arrival is named as their master list
};

// The systems whose master list the arrival is: those that name it so,
// else (a mail file is never one) those with an open list request.
ListOwners FindListOwners(const frame::BatchFrame& frame, const std::vector<const FreqSystem*>& at_address,
                          const std::string& name) {
  ListOwners owners;
  std::vector<const FreqSystem*>& named = owners.systems;
  for (const FreqSystem* system : at_address) {
    if (platform::EqualsIgnoreCase(system->AllFilesName, name)) named.push_back(system);
  }
  owners.by_name = !named.empty();
  if (!owners.by_name && !IsMailFile(name)) {
    const auto requests = records::ReadListRequests(frame.door_dir + std::string(records::kListRequestsName));
    const int keep_days = frame.setup.KeepDays == 0 ? 2 : frame.setup.KeepDays;
    for (const FreqSystem* system : at_address) {
      if (RequestOpenFor(requests, *system, keep_days)) named.push_back(system);
    }
  }
  return owners;
}

// The one system whose master list the arrival is, in owners; otherwise
// the arrival is refused and the result is the exit code.
int IdentifyListOwner(frame::BatchFrame& frame, const std::vector<FreqSystem>& systems, const ReceivedFile& arrival,
                      const formats::NetAddress& address, const std::string& sender, ListOwners& owners) {
  const std::vector<const FreqSystem*> at_address = MasterListSystemsAt(systems, address);
  if (at_address.empty()) {
    Refuse(frame, arrival.name, "no master list expected from " + sender);
    return kExitNotAMasterList;
  }
  if (CallerAskedFor(frame, arrival.name, address)) {
    Refuse(frame, arrival.name, "a caller's request, left for delivery");
    return kExitNotAMasterList;
  }
  owners = FindListOwners(frame, at_address, arrival.name);
  if (owners.systems.size() != 1) {
    Refuse(frame, arrival.name,
           owners.systems.empty() ? "not the master list of " + sender
                                  : Format("the master list of %d systems at %s",
                                           static_cast<int>(owners.systems.size()), sender.c_str()));
    return kExitNotAMasterList;
  }
  return 0;
}

// lists_dir as a host path, created when missing; none after an error.
std::optional<std::string> MakeListsDirectory(frame::BatchFrame& frame, const std::string& lists_dir) {
  const platform::HostPath lists_host = platform::ToHostPath(lists_dir);
  if (!lists_host.ok || platform::MakeSharedDirectories(lists_host.path) != 0) {
    frame.PrintError("\n\r \xFE ERROR: Unable to create " + frame::PathForError(lists_dir));
    frame.Log("\xFE ERROR: Unable to create " + frame::PathForError(lists_dir) +
              (lists_host.ok ? "" : ": " + lists_host.error));
    return std::nullopt;
  }
  return lists_host.path;
}

// A master list replaces the whole offer, converted with the system's own
// switches.
ConvertOutcome ConvertMasterList(frame::BatchFrame& frame, const std::string& listing_path, const FreqSystem& system,
                                 const records::ListSwitches& switches) {
  ConvertSettings settings = ParseConvertSwitches(switches.switches);
  settings.append = false;  // a master list is the whole offer
  settings.show = false;
  settings.test_only = false;
  return ConvertListingChecked(frame, listing_path, system.ListName, settings, true);
}

// The new list in the history, and the system's list requests answered.
void RecordNewList(frame::BatchFrame& frame, const FreqSystem& system, const ReceivedFile& arrival, long converted,
                   const std::string& database) {
  frame.Log(Format("\xFE New file list of %s: %ld file record(s) in %s", system.SystemName.c_str(), converted,
                   database.c_str()));
  history::Row row;
  row.event = history::Event::kListArrived;
  row.system = system.SystemAddress;
  row.file = arrival.name;
  row.entries = converted;
  history::RecordInDoorDir(frame.door_dir, frame::MarkedReport(frame), {row});
  const std::string requests_path = frame.door_dir + std::string(records::kListRequestsName);
  std::string why;
  if (!records::RemoveListRequests(requests_path, system.ListName, system.SystemAddress, &why))
    frame.Log("\xFE ERROR: Unable to update " + requests_path + ": " + why);
}

// The arrival as system's master list: unpacked when it is an archive,
// converted into the system's list database and kept with the received
// lists. by_name: the arrival is named as the list.
int TakeMasterList(frame::BatchFrame& frame, const ReceivedFile& arrival, const FreqSystem& system, bool by_name,
                   const std::string& sender) {
  const std::string lists_dir = ReceivedListsDir(frame);
  const std::optional<std::string> lists_host = MakeListsDirectory(frame, lists_dir);
  if (!lists_host) return kExitListNotKept;
  const WorkDirectory work(*lists_host);
  if (work.path().empty()) {
    frame.Log("\xFE ERROR: Unable to create a directory in " + frame::PathForError(lists_dir) + ": " +
              frame::SystemErrorText(errno));
    return kExitListNotKept;
  }

  const std::string database = platform::UpperAscii(frame.door_dir + system.ListName + ".DAT");
  const records::ListSwitches switches =
      records::LoadListSwitches(records::ListSwitchesPath(frame.door_dir, system.ListName));
  frame.Print("\n\r \xFE Master list " + arrival.name + " of " + system.SystemName);
  frame.Log("\xFE Master list " + arrival.name + " of " + system.SystemName + " (" + sender + ")");
  const Listing listing = PrepareListing(frame, arrival, switches.member, work.path());
  if (listing.status == kExitProgramMissing) return kExitProgramMissing;
  if (listing.status != 0) {
    // Only a file named as the list is set aside when it holds none; any
    // other file stays for vsdscan.
    if (!by_name) return kExitNotAMasterList;
    frame.Print("\n\r \xFE No listing in " + arrival.name + ", " + database + " kept as it was");
    frame.Log("\xFE No listing in " + arrival.name + ", " + database + " kept as it was");
    KeepArrival(frame, arrival, *lists_host);
    return kExitListUnreadable;
  }

  const ConvertOutcome outcome = ConvertMasterList(frame, listing.path, system, switches);
  if (outcome.exit_code == kExitConvertEmptyListing || outcome.exit_code == kExitListingRefused) {
    frame.Log("\xFE " + std::string(outcome.exit_code == kExitListingRefused ? "No file listing" : "Empty listing") +
              " in " + arrival.name + ", " + database + " kept as it was");
    KeepArrival(frame, arrival, *lists_host);
    return outcome.exit_code == kExitListingRefused ? kExitListingRefused : kExitListEmpty;
  }
  if (outcome.exit_code != 0) {
    // Left in the inbound: a full disk may be gone by the next run.
    frame.Log("\xFE " + database + " kept as it was, " + arrival.name + " left where it is");
    return kExitListNotConverted;
  }
  RecordNewList(frame, system, arrival, outcome.converted, database);
  return KeepArrival(frame, arrival, *lists_host) ? 0 : kExitListNotKept;
}

}  // namespace

std::string ReceivedListsDir(const frame::BatchFrame& frame) {
  return frame.setup.ReceivedListsDir.empty() ? frame.door_dir + "LISTS\\" : frame.setup.ReceivedListsDir;
}

int TakeArrivedList(frame::BatchFrame& frame, const std::string& address_text, const std::string& file) {
  frame.Log("\xFE Checking received file " + file + " from " + address_text);
  ReceivedFile arrival;
  std::string why;
  if (!CheckReceivedFile(frame.setup, file, arrival, why)) {
    Refuse(frame, file, why);
    return kExitArrivalRefused;
  }
  formats::NetAddress address;
  if (!ParseSender(address_text, address)) {
    Refuse(frame, file, "no FidoNet address: " + address_text);
    return kExitArrivalRefused;
  }

  const std::string systems_path = frame.door_dir + std::string(records::kSystemsFileName);
  const records::SystemsRead read = records::ReadSystems(systems_path);
  if (read.error != 0) {
    frame.PrintError("\n\r \xFE ERROR: Unable to open " + frame::PathForError(systems_path));
    frame.Log("\xFE ERROR: Unable to open " + frame::PathForError(systems_path));
    return kExitNoSystems;
  }
  const std::string sender = formats::FormatNetAddress(address);
  ListOwners owners;
  if (const int refused = IdentifyListOwner(frame, read.systems, arrival, address, sender, owners); refused != 0)
    return refused;
  return TakeMasterList(frame, arrival, *owners.systems[0], owners.by_name, sender);
}

}  // namespace vs::maint
