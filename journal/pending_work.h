#pragma once
// What a run has decided to do once the queue is replaced (notices, charges,
// releases of committed credits, file registrations, online messages, the
// credits and request counts of requests a door queued, and those requests
// themselves until they are written), kept in
// PENDING.VSD in the door directory, so that a run killed at any moment is
// completed by the next run of vsdscan or vsdmaint PACK.
//
// The file is an append-only list of checksummed entries: a batch header
// naming the inode that the replaced queue will have, the batch's items,
// markers for items done, and for each account change the record as it was
// and as it will be. A batch counts only when the queue carries its inode
// (the run got as far as its replace). A notice may be posted again after a
// crash; an account change is applied once: the record before and after
// the change tells a replay whether it took place. Every run holds the
// file's lock from its start to its end, so two runs never work off the
// same item.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"
#include "interbbs/file_request.h"
#include "platform/file.h"
#include "records/list_entry.h"
#include "records/queued_request.h"

namespace vs::journal {

inline constexpr std::string_view kPendingFileName = "PENDING.VSD";

// Exit codes of vsdscan and vsdmaint PACK: the queue (or the pending work
// that guards it) could not be read or replaced; some notice, charge or
// release could not be completed and is kept for the next run.
inline constexpr int kExitQueueUnavailable = 7;
inline constexpr int kExitWorkKept = 8;

struct PendingItem {
  // kRegistration: a delivered file entered into the BBS's file area;
  // kOnlineMessage: RemoteAccess's NODEn.RA for a caller who is online;
  // kRequest: the file request of a queue record, still to be written.
  enum class Kind : std::uint8_t {
    kNotice = 'N',
    kAccount = 'A',
    kRegistration = 'G',
    kOnlineMessage = 'O',
    kRequest = 'Q'
  };
  Kind kind = Kind::kNotice;
  std::string user;                   // the caller, as the queue names him
  std::string text;                   // kNotice: CP437, LF line ends
  records::ListEntry entry;           // kRegistration: the file and its description
  std::string password;               // kRegistration: its download password, if any
  std::int32_t credits_change = 0;    // kAccount
  std::int32_t committed_change = 0;  // kAccount
  // kAccount: requests sent on day freq_day (day of the year). They count
  // for that day only: applied on another day, the count is left alone.
  std::int16_t freqs_change = 0;
  std::int16_t freq_day = 0;
  records::QueuedRequest request;  // kRequest: its queue record, as queued
  interbbs::RequestFlags flags;    // kRequest: how it is sent
};

enum class AccountOutcome {
  kApplied,         // changed now
  kAlreadyApplied,  // a killed run had changed it; not again
  kNoAccount,       // nobody of that name: nothing to change
  kNoAccountFile,   // no VOSTRAND.USR at all: nothing to change
  kUnclear,         // changed by someone else since a killed run's attempt: left alone
  kFileError,       // VOSTRAND.USR could not be opened or written: kept for later
  kJournalError,    // PENDING.VSD could not be written: kept for later
};

class PendingWork {
 public:
  PendingWork() = default;
  ~PendingWork() { Close(); }
  PendingWork(const PendingWork&) = delete;
  PendingWork& operator=(const PendingWork&) = delete;

  // Locks door_dir's PENDING.VSD (waiting up to timeout_ms for another run)
  // and reads what earlier runs left; the items of a run that never
  // replaced its queue are dropped. Result: 0 or a DosError.
  int Open(const std::string& door_dir, int timeout_ms = 60000, const std::function<void()>& idle = {});

  // Items still to do, oldest first.
  std::vector<std::size_t> Outstanding() const;
  const PendingItem& item(std::size_t id) const { return items_[id].item; }
  // Items recorded by the same run's AddBatch.
  bool SameBatch(std::size_t a, std::size_t b) const { return items_[a].batch == items_[b].batch; }

  // Records a new batch, to be done once the queue file with inode
  // queue_inode is in place, and flushes it. ids gets the items' ids. False
  // when it cannot be written: then the queue must not be replaced.
  bool AddBatch(std::uint64_t queue_inode, const std::vector<PendingItem>& items, std::vector<std::size_t>* ids);
  // Whether the queue replace of the batch just added took place (nothing
  // happens when AddBatch did not add one).
  void SettleBatch(bool queue_replaced);

