#include "maint/pack.h"

#include "notice/caller_notice.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/find_files.h"
#include "records/accounts.h"
#include "records/request_queue.h"
#include "platform/ascii_text.h"

namespace vs::maint {
namespace {

using frame::Format;

// One caller's expired requests, gathered into one notice.
struct ExpiredGroup {
  std::string caller;
  std::vector<std::string> files;
  std::uint32_t cost_sum = 0;  // 32-bit, as the account stores it
};

void PrintAndLog(frame::BatchFrame& frame, const std::string& text) {
  frame.Print("\n\r \xFE " + text);
  frame.Log("\xFE " + text);
}

// Marks every expired request DEL, gathered per caller in table order.
std::vector<ExpiredGroup> ExpireRequests(std::vector<records::QueuedRequest>& table, int today, int keep_days) {
  std::vector<ExpiredGroup> groups;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!IsExpired(table[i], today, keep_days)) continue;
    ExpiredGroup group;
    group.caller = table[i].UserName;
    for (std::size_t j = i; j < table.size(); ++j) {
      if (!platform::EqualsIgnoreCase(table[j].UserName, group.caller) || !IsExpired(table[j], today, keep_days))
        continue;
      group.files.push_back(table[j].FileName);
      group.cost_sum += static_cast<std::uint32_t>(table[j].Cost);
      table[j].State = records::kStateDeleted;
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

// Posts the notice, then releases the committed credits, also when the
// notice could not be posted: the requests are gone either way, and nothing
// else would ever release their costs.
void TellCaller(frame::BatchFrame& frame, const std::string& poster, const ExpiredGroup& group, int keep_days) {
  const std::string text = ExpiryNoticeText(group.caller, keep_days, frame.setup.SystemName, group.files);
  const notice::PosterRun posted = notice::PostToCaller(frame, poster, text, group.caller);
  if (posted.run.started) {
    frame.Print("\n\r \xFE Importing Message Completed");
    frame.Log("\xFE Message posted to " + group.caller);
  } else {
    frame.Print("\n\r \xFE Posting Message Failed");
    frame.Log("\xFE ERROR: Run of VSDIMPRT.EXE " + posted.recipient + " " + posted.area);
    if (posted.written) {
      frame::LogSpawnError(frame, posted.run);
    } else {
      frame.Log(std::string("\xFE ERROR: Unable to write ") + notice::kNoticeFile);
    }
  }

  // The door directory as found at start-up: an empty DoorDir means the
  // start directory, where the door keeps the accounts, not the current one.
  const std::string accounts = frame.door_dir + std::string(records::kAccountsFileName);
  const std::int32_t release = static_cast<std::int32_t>(0u - group.cost_sum);
  if (records::AdjustAccount(accounts, group.caller, 0, release).error != 0)
    frame.Log("\xFE ***ERROR*** Unable to open [" + accounts + "]");
}

}  // namespace

int EffectiveKeepDays(std::int16_t keep_days) { return keep_days == 0 ? 2 : keep_days; }

bool IsExpired(const records::QueuedRequest& request, int today, int keep_days) {
  return request.State == records::kStateSent && today - request.QueuedDay > keep_days;
}

std::string ExpiryNoticeText(const std::string& caller, int keep_days, const std::string& system_name,
                             const std::vector<std::string>& files) {
  std::string text = "\n " + caller + ":\n";
  text += Format("\n Following File(s) requested by you %d days ago, still have not", keep_days);
  text += "\n yet received by " + system_name + ". \n";
  for (std::size_t i = 0; i < files.size(); ++i) text += Format("\n File #%03d: %s", static_cast<int>(i + 1), files[i].c_str());
  text += "\n\n We have now deleted your file request. You can generate another";
  text += "\n request for the file(s) if you choose to ... ";
  text += "\n\n\n  Sysop... ";
  return text;
}

int PackQueue(frame::BatchFrame& frame) {
  frame.Log("\xFE Performing FREQ database packing/purging");
  const std::string poster = frame::FindExternalProgram(frame, "VSDIMPRT.EXE", true);
  if (poster.empty()) return frame::kExitProgramMissing;

  const std::string path = frame.door_dir + std::string(records::kQueueFileName);
  std::vector<records::QueuedRequest> table;
  records::QueueRewrite rewrite;
  if (platform::FileExists(path)) {
    if (rewrite.Begin(path) != 0) {
      frame.Print("\n\r \xFE **** ERROR **** Unable to open " + path);
      frame.Log("\xFE ERROR: Unable to open " + path);
      return kExitQueueUnavailable;
    }
    frame.Print("\n\r \xFE Reading FREQ queue database");
    records::QueuedRequest request;
    while (table.size() < kPackTableSize && rewrite.ReadNext(request)) table.push_back(request);
  }
  if (table.empty()) {
    PrintAndLog(frame, "No File requested by User in FREQ queue");
    return 0;
  }
  PrintAndLog(frame, Format("%d FREQs read from database", static_cast<int>(table.size())));
  PrintAndLog(frame, "Scanning FREQ database for out dated FREQs");

  const int keep_days = EffectiveKeepDays(frame.setup.KeepDays);
  const std::vector<ExpiredGroup> groups = ExpireRequests(table, platform::DayOfYear(), keep_days);
  std::vector<records::QueuedRequest> kept;
  for (const records::QueuedRequest& request : table)
    if (request.State != records::kStateDeleted) kept.push_back(request);

  // The queue is replaced before anyone is told, so that a queue that cannot
  // be written leaves no caller notified and no credit released twice.
  std::string error;
  if (!rewrite.Replace(kept, &error)) {
    PrintAndLog(frame, "ERROR: Unable to update " + path + ", queue left as it was: " + error);
    return kExitQueueUnavailable;
  }

  int expired = 0;
  for (const ExpiredGroup& group : groups) {
    TellCaller(frame, poster, group, keep_days);
    expired += static_cast<int>(group.files.size());
  }
  PrintAndLog(frame, "Updating/Packing FREQ list database");
  PrintAndLog(frame, Format("%d FREQs removed", static_cast<int>(table.size() - kept.size())));
  PrintAndLog(frame, Format("%d OLD FREQs removed", expired));
  return 0;
}

}  // namespace vs::maint
