/*
 * Builds and delivers what a caller gets after a queued file arrives: the notice text, its posting
 * through the poster program, the account charge item, and an online message for a caller who is
 * logged on. ScannerReports wires these into the journal's callbacks, so pending items are handled
 * through the same functions. SendOnlineMessage finds the caller's nodes in USERON.BBS and writes
 * the message text to a NODE file for each.
 */
#include "scanner/delivery.h"

#include "notice/caller_notice.h"
#include "platform/ascii_text.h"
#include "platform/dos_path.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/replace_file.h"

namespace vs::scanner {
namespace {

// USERON.BBS: 214-byte records, name as a length-prefixed string at 0, node
// number at 72.
constexpr std::size_t kUserOnSize = 214;

}  // namespace

// Both conditions are needed: a cost per 100K above zero and the kNoProtect bit clear.
bool ProtectedMode(const records::SetupRecord& setup) {
  return setup.CostPer100K > 0 && (setup.OptionFlags & records::kNoProtect) == 0;
}

// The greeting uses told's name and the file line uses delivered's name. The password line appears
// only when a cost is set and the password is not empty.
std::string NoticeText(const records::SetupRecord& setup, const records::QueuedRequest& delivered,
                       const records::QueuedRequest& told, const records::ListEntry& entry, std::string_view password) {
  std::string text = frame::Format("\n %s:\n", told.UserName.c_str());
  // Without a file area set up there is no number worth naming.
  if (setup.FileArea > 0) {
    text += "\n Following File(s) requested by you have arrived, download from";
    text += frame::Format("\n FILE AREA #%d...\n", setup.FileArea);
  } else {
    text += "\n Following File(s) requested by you have arrived.\n";
  }
  text += "\n File: " + delivered.FileName;
  for (int n = 1; n <= 4; ++n) {
    std::string desc = entry.DescLine(n);
    if (desc.empty()) continue;
    // Only one trailing CR or LF is dropped from each description line.
    if (desc.back() == '\n' || desc.back() == '\r') desc.pop_back();
    text += "\n Desc: " + desc;
  }
  if (setup.CostPer100K > 0 && !password.empty()) {
    text += "\n\n PASSWORD to download this file: [" + std::string(password) + "]";
  }
  return text;
}

// Returns true only when the poster run posted the notice. A cut notice is printed first, ending
// in ", ", so that "Completed" continues the same line.
bool PostNotice(frame::BatchFrame& frame, const std::string& poster, const std::string& text,
                std::string_view user_name) {
  const notice::PosterRun posted = notice::PostToCaller(frame, poster, text, user_name);
  // Said once the poster is done, so that its own lines do not split it.
  const std::string importing = "\n\r \xFE Importing Message for " + std::string(user_name) + ": ";
  const std::string switches = posted.recipient + " " + posted.area;
  if (posted.cut()) {
    const std::string cut = frame::Format("Notice to %s cut to fit the message base: %d of %d characters kept",
                                          std::string(user_name).c_str(), static_cast<int>(posted.room),
                                          static_cast<int>(posted.text_size));
    frame.Print(importing + cut + ", ");
    frame.Log("\xFE " + cut);
  }
  if (posted.posted()) {
    frame.Log("\xFE Run of vsdimprt " + switches);
    frame.Print(posted.cut() ? "Completed" : importing + "Completed");
    return true;
  }
  frame.Log("\xFE **ERROR** Run of vsdimprt " + switches);
  if (!posted.written) {
    frame.Log(std::string("\xFE ERROR: Unable to write ") + notice::kNoticeFile);
    frame.PrintError(importing + "Failed\n");
  } else {
    frame.PrintError(importing + "Failed: " + notice::PosterFailureText(posted.run) + "\n");
    if (posted.run.started) {
      frame.Log("\xFE vsdimprt failed, " + notice::PosterFailureText(posted.run));
    } else {
      frame::LogSpawnError(frame, posted.run);
    }
  }
  frame.Log("\xFE Notice to " + std::string(user_name) + " kept for the next run");
  return false;
}

journal::PendingItem ChargeItem(const records::QueuedRequest& delivered) {
  journal::PendingItem charge;
  charge.kind = journal::PendingItem::Kind::kAccount;
  charge.user = delivered.UserName;
  // Negation goes through unsigned arithmetic, so a Cost of 250 gives -250 without signed
  // overflow; credits and committed credits drop by the same amount.
  charge.credits_change = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(delivered.Cost));
  charge.committed_change = charge.credits_change;
  return charge;
}