  // vsdscan, before it moves an arrived file out of the inbound: recorded
  // so that the move is undone when the run never replaces the queue that
  // now has queue_inode (its requests then stay open, and the file must be
  // in the inbound for the next run to find). False when it cannot be
  // written: the file must not be moved then.
  bool RecordMove(std::uint64_t queue_inode, const std::string& source, const std::string& dest);
  // Moves this run's recorded files back (its queue replace failed).
  // Result: how many.
  int UndoMoves();

  // A notice posted, a request written. False when the marker cannot be
  // written (the notice may then be posted again).
  bool MarkDone(std::size_t id);
  // A request about to be written. A request marked so but not done may
  // have gone out before its writer died; one not marked surely has not.
  // False when the marker cannot be written: the request must not be
  // written then.
  bool MarkWriting(std::size_t id);
  bool writing(std::size_t id) const { return items_[id].writing; }
  // Applies account item id to the accounts file (DOS path) exactly once
  // and marks it done unless the outcome says it is kept.
  AccountOutcome ApplyAccount(std::size_t id, std::string_view accounts_path);

  // Moves back the files of moves not followed by a queue replace, releases
  // the lock; the file is removed when nothing is left to do.
  void Close();

 private:
  struct Balance {
    std::int32_t credits = 0;
    std::int32_t committed = 0;
    std::int16_t freqs = 0;
    std::int16_t freq_day = 0;
    bool counts_requests = true;  // false in attempts journalled without the request count
    friend bool operator==(const Balance& a, const Balance& b) {
      return a.credits == b.credits && a.committed == b.committed &&
             (!a.counts_requests || !b.counts_requests || (a.freqs == b.freqs && a.freq_day == b.freq_day));
    }
  };
  struct Entry {
    PendingItem item;
    int batch = -1;  // index into batches_, -1 for items of settled batches
    bool done = false;
    bool writing = false;
    std::optional<Balance> before;  // an attempt on the account was made
    std::optional<Balance> after;
  };
  enum class BatchState { kOpen, kConfirmed, kVoid };
  struct Batch {
    std::uint64_t queue_inode = 0;
    BatchState state = BatchState::kOpen;
  };

  struct Move {
    std::uint64_t queue_inode = 0;
    std::string source;  // DOS texts
    std::string dest;
  };

  bool Append(const std::string& payload);
  void Apply(const std::string& payload);
  bool Counts(const Entry& entry) const;

  platform::File file_;
  std::string queue_path_;
  std::vector<Entry> items_;
  std::vector<Batch> batches_;
  std::vector<Move> moves_;  // not yet known to stand or to be undone
};

// The runs' own words for what happens: each program reports in its style.
struct PendingReports {
  // Posts a notice and reports it; true when it was posted.
  std::function<bool(const PendingItem&)> post;
  // Reports an account change's outcome.
  std::function<void(const PendingItem&, AccountOutcome)> account;
  // vsdscan's: registers a file and reports how it went; true when the file
  // area lists it. A registration not done (failed, or left to vsdscan by a
  // run without it) keeps the notices and charges that follow it in its
  // batch, its file's, for a later run: a file is announced and paid for
  // only once the BBS lists it.
  std::function<bool(const PendingItem&)> register_file;
  // Leaves an online message and reports it (a failure is not tried again).
  std::function<void(const PendingItem&)> online_message;
};

// Works off the given items in order; requests are left to
// RecoverRequests. Result: how many are kept for a later run.
int WorkOff(PendingWork& work, const std::vector<std::size_t>& ids, std::string_view accounts_path,
            const PendingReports& reports);

// A batch run's start: locks the door directory's pending work and
// completes what earlier runs left, saying so on the console and in the
// log, and writes the requests a killed door left unwritten. Result: false
// when the file cannot be used (reported; end the run with
// kExitQueueUnavailable). kept gets how many items stay pending.
bool StartPendingWork(frame::BatchFrame& frame, PendingWork& work, const PendingReports& reports, int* kept);

// The accounts file the changes go to: the door directory found at start-up.
std::string AccountsPath(const frame::BatchFrame& frame);

}  // namespace vs::journal
