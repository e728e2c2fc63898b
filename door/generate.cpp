#include "door/generate.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "door/answer_rates.h"
#include "door/caller_account.h"
#include "door/local_files.h"
#include "door/prompts.h"
#include "interbbs/file_request.h"
#include "interbbs/netmail_request.h"
#include "journal/pending_work.h"
#include "doorkit/kit.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/find_files.h"
#include "records/accounts.h"
#include "records/request_queue.h"
#include "platform/ascii_text.h"

namespace vs::door {

using namespace vs::doorkit;
using records::AddWrapped;

namespace {

constexpr std::size_t kQueueNameChars = 34;
// How long a generate waits for a batch run that holds the queue.
constexpr int kQueueWaitMs = 60000;

std::string QueueUserName(const DoorState& state) { return state.CallerName().substr(0, kQueueNameChars); }

// Entries already in the queue: another caller's file is marked SEN (the
// scanner will tell this caller too), the caller's own is dropped.
void CheckQueue(DoorState& state) {
  const records::QueueRead queue = records::ReadQueue(records::kQueueFileName, KitIdler(state.kit));
  if (queue.error != 0) return;
  const std::string own_name = QueueUserName(state);
  for (const records::QueuedRequest& record : queue.records) {
    for (TaggedRequest& entry : state.RequestList) {
      if (entry.State != kTagNew || !platform::EqualsIgnoreCase(entry.FileName, record.FileName)) continue;
      if (!platform::EqualsIgnoreCase(record.UserName, own_name)) {
        entry.State = kTagSent;
        KitPrint(state.kit,
                 "\n\r \xFE `bright yellow`%s `bright white`already requested by another user, you will be notified",
                 entry.FileName.c_str());
      } else {
        KitPrint(state.kit, "\n\r \xFE Duplicate Request by the user, ignored");
        entry.State = kTagDeleted;
        --state.TaggedCount;
        state.caller.account.CommittedCredits =
            AddWrapped(state.caller.account.CommittedCredits, -static_cast<std::int64_t>(entry.Cost));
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

// A line for the log that must not vanish when the log cannot take it:
// then it goes to standard error, where the BBS or the service keeps it.
void LogOrTell(Kit& kit, const std::string& line) {
  if (!KitLog(kit, "%s", line.c_str())) std::fprintf(stderr, "vostrand: %s\n", line.c_str());
}

records::QueuedRequest QueueRecord(const DoorState& state, const TaggedRequest& entry) {
  records::QueuedRequest record;
  record.FileName = entry.FileName;
  record.SystemAddress = entry.SystemAddress;
  record.UserName = QueueUserName(state);
  record.State = records::kStateSent;
  record.QueuedDay = entry.QueuedDay;
  record.Cost = entry.Cost;
  return record;
}

// What one queue change does to the caller's account: the costs it holds
// and the requests it counts for today.
struct AccountChange {
  std::int32_t committed = 0;
  std::int16_t requests = 0;
};

// Adds and removes queue records together with the account change that goes
// with them, as one step a kill cannot split: the queue is replaced, and the
// account change is pending work that only the replaced queue confirms. It
// is applied here; should the door die first, the next run of vsdscan or
// vsdmaint PACK applies it, exactly once. So are the requests: each record
// added for a request to write has its request in the journal (ids gets
// their items), for the next run to write should the door die before it.
// Result: 0, or the DosError that left the queue and the account as they
// were.
int ChangeQueue(DoorState& state, const std::vector<records::QueuedRequest>& add,
                const std::vector<records::QueuedRequest>& remove, const AccountChange& change,
                const std::vector<journal::PendingItem>& requests = {},
                std::vector<std::size_t>* request_ids = nullptr) {
  journal::PendingWork own;
  journal::PendingWork* work = state.journal;
  if (work == nullptr) {
    if (const int rc = own.Open("", kQueueWaitMs, KitIdler(state.kit)); rc != platform::kDosOk) return rc;
    work = &own;
  }
  if (!platform::FileExists(records::kQueueFileName)) {
    if (const int rc = records::AppendRequests(records::kQueueFileName, {}, KitIdler(state.kit));
        rc != platform::kDosOk)
      return rc;
  }
  records::QueueRewrite queue;
  if (const int rc = queue.Begin(records::kQueueFileName, kQueueWaitMs, KitIdler(state.kit)); rc != platform::kDosOk)
    return rc;
  std::vector<records::QueuedRequest> kept;
  for (records::QueuedRequest record; queue.ReadNext(record);) kept.push_back(record);
  for (const records::QueuedRequest& gone : remove) {
    const auto at = std::find(kept.begin(), kept.end(), gone);
    if (at != kept.end()) kept.erase(at);
  }
  kept.insert(kept.end(), add.begin(), add.end());

  std::vector<journal::PendingItem> items;
  if (change.committed != 0 || change.requests != 0) {
    journal::PendingItem item;
    item.kind = journal::PendingItem::Kind::kAccount;
    item.user = state.CallerName();
    item.committed_change = change.committed;
    item.freqs_change = change.requests;
    item.freq_day = static_cast<std::int16_t>(platform::DayOfYear());
    items.push_back(item);
  }
  const std::size_t account_items = items.size();
  items.insert(items.end(), requests.begin(), requests.end());
  std::vector<std::size_t> ids;
  std::string error;
  const bool replaced =
      queue.Replace(kept, &error, [&](std::uint64_t inode) { return work->AddBatch(inode, items, &ids); });
  work->SettleBatch(replaced);
  if (!replaced) {
    LogOrTell(state.kit, "Unable to update FREQFILE.DAT: " + error);
    return platform::kDosWriteFault;
  }
  for (std::size_t n = 0; n < account_items; ++n) {
    const journal::AccountOutcome outcome = work->ApplyAccount(ids[n], records::kAccountsFileName);
    if (outcome == journal::AccountOutcome::kFileError || outcome == journal::AccountOutcome::kJournalError)
      LogOrTell(state.kit, "Account change of " + state.CallerName() + " kept in PENDING.VSD for the next run");
  }
  if (request_ids != nullptr) request_ids->assign(ids.begin() + static_cast<std::ptrdiff_t>(account_items), ids.end());
  // What the file holds now, as this door sees it; the next save adds only
  // what changes after this.
  records::UserAccount& stored = state.caller.stored;
  stored.CommittedCredits = AddWrapped(stored.CommittedCredits, change.committed);
  stored.FreqsToday = static_cast<std::int16_t>(stored.FreqsToday + change.requests);
  state.caller.account.FreqsToday = static_cast<std::int16_t>(state.caller.account.FreqsToday + change.requests);
  return platform::kDosOk;
}

// The journal's word for the request of a queued entry.
journal::PendingItem RequestItem(const DoorState& state, const records::QueuedRequest& record) {
  journal::PendingItem item;
  item.kind = journal::PendingItem::Kind::kRequest;
  item.user = state.CallerName();
  item.request = record;
  item.flags = FlagsFor(state, record.SystemAddress);
  // Named now, so that a netmail written by a door that dies before it
  // says so is found again.
  item.flags.serial = std::max<std::uint32_t>(interbbs::MessageSerial(platform::Now()), 1);
  return item;
}

void ReportQueueFailure(DoorState& state, int rc) {
  KitPrint(state.kit,
           "\n\r `bright red`\xFE Requests cannot be taken right now, your files stay tagged; please try again later.");
  LogOrTell(state.kit, rc == platform::kDosDiskFull ? "No room for FREQFILE.DAT on the disk: no request written"
                                                    : "Unable to access FREQFILE.DAT (DOS error " + std::to_string(rc) +
                                                          "): no request written");
  // Marked as another caller's only for this generate: tagged again.
  for (TaggedRequest& entry : state.RequestList)
    if (entry.State == kTagSent && !entry.queued) entry.State = kTagNew;
}

// Queues every entry about to be sent and every entry another caller has
// queued already, before any request leaves: a request without its record
// would be delivered to nobody, and its credit held for ever. Opens the
// journal that M then holds while it writes the requests.
bool QueueEntries(DoorState& state) {
  const auto today = static_cast<std::int16_t>(platform::DayOfYear());
  std::vector<records::QueuedRequest> records;
  std::vector<journal::PendingItem> requests;
  std::vector<std::size_t> requesting;  // entries with a request to write, as requests
  AccountChange change;
  for (std::size_t i = 0; i < state.RequestList.size(); ++i) {
    TaggedRequest& entry = state.RequestList[i];
    if (entry.queued || (entry.State != kTagNew && entry.State != kTagSent)) continue;
    entry.QueuedDay = today;
    records.push_back(QueueRecord(state, entry));
    change.committed = AddWrapped(change.committed, entry.Cost);
    if (entry.State != kTagNew) continue;
    ++change.requests;
    requests.push_back(RequestItem(state, records.back()));
    requesting.push_back(i);
  }
  if (records.empty()) return true;
  std::vector<std::size_t> ids;
  int rc = state.journal->Open("", kQueueWaitMs, KitIdler(state.kit));
  if (rc == platform::kDosOk) rc = ChangeQueue(state, records, {}, change, requests, &ids);
  if (rc != platform::kDosOk) {
    ReportQueueFailure(state, rc);
    return false;
  }
  for (std::size_t n = 0; n < requesting.size(); ++n) state.RequestList[requesting[n]].request_item = ids[n];
  for (TaggedRequest& entry : state.RequestList)
    if (entry.State == kTagNew || entry.State == kTagSent) entry.queued = true;
  std::vector<history::Row> rows;
  for (const records::QueuedRequest& record : records)
    rows.push_back(history::RequestRow(history::Event::kQueued, record));
  state.history.Record(rows);
  return true;
}

// The entry's request is written or taken back: no later run writes it.
void SettleRequestItem(DoorState& state, TaggedRequest& entry) {
  if (entry.request_item && state.journal != nullptr) state.journal->MarkDone(*entry.request_item);
  entry.request_item.reset();
}

// Takes the records of entries whose requests could not be written out of
// the queue again. Should that fail too, they stay queued as sent, their
// requests in the journal: the next batch run writes them, or takes them
// back and tells the caller.
void WithdrawEntries(DoorState& state, const std::vector<std::size_t>& failed) {
  std::vector<records::QueuedRequest> records;
  AccountChange change;
  for (std::size_t i : failed) {
    const TaggedRequest& entry = state.RequestList[i];
    records.push_back(QueueRecord(state, entry));
    change.committed = AddWrapped(change.committed, -static_cast<std::int64_t>(entry.Cost));
    --change.requests;
  }
  const bool withdrawn = ChangeQueue(state, {}, records, change) == platform::kDosOk;
  if (!withdrawn)
    LogOrTell(state.kit, "Unable to take unsent requests out of FREQFILE.DAT; the next run of VSDSCAN sends them");
  for (std::size_t i : failed) {
    TaggedRequest& entry = state.RequestList[i];
    if (withdrawn) {
      SettleRequestItem(state, entry);
      entry.queued = false;
    } else {
      entry.request_item.reset();
      entry.State = kTagSent;
      --state.TaggedCount;
    }
  }
}

// One request per queued NEW entry, each marked in the journal as it is
// written. A failed one is taken out of the queue again and stays NEW, its
// cost still committed in the call: it is tried again at the next generate,
// and released at the end of the call if it never goes out.
int WriteRequests(DoorState& state) {
  int sent = 0;
  std::vector<std::size_t> failed;
  for (std::size_t i = 0; i < state.RequestList.size(); ++i) {
    TaggedRequest& entry = state.RequestList[i];
    if (entry.State != kTagNew || !entry.queued) continue;
    // Unless the journal can say it goes out, it does not.
    interbbs::RequestOutcome outcome;
    if (entry.request_item && state.journal->MarkWriting(*entry.request_item))
      outcome = interbbs::WriteFileRequest(state.setup, entry.SystemAddress, entry.FileName,
                                           state.journal->item(*entry.request_item).flags, KitIdler(state.kit));
    const int number = static_cast<int>(i + 1);
    // binkd's outbound gets a .req line, not a netmail message.
    const char* kind = state.setup.OutboundDir.empty() ? "NetMail" : "Outbound Request";
    if (outcome.result == interbbs::kRequestWritten) {
      SettleRequestItem(state, entry);
      KitPrint(state.kit, "\n\r `bright white`\xFE FREQ %s #%d Generated to %s for file %s", kind, number,
               entry.SystemAddress.c_str(), entry.FileName.c_str());
      KitLog(state.kit, "FREQ %s #%d Generated to %s for file %s", kind, number, entry.SystemAddress.c_str(),
             entry.FileName.c_str());
      entry.State = kTagSent;
      --state.TaggedCount;
      ++sent;
      state.history.Record(HistoryRow(state, history::Event::kSent, entry));
    } else {
      KitPrint(state.kit, "\n\r \xFE `bright white`\xFE Error Generate FREQ to %s for file %s",
               entry.SystemAddress.c_str(), entry.FileName.c_str());
      KitLog(state.kit, "Error Generate FREQ to %s for file %s", entry.SystemAddress.c_str(), entry.FileName.c_str());
      const std::string& dir = state.setup.OutboundDir.empty() ? state.setup.NetmailDir : state.setup.OutboundDir;
      const platform::HostPath host = platform::ToHostPath(dir);
      KitLog(state.kit, "%s (%s)", dir.c_str(), host.ok ? host.path.c_str() : host.error.c_str());
      failed.push_back(i);
    }
  }
  if (!failed.empty()) WithdrawEntries(state, failed);
  return sent;
}

void CreateRescanSemaphore(DoorState& state) {
  platform::File file;
  if (platform::OpenShared(file, state.setup.RescanSemaphore, platform::FlagsForMode("w"), KitIdler(state.kit)) != 0)
    KitLog(state.kit, "Error Generating RESCAN semaphore file");
}

}  // namespace

void GenerateRequests(DoorState& state) {
  KitClearScreen(state.kit);
  KitPrint(state.kit, "\n\r `bright white`\xFE Checking for Dupes in File Requests database");
  CheckQueue(state);
  if (state.TaggedCount > 0) CheckLocalFiles(state);
  int sent = 0;
  {
    journal::PendingWork journal;
    state.journal = &journal;
    if (QueueEntries(state)) sent = WriteRequests(state);
    state.journal = nullptr;
  }
  SaveCallerAccount(state);
  if (!state.setup.RescanSemaphore.empty() && sent > 0) CreateRescanSemaphore(state);
  KitPrint(state.kit, "\n\r`bright white` ... All Done, press [`bright yellow`AnyKey`bright white`] to continue");
  WaitAnyKey(state.kit);
}

void BeforeExit(DoorState& state) {
  state.list.Close();
  KitPrint(state.kit, "\n\r Updating File Requests database");
  // The requests of the call were queued as they went out. A call that ends
  // while its requests are written (line dropped) takes the records of
  // those not written out again.
  std::vector<std::size_t> unsent;
  for (std::size_t i = 0; i < state.RequestList.size(); ++i)
    if (state.RequestList[i].State == kTagNew && state.RequestList[i].queued) unsent.push_back(i);
  if (!unsent.empty()) WithdrawEntries(state, unsent);
  // Should the exit path run inside M, the journal M holds is let go here.
  if (state.journal != nullptr) state.journal->Close();
  // The queue file is there for the other programs, also after a call
  // that queued nothing.
  if (records::AppendRequests(records::kQueueFileName, {}) != platform::kDosOk)
    LogOrTell(state.kit, "Unable to access FREQFILE.DAT");
  // A call that ends inside a command (line dropped, time up) may not have
  // saved what that command changed.
  if (state.caller.index >= 0 && AccountHasUnsavedChanges(state)) SaveCallerAccount(state, false);
  KitClearScreen(state.kit);
}

}  // namespace vs::door
