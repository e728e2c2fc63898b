#include "door/generate.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "door/answer_rates.h"
#include "door/caller_account.h"
#include "door/local_files.h"
#include "door/prompts.h"
#include "interbbs/file_request.h"
#include "doorkit/kit.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "records/accounts.h"
#include "records/request_queue.h"
#include "platform/ascii_text.h"

namespace vs::door {

using namespace vs::doorkit;
using records::AddWrapped;

namespace {

constexpr std::size_t kQueueNameChars = 34;

std::string QueueUserName(const DoorState& state) { return state.CallerName().substr(0, kQueueNameChars); }

// Entries already in the queue: another caller's file is marked SEN (the
// scanner will tell this caller too), the caller's own is dropped.
void CheckQueue(DoorState& state) {
  const records::QueueRead queue = records::ReadQueue(records::kQueueFileName, KitIdle);
  if (queue.error != 0) return;
  const std::string own_name = QueueUserName(state);
  for (const records::QueuedRequest& record : queue.records) {
    for (TaggedRequest& entry : state.RequestList) {
      if (entry.State != kTagNew || !platform::EqualsIgnoreCase(entry.FileName, record.FileName)) continue;
      if (!platform::EqualsIgnoreCase(record.UserName, own_name)) {
        entry.State = kTagSent;
        KitPrint("\n\r \xFE `bright yellow`%s `bright white`already requested by another user, you will be notified",
                 entry.FileName.c_str());
      } else {
        KitPrint("\n\r \xFE Duplicate Request by the user, ignored");
        entry.State = kTagDeleted;
        --state.TaggedCount;
        state.caller.account.CommittedCredits = AddWrapped(state.caller.account.CommittedCredits, -static_cast<std::int64_t>(entry.Cost));
      }
    }
  }
}

interbbs::RequestFlags FlagsFor(const DoorState& state, const std::string& address) {
  interbbs::RequestFlags flags;
  for (const records::FreqSystem& system : state.SystemTable) {
    if (system.SystemAddress != address) continue;
    if (system.SystemFlags & records::kSysCrash)
      flags.crash = true;
    else if (system.SystemFlags & records::kSysHold)
      flags.hold = true;
    break;
  }
  return flags;
}

// One request per NEW entry, counted as sent at once: the line may drop
// before generate ends, and the exit path then saves the account as it
// stands. A failed one stays NEW with its cost still committed: it is tried
// again at the next generate, and released at the end of the call if it
// never goes out.
int WriteRequests(DoorState& state) {
  int sent = 0;
  for (std::size_t i = 0; i < state.RequestList.size(); ++i) {
    TaggedRequest& entry = state.RequestList[i];
    if (entry.State != kTagNew) continue;
    const interbbs::RequestOutcome outcome = interbbs::WriteFileRequest(
        state.setup, entry.SystemAddress, entry.FileName, FlagsFor(state, entry.SystemAddress), KitIdle);
    const int number = static_cast<int>(i + 1);
    if (outcome.result == interbbs::kRequestWritten) {
      KitPrint("\n\r `bright white`\xFE FREQ NetMail #%d Generated to %s for file %s", number,
               entry.SystemAddress.c_str(), entry.FileName.c_str());
      KitLog("FREQ NetMail #%d Generated to %s for file %s", number, entry.SystemAddress.c_str(),
             entry.FileName.c_str());
      entry.State = kTagSent;
      --state.TaggedCount;
      ++state.caller.account.FreqsToday;
      ++sent;
      state.history.Record(HistoryRow(state, history::Event::kSent, entry));
    } else {
      KitPrint("\n\r \xFE `bright white`\xFE Error Generate FREQ to %s for file %s", entry.SystemAddress.c_str(),
               entry.FileName.c_str());
      KitLog("Error Generate FREQ to %s for file %s", entry.SystemAddress.c_str(), entry.FileName.c_str());
      KitLog("%s", state.setup.NetmailDir.c_str());
    }
  }
  return sent;
}

// The queue records of the visit: what is SEN already, and every NEW entry
// that generate is about to send.
std::size_t RecordsToQueue(const DoorState& state) {
  std::size_t count = 0;
  for (const TaggedRequest& entry : state.RequestList)
    if (entry.State == kTagSent || entry.State == kTagNew) ++count;
  return count;
}

// A line for the log that must not vanish when the log cannot take it:
// then it goes to standard error, where the BBS or the service keeps it.
void LogOrTell(const std::string& line) {
  if (!KitLog("%s", line.c_str())) std::fprintf(stderr, "vostrand: %s\n", line.c_str());
}

// Makes sure the append at the end of the call will find room, before any
// request goes out: a request without its queue record would never be
// delivered to the caller.
bool QueueRoomReserved(const DoorState& state) {
  const int rc = records::ReserveQueueSpace(records::kQueueFileName, RecordsToQueue(state), KitIdle);
  if (rc == platform::kDosOk) return true;
  KitPrint("\n\r `bright red`\xFE Requests cannot be taken right now, your files stay tagged; please try again later.");
  LogOrTell(rc == platform::kDosDiskFull ? "No room for FREQFILE.DAT on the disk: no request written"
                                         : "Unable to access FREQFILE.DAT (DOS error " + std::to_string(rc) +
                                               "): no request written");
  return false;
}

void CreateRescanSemaphore(const DoorState& state) {
  platform::File file;
  if (platform::OpenShared(file, state.setup.RescanSemaphore, platform::FlagsForMode("w"), KitIdle) != 0)
    KitLog("Error Generating RESCAN semaphore file");
}

// One history row per queue record the call appended.
void RecordQueued(DoorState& state) {
  std::vector<history::Row> rows;
  for (const TaggedRequest& entry : state.RequestList)
    if (entry.State == kTagSent) rows.push_back(HistoryRow(state, history::Event::kQueued, entry));
  state.history.Record(rows);
}

}  // namespace

void GenerateRequests(DoorState& state) {
  KitClearScreen();
  KitPrint("\n\r `bright white`\xFE Checking for Dupes in File Requests database");
  CheckQueue(state);
  if (state.TaggedCount > 0) CheckLocalFiles(state);
  const bool any_new = std::any_of(state.RequestList.begin(), state.RequestList.end(),
                                   [](const TaggedRequest& entry) { return entry.State == kTagNew; });
  const int sent = any_new && QueueRoomReserved(state) ? WriteRequests(state) : 0;
  SaveCallerAccount(state);
  if (!state.setup.RescanSemaphore.empty() && sent > 0) CreateRescanSemaphore(state);
  KitPrint("\n\r`bright white` ... All Done, press [`bright yellow`AnyKey`bright white`] to continue");
  WaitAnyKey();
}

void BeforeExit(DoorState& state) {
  state.list.Close();
  KitPrint("\n\r Updating File Requests database");
  std::vector<records::QueuedRequest> queued;
  std::int32_t queued_cost = 0;
  const auto today = static_cast<std::int16_t>(platform::DayOfYear());
  for (const TaggedRequest& entry : state.RequestList) {
    if (entry.State != kTagSent) continue;
    records::QueuedRequest record;
    record.FileName = entry.FileName;
    record.SystemAddress = entry.SystemAddress;
    record.UserName = QueueUserName(state);
    record.State = records::kStateSent;
    record.QueuedDay = today;
    record.Cost = entry.Cost;
    queued.push_back(record);
    queued_cost += entry.Cost;
  }
  if (records::AppendRequests(records::kQueueFileName, queued) == platform::kDosOk) {
    RecordQueued(state);
  } else {
    KitPrint("\n\r `bright red`\xFE Your requests could not be recorded; please tell the sysop.");
    LogOrTell("Unable to access FREQFILE.DAT");
    if (queued_cost != 0 && state.caller.index >= 0) {
      state.caller.account.CommittedCredits = AddWrapped(state.caller.account.CommittedCredits, -static_cast<std::int64_t>(queued_cost));
      for (TaggedRequest& entry : state.RequestList)
        if (entry.State == kTagSent) entry.State = kTagDeleted;
    }
  }
  // A call that ends inside a command (line dropped, time up) may not have
  // saved what that command changed.
  if (state.caller.index >= 0 && AccountHasUnsavedChanges(state)) SaveCallerAccount(state, false);
  KitClearScreen();
}

}  // namespace vs::door
