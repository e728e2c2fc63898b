#pragma once
// The values the door keeps for one call, shared by its commands.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "door/database_reader.h"
#include "doorkit/kit.h"
#include "history/history.h"
#include "history/statistics.h"
#include "records/freq_system.h"
#include "records/setup_record.h"
#include "records/user_account.h"

namespace vs::journal {
class PendingWork;
}

namespace vs::door {

inline constexpr std::size_t kMaxRequests = 100;

// Entry states of the request list.
inline constexpr std::int16_t kTagNew = 0;
inline constexpr std::int16_t kTagSent = 1;
inline constexpr std::int16_t kTagDeleted = 3;

struct TaggedRequest {
  std::string FileName;
  std::string SystemAddress;
  std::int16_t State = kTagNew;
  std::int32_t Cost = 0;
  bool queued = false;         // its record is in FREQFILE.DAT
  std::int16_t QueuedDay = 0;  // of that record
  // While M writes the requests: the journal item of this entry's request.
  std::optional<std::size_t> request_item = std::nullopt;
};

// The caller's account as the door holds it. `account` follows the call
// (commits of tagged files included); `stored` is what this door last read
// from or wrote to the file, so a save adds only this call's changes to
// whatever other programs wrote meanwhile.
struct CallerAccount {
  records::UserAccount account;
  records::UserAccount stored;
  std::int64_t index = -1;
};

struct DoorState {
  // The caller's line and the door's one way to the caller.
  doorkit::Kit kit;
  std::string door_dir;
  bool NoLogoff = false;
  bool NoPaging = false;
  bool NoDates = false;
  bool local_mode = false;
  bool SysopAccess = false;
  std::int16_t DailyLimit = 0;
  std::int32_t CostPer100K = 0;
  std::uint16_t BbsType = 0;
  records::SetupRecord setup;
  CallerAccount caller;
  std::vector<records::FreqSystem> SystemTable;
  std::size_t CurrentSystem = 0;
  std::vector<TaggedRequest> RequestList;
  std::int16_t TaggedCount = 0;
  // The list database of the command that runs; the exit path closes it.
  DatabaseReader list;
  // The request history: written as requests are sent, queued and deleted;
  // read for the answer rates (VOSTRAND.CFG "AnswerRates Hide" turns them
  // off), once per call, and for the warning about quiet systems, once per
  // system.
  history::History history;
  bool ShowAnswerRates = true;
  bool rates_read = false;
  history::Figures rates;
  std::vector<std::string> quiet_checked;
  // PENDING.VSD, held by M from queueing its requests until each is written
  // or taken back, so that no batch run writes them meanwhile.
  journal::PendingWork* journal = nullptr;

  const std::string& CallerName() const { return caller.account.UserName; }
  const records::FreqSystem& Current() const { return SystemTable[CurrentSystem]; }
};

}  // namespace vs::door
