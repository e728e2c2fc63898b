/*
 * Packs the callers' request queue: sent requests older than the keep period are removed, and each
 * affected caller gets a notice and a release of the credits those requests had committed. The
 * steps run in a fixed order. First, work left over from earlier runs is started; then the queue
 * is read through a QueueRewrite, and expired entries are marked and grouped per caller. Next, the
 * notices and releases are journaled as one batch inside the queue's replace. Only after a
 * successful replace are the history rows written and the batch worked off. PackReports supplies
 * the reporting callbacks used for both the new batch and the leftover work.
 */
#include "maint/pack.h"

#include "history/history.h"
#include "maint/vsdmaint_exit_codes.h"
#include "notice/caller_notice.h"
#include "journal/pending_work.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/find_files.h"
#include "records/request_queue.h"
#include "platform/ascii_text.h"

namespace vs::maint {
namespace {

using frame::Format;

// One caller's expired requests, gathered into one notice.
struct ExpiredGroup {
  std::string caller;
  std::vector<records::QueuedRequest> requests;
  // The sum wraps modulo 2^32, like the stored value; it is negated when the credits are released.
  std::uint32_t cost_sum = 0;  // 32-bit, as the account stores it
};

void PrintAndLog(frame::BatchFrame& frame, const std::string& text) {
  frame.Print("\n\r \xFE " + text);
  frame.Log("\xFE " + text);
}

// Marks every expired request DEL, gathered per caller in table order.
std::vector<ExpiredGroup> ExpireRequests(std::vector<records::QueuedRequest>& table, int keep_days) {
  std::vector<ExpiredGroup> groups;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Requests gathered earlier are already marked DEL, and IsExpired needs the sent state, so
    // each request joins only one group.
    if (!IsExpired(table[i], keep_days)) continue;
    ExpiredGroup group;
    group.caller = table[i].UserName;
    // The inner scan starts at i and collects this caller's later expired requests as well. For
    // example, expired entries A, B, A give groups A with 2 requests and B with 1.
    for (std::size_t j = i; j < table.size(); ++j) {
      // Names are compared ignoring case, so "Bob" and "BOB" share one notice.
      if (!platform::EqualsIgnoreCase(table[j].UserName, group.caller) || !IsExpired(table[j], keep_days)) continue;
      group.requests.push_back(table[j]);
      group.cost_sum += static_cast<std::uint32_t>(table[j].Cost);
      table[j].State = records::kStateDeleted;
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

// PACK's words for its notices and releases, wherever they are done.
journal::PendingReports PackReports(frame::BatchFrame& frame, const std::string& poster) {
  journal::PendingReports reports;
  // poster is captured by value, so the stored callback does not depend on the argument's
  // lifetime.
  reports.post = [&frame, poster](const journal::PendingItem& item) {
    const notice::PosterRun posted = notice::PostToCaller(frame, poster, item.text, item.user);
    // A notice too long for the message base is cut to fit, and the log records the kept and full
    // sizes.
    if (posted.cut()) {
      PrintAndLog(frame, Format("Notice to %s cut to fit the message base: %d of %d characters kept", item.user.c_str(),
                                static_cast<int>(posted.room), static_cast<int>(posted.text_size)));
    }
    if (posted.posted()) {
      frame.Print("\n\r \xFE Importing Message Completed");
      frame.Log("\xFE Message posted to " + item.user);
      return true;
    }
    frame.Print("\n\r \xFE Posting Message Failed");
    frame.Log("\xFE ERROR: Run of vsdimprt " + posted.recipient + " " + posted.area);
    // The log says which stage failed: the notice file was not written, vsdimprt started and
    // failed, or it could not be started.
    if (!posted.written) {
      frame.Log(std::string("\xFE ERROR: Unable to write ") + notice::kNoticeFile);
    } else if (posted.run.started) {
      frame.Log("\xFE vsdimprt failed, " + notice::PosterFailureText(posted.run));
    } else {
      frame::LogSpawnError(frame, posted.run);
    }
    frame.Log("\xFE Notice to " + item.user + " kept for the next run");
    return false;
  };
  // Only the four failure outcomes below are logged; any other outcome passes without a line.
  reports.account = [&frame](const journal::PendingItem& item, journal::AccountOutcome outcome) {
    if (outcome == journal::AccountOutcome::kNoAccountFile) {
      frame.Log("\xFE ***ERROR*** Unable to open [" + journal::AccountsPath(frame) + "]");
    } else if (outcome == journal::AccountOutcome::kFileError) {
      frame.Log("\xFE ***ERROR*** Unable to open [" + journal::AccountsPath(frame) + "], release for " + item.user +
                " kept for the next run");
    } else if (outcome == journal::AccountOutcome::kJournalError) {
      frame.Log("\xFE ***ERROR*** Unable to write " + frame.door_dir + std::string(journal::kPendingFileName) +
                ", release for " + item.user + " kept for the next run");
    } else if (outcome == journal::AccountOutcome::kUnclear) {
      frame.Log("\xFE ***WARNING*** Account of " + item.user +
                " changed since an interrupted run released credits; not released again, please check it");
    }
  };
  return reports;
}

// The caller's notice, then the release of his committed credits, which
// happens also when the notice cannot be posted: the requests are gone
// either way, and nothing else would ever release their costs.
void AddGroupItems(const ExpiredGroup& group, int keep_days, const std::string& system_name,
                   std::vector<journal::PendingItem>& items) {
  journal::PendingItem notice;
  notice.user = group.caller;
  std::vector<std::string> files;
  for (const records::QueuedRequest& request : group.requests) files.push_back(request.FileName);
  notice.text = ExpiryNoticeText(group.caller, keep_days, system_name, files);
  items.push_back(std::move(notice));
  journal::PendingItem release;
  release.kind = journal::PendingItem::Kind::kAccount;
  release.user = group.caller;
  // 0u - sum is the modular negation. For example, a sum of 30 becomes -30, so the committed
  // credits drop by 30.
  release.committed_change = static_cast<std::int32_t>(0u - group.cost_sum);
  items.push_back(std::move(release));
}

// One history row per expired request, once the queue no longer holds them.
void RecordExpiries(frame::BatchFrame& frame, const std::vector<ExpiredGroup>& groups) {
  std::vector<history::Row> rows;
  for (const ExpiredGroup& group : groups) {
    for (const records::QueuedRequest& request : group.requests)
      rows.push_back(history::RequestRow(history::Event::kExpired, request));
  }
  // This is called only after the replace succeeded, so history never lists requests that are
  // still queued.
  history::RecordInDoorDir(frame.door_dir, frame::MarkedReport(frame), rows);
}

}  // namespace

// A stored keep period of 0 means the default of 2 days.
int EffectiveKeepDays(std::int16_t keep_days) { return keep_days == 0 ? 2 : keep_days; }

bool IsExpired(const records::QueuedRequest& request, int keep_days) {
  // A request expires only if it was sent and only strictly after keep_days. With 2, a request
  // queued 2 days ago stays and one queued 3 days ago expires.
  return request.State == records::kStateSent && platform::DaysSinceDayStamp(request.QueuedDay) > keep_days;
}

std::string ExpiryNoticeText(const std::string& caller, int keep_days, const std::string& system_name,
                             const std::vector<std::string>& files) {
  std::string text = "\n " + caller + ":\n";
  text += Format("\n Following File(s) requested by you %d days ago, still have not", keep_days);
  text += "\n yet received by " + system_name + ". \n";
  for (std::size_t i = 0; i < files.size(); ++i)
    text += Format("\n File #%03d: %s", static_cast<int>(i + 1), files[i].c_str());
  text += "\n\n We have now deleted your file request. You can generate another";
  text += "\n request for the file(s) if you choose to ... ";
  text += "\n\n\n  Sysop... ";
  return text;
}

int PackQueue(frame::BatchFrame& frame) {
  frame.Log("\xFE Performing FREQ database packing/purging");
  const std::string poster = frame::FindExternalProgram(frame, "vsdimprt", true);
  // Without vsdimprt no notice could be posted, so the run stops before it touches the queue.
  if (poster.empty()) return kExitProgramMissing;
  const journal::PendingReports reports = PackReports(frame, poster);
  journal::PendingWork work;
  int kept = 0;
  // A positive kept count from here also makes the run end with kExitWorkKept.
  if (!journal::StartPendingWork(frame, work, reports, &kept)) return kExitQueueUnavailable;

  const std::string path = frame.door_dir + std::string(records::kQueueFileName);
  std::vector<records::QueuedRequest> table;
  records::QueueRewrite rewrite;
  // A missing queue file counts as an empty queue, not as an error.
  if (platform::FileExists(path)) {
    if (rewrite.Begin(path) != 0) {
      frame.PrintError("\n\r \xFE **** ERROR **** Unable to open " + frame::PathForError(path));
      frame.Log("\xFE ERROR: Unable to open " + frame::PathForError(path));
      return kExitQueueUnavailable;
    }
    frame.Print("\n\r \xFE Reading FREQ queue database");
    records::QueuedRequest request;
    while (table.size() < kPackTableSize && rewrite.ReadNext(request)) table.push_back(request);
  }
  if (table.empty()) {
    PrintAndLog(frame, "No File requested by User in FREQ queue");
    // With an empty queue, only work left from earlier runs decides the exit code.
    return kept > 0 ? kExitWorkKept : 0;
  }
  PrintAndLog(frame, Format("%d FREQs read from database", static_cast<int>(table.size())));
  PrintAndLog(frame, "Scanning FREQ database for out dated FREQs");

  const int keep_days = EffectiveKeepDays(frame.setup.KeepDays);
  // This changes table in place: expired entries become DEL, and the loop below uses that mark to
  // choose the records to keep.
  const std::vector<ExpiredGroup> groups = ExpireRequests(table, keep_days);
  std::vector<records::QueuedRequest> kept_records;
  for (const records::QueuedRequest& request : table)
    if (request.State != records::kStateDeleted) kept_records.push_back(request);

  // The notices and releases are on the disk before the queue is replaced,
  // and done after it: a queue that cannot be written leaves no caller
  // notified and no credit released, and a run killed after the replace
  // leaves them to the next run.
  std::vector<journal::PendingItem> items;
  int expired = 0;
  for (const ExpiredGroup& group : groups) {
    AddGroupItems(group, keep_days, frame.setup.SystemName, items);
    expired += static_cast<int>(group.requests.size());
  }
  std::vector<std::size_t> ids;
  std::string error;
  const bool replaced =
      rewrite.Replace(kept_records, &error, [&](std::uint64_t inode) { return work.AddBatch(inode, items, &ids); });
  // SettleBatch is told whether the replace happened, before either return path is taken.
  work.SettleBatch(replaced);
  if (!replaced) {
    const std::string text =
        "ERROR: Unable to update " + frame::PathForError(path) + ", queue left as it was: " + error;
    frame.PrintError("\n\r \xFE " + text);
    frame.Log("\xFE " + text);
    return kExitQueueUnavailable;
  }
  RecordExpiries(frame, groups);
  // WorkOff's result, added to kept, counts the items that remain for a later run.
  kept += journal::WorkOff(work, ids, journal::AccountsPath(frame), reports);
  PrintAndLog(frame, "Updating/Packing FREQ list database");
  // This difference counts every removed entry, including entries already marked DEL before this
  // run, so it can exceed the expired count below.
  PrintAndLog(frame, Format("%d FREQs removed", static_cast<int>(table.size() - kept_records.size())));
  PrintAndLog(frame, Format("%d OLD FREQs removed", expired));
  work.Close();
  return kept > 0 ? kExitWorkKept : 0;
}

}  // namespace vs::maint