journal::PendingReports ScannerReports(frame::BatchFrame& frame, const std::string& poster, FilesBbsForm form) {
  journal::PendingReports reports;
  // These lambdas keep a reference to frame, so reports must not outlive it; poster is copied in.
  reports.register_file = [&frame, form](const journal::PendingItem& item) {
    return RegisterDelivered(frame, item.entry, item.password, item.user, form);
  };
  reports.online_message = [&frame](const journal::PendingItem& item) { SendOnlineMessage(frame, item.user); };
  reports.post = [&frame, poster](const journal::PendingItem& item) {
    return PostNotice(frame, poster, item.text, item.user);
  };
  reports.account = [&frame](const journal::PendingItem& item, journal::AccountOutcome outcome) {
    // kFileError and kJournalError fall through to the "kept for the next run" line; every other
    // outcome returns before it.
    switch (outcome) {
      case journal::AccountOutcome::kApplied:
      case journal::AccountOutcome::kAlreadyApplied:
      case journal::AccountOutcome::kNoAccount: frame.Log("\xFE Account for " + item.user + " updated"); return;
      case journal::AccountOutcome::kUnclear:
        frame.Log("\xFE ***WARNING*** Account of " + item.user +
                  " changed since an interrupted run charged it; not charged again, please check it");
        return;
      case journal::AccountOutcome::kNoAccountFile:
        frame.Log("\xFE ***ERROR*** Unable to open [" + journal::AccountsPath(frame) + "]");
        frame.Log("\xFE ***ERROR*** Updating Account of " + item.user);
        return;
      case journal::AccountOutcome::kFileError:
        frame.Log("\xFE ***ERROR*** Unable to open [" + journal::AccountsPath(frame) + "]");
        break;
      case journal::AccountOutcome::kJournalError:
        frame.Log("\xFE ***ERROR*** Unable to write " + frame.door_dir + std::string(journal::kPendingFileName));
        break;
    }
    frame.Log("\xFE ***ERROR*** Updating Account of " + item.user + ", kept for the next run");
  };
  return reports;
}

// A message area of 0 leaves out the area line.
std::string OnlineMessageText(int message_area) {
  std::string text = "File(s) Request by you have been received\nA message has been posted to you regarding that\n";
  if (message_area != 0) text += frame::Format("in message area #%d", message_area);
  return text + "\n\n Press [ENTER] to continue \x01";
}

void SendOnlineMessage(frame::BatchFrame& frame, std::string_view user) {
  frame.Log("\xFE Checking if User is Currently online");
  frame.Print("\n\r \xFE Checking if user is currently online ");
  // Without RA set, nothing is checked after the progress line has been printed.
  if (!platform::HasEnv("RA")) return;
  const std::string path = platform::WithTrailingBackslash(platform::GetEnv("RA")) + "USERON.BBS";
  platform::File useron;
  if (useron.OpenDos(path, platform::FlagsForMode("rb")) != 0) {
    frame.Log("\xFE Error open [" + path + "]");
    return;
  }
  frame.Log("\xFE Reading " + path);
  platform::Byte record[kUserOnSize];
  // Reads whole 214-byte records until a read comes up short; a trailing partial record is
  // ignored.
  while (useron.ReadExact(record, sizeof record)) {
    const std::string name = platform::GetPascal(record, 35);
    const int node = record[72];
    // Records with node 0 are skipped.
    if (node == 0) continue;
    // The match ignores case, and the loop goes on after a match, so every node the caller is on
    // gets a message.
    if (!platform::EqualsIgnoreCase(user, name)) continue;
    frame.Log(frame::Format("\xFE User %s found on node %d", name.c_str(), node));
    const std::string node_file = frame.setup.RaSemaphoreDir + frame::Format("NODE%d.RA", node);
    std::string error;
    // A failed write is logged and the scan moves on to the next record.
    if (!platform::ReplaceFileContents(node_file, frame::DosText(OnlineMessageText(frame.setup.MessageArea)), &error)) {
      frame.Log("\xFE Error open [" + node_file + "]");
      continue;
    }
    frame.Log("\xFE Online message [" + node_file + "] wrote to " + name);
  }
}

}  // namespace vs::scanner
