/*
 * Finishes file requests that the journal still holds as outstanding after a door stopped. Each
 * request still in the request queue and not yet in the outbound is written now. Each request that
 * cannot be written is removed from the queue, and the journal gains one notice and one account
 * release per caller and queue day. The queue table is read whole first and the outbound is
 * checked per request. The journal is marked writing before each write and done after it, so a run
 * cut short again finds a written request in the outbound instead of writing it a second time.
 */
#include "journal/request_recovery.h"

#include <algorithm>
#include <map>
#include <utility>

#include "interbbs/file_request.h"
#include "platform/dos_error.h"
#include "records/accounts.h"
#include "records/request_queue.h"

namespace vs::journal {
namespace {

void PrintAndLog(frame::BatchFrame& frame, const std::string& text) {
  frame.Print("\n\r \xFE " + text);
  frame.Log("\xFE " + text);
}

std::string Describe(const records::QueuedRequest& request) {
  return request.FileName + " from " + request.SystemAddress;
}

// Whether the request went out before its writer died: surely not unless
// the journal has it as being written; then the outbound tells.
bool AlreadyWritten(const frame::BatchFrame& frame, const PendingWork& work, std::size_t id) {
  const PendingItem& item = work.item(id);
  return work.writing(id) &&
         interbbs::FileRequestPresent(frame.setup, item.request.SystemAddress, item.request.FileName, item.flags);
}

// A caller's requests that cannot be written, with the change to his
// account that takes them back.
struct Unsent {
  std::vector<std::string> requests;
  PendingItem release;
};

// Groups the failed items by caller and queue day, in the map's sorted order, so each group yields
// a notice item followed by one account item that takes back all its requests together. For
// example, two failed requests of one caller on one day, costing 10 and 5, give one notice listing
// both and one account item with committed_change lowered by 15 and freqs_change by 2.
std::vector<PendingItem> TakeBackItems(const PendingWork& work, const std::vector<std::size_t>& failed) {
  std::map<std::pair<std::string, std::int16_t>, Unsent> by_caller;
  for (std::size_t id : failed) {
    const PendingItem& item = work.item(id);
    Unsent& unsent = by_caller[{item.user, item.request.QueuedDay}];
    unsent.requests.push_back(Describe(item.request));
    unsent.release.kind = PendingItem::Kind::kAccount;
    unsent.release.user = item.user;
    unsent.release.committed_change =
        records::AddWrapped(unsent.release.committed_change, -static_cast<std::int64_t>(item.request.Cost));
    --unsent.release.freqs_change;
    unsent.release.freq_day = item.request.QueuedDay;
  }
  std::vector<PendingItem> items;
  for (auto& [key, unsent] : by_caller) {
    PendingItem notice;
    notice.user = key.first;
    notice.text = UnsentNoticeText(key.first, unsent.requests);
    items.push_back(std::move(notice));
    items.push_back(std::move(unsent.release));
  }
  return items;
}

}  // namespace

// Requests are numbered from 1 with three digits, so the last line of a list of three reads "File
// #003: ...".
std::string UnsentNoticeText(const std::string& caller, const std::vector<std::string>& requests) {
  std::string text = "\n " + caller + ":\n";
  text += "\n Following File request(s) made by you could not be sent to the";
  text += "\n remote system(s):\n";
  for (std::size_t i = 0; i < requests.size(); ++i)
    text += frame::Format("\n File #%03d: %s", static_cast<int>(i + 1), requests[i].c_str());
  text += "\n\n We have deleted your file request and released its credits. You can";
  text += "\n generate another request for the file(s) if you choose to ... ";
  text += "\n\n\n  Sysop... ";
  return text;
}

int RecoverRequests(frame::BatchFrame& frame, PendingWork& work, const PendingReports& reports) {
  std::vector<std::size_t> ids;
  // Only request items are taken; outstanding items of other kinds are left untouched here.
  for (std::size_t id : work.Outstanding())
    if (work.item(id).kind == PendingItem::Kind::kRequest) ids.push_back(id);
  if (ids.empty()) return 0;

  // A queue file that does not exist leaves the table empty, so every request below counts as
  // settled and is marked done. Any other open error keeps all of them for the next run without
  // touching the journal.
  const std::string path = frame.door_dir + std::string(records::kQueueFileName);
  records::QueueRewrite queue;
  std::vector<records::QueuedRequest> table;
  if (const int rc = queue.Begin(path); rc == platform::kDosOk) {
    for (records::QueuedRequest record; queue.ReadNext(record);) table.push_back(record);
  } else if (rc != platform::kDosFileNotFound) {
    PrintAndLog(frame, "ERROR: Unable to open " + frame::PathForError(path) + ", " +
                           frame::Format("%d request(s) left unwritten by the door kept for the next run",
                                         static_cast<int>(ids.size())));
    return static_cast<int>(ids.size());
  }

  // Counts items whose journal mark could not be stored and so stay outstanding.
  int kept = 0;
  std::vector<std::size_t> failed;
  for (std::size_t id : ids) {
    const PendingItem& item = work.item(id);
    // Settled since (withdrawn, answered, or changed by the sysop): nothing
    // to write.
    if (std::find(table.begin(), table.end(), item.request) == table.end()) {
      if (!work.MarkDone(id)) ++kept;
      continue;
    }
    if (AlreadyWritten(frame, work, id)) {
      frame.Log("\xFE FREQ for " + Describe(item.request) + " was written before the door stopped");
      if (!work.MarkDone(id)) ++kept;
      continue;
    }
    // The writing mark must be stored before the request goes out; if it cannot be, nothing is
    // written now, so a later run never meets a written request that the journal does not know of.
    if (!work.MarkWriting(id)) {
      ++kept;
      continue;
    }
    const interbbs::RequestOutcome outcome =
        interbbs::WriteFileRequest(frame.setup, item.request.SystemAddress, item.request.FileName, item.flags);
    if (outcome.result == interbbs::kRequestWritten) {
      PrintAndLog(frame, "FREQ Generated for " + Describe(item.request) + ", left unwritten by an interrupted door");
      // Unmarked, the request is found in the outbound next time.
      work.MarkDone(id);
    } else {
      PrintAndLog(frame, "ERROR: Unable to generate FREQ for " + Describe(item.request) + " of " + item.user +
                             frame::Format(" (error %d), request deleted", outcome.result));
      failed.push_back(id);
    }
  }
  // With nothing to take back, the queue file is left unchanged.
  if (failed.empty()) {
    queue.Abandon();
    return kept;
  }

  // Failed requests leave the table before it is written back. Their take-back items enter the
  // journal inside the Replace callback, with the inode it passes, and SettleBatch is then told
  // whether the queue was replaced.
  for (std::size_t id : failed) table.erase(std::find(table.begin(), table.end(), work.item(id).request));
  const std::vector<PendingItem> items = TakeBackItems(work, failed);
  std::vector<std::size_t> item_ids;
  std::string error;
  const bool replaced =
      queue.Replace(table, &error, [&](std::uint64_t inode) { return work.AddBatch(inode, items, &item_ids); });
  work.SettleBatch(replaced);
  // The failed requests stay in the queue and their items stay outstanding, so all of them count
  // as kept.
  if (!replaced) {
    PrintAndLog(frame, "ERROR: Unable to update " + frame::PathForError(path) + ", unsent request(s) kept: " + error);
    return kept + static_cast<int>(failed.size());
  }
  // Only after the queue is rewritten are the failed items marked done. WorkOff then works off the
  // new notices and releases, and its own count of kept items is added.
  for (std::size_t id : failed)
    if (!work.MarkDone(id)) ++kept;
  return kept + WorkOff(work, item_ids, AccountsPath(frame), reports);
}

}  // namespace vs::journal
