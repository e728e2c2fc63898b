/*
 * Keeps a crash-safe journal of work a run must finish once its queue file is replaced, as an
 * append-only file of framed, checksummed entries whose first payload byte names the entry kind.
 * PendingWork::Open locks the file, replays every whole entry through Apply to rebuild the items,
 * batches and moves in memory, and cuts off a torn tail. A run then calls AddBatch before its
 * queue replace, SettleBatch after it, and MarkWriting, MarkDone or ApplyAccount as it works items
 * off. Close undoes file moves that were never confirmed and deletes the journal once nothing is
 * outstanding. StartPendingWork ties this together at a run's start, using WorkOff for notices,
 * registrations and charges and RecoverRequests for requests.
 */
#include "journal/pending_work.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "journal/request_recovery.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "records/accounts.h"
#include "records/request_queue.h"

namespace vs::journal {
namespace {

using platform::Byte;

// Entry framing: length of the payload, its checksum, the payload. The
// first byte of a payload says what it is.
constexpr std::size_t kFrameSize = 8;
constexpr char kBatch = 'B';
constexpr char kConfirmed = 'C';
constexpr char kVoid = 'X';
constexpr char kAttempt = 'I';
constexpr char kDone = 'D';
constexpr char kWriting = 'W';
constexpr char kMove = 'R';
constexpr char kMovesSettled = 'S';
constexpr std::uint32_t kMaxPayload = 16 * 1024 * 1024;

// A 32-bit FNV-1a hash over the payload bytes, stored in the frame so that Open stops at the first
// entry whose bytes do not match.
std::uint32_t Checksum(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : bytes) hash = (hash ^ static_cast<Byte>(c)) * 16777619u;
  return hash;
}

void PutU32(std::string& out, std::uint32_t value) {
  Byte raw[4];
  platform::PutU32(raw, value);
  out.append(reinterpret_cast<const char*>(raw), 4);
}
// Writes the low 32 bits first, then the high 32 bits. Fields::U64 reads them back in the same
// order.
void PutU64(std::string& out, std::uint64_t value) {
  PutU32(out, static_cast<std::uint32_t>(value));
  PutU32(out, static_cast<std::uint32_t>(value >> 32));
}
// A string is framed as its length in 32 bits followed by its raw bytes, with no terminator.
void PutString(std::string& out, std::string_view text) {
  PutU32(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

// Reads fields of a payload in order; ok() turns false on a short payload.
class Fields {
 public:
  // Skips the first byte, because that is the entry kind and Apply has already dispatched on it.
  explicit Fields(std::string_view payload) : rest_(payload.substr(1)) {}
  bool ok() const { return ok_; }
  std::uint32_t U32() {
    if (rest_.size() < 4) return Fail();
    const std::uint32_t value = platform::GetU32(reinterpret_cast<const Byte*>(rest_.data()));
    rest_.remove_prefix(4);
    return value;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  // Reads a full 4-byte field and keeps only its low 16 bits. PutU32 of a sign-extended int16
  // therefore round-trips: -1 is written as 0xFFFFFFFF and read back as -1.
  std::int16_t I16() { return static_cast<std::int16_t>(U32()); }
  bool AtEnd() const { return rest_.empty(); }
  std::uint64_t U64() {
    // Kept as a separate statement so that the low half is always read before the high half;
    // inside one expression the two U32 calls could run in either order.
    const std::uint64_t low = U32();
    return low | (static_cast<std::uint64_t>(U32()) << 32);
  }
  std::string String() {
    const std::uint32_t size = U32();
    // On a short payload this returns an empty string and sets ok() false, so the caller drops the
    // whole entry.
    if (!ok_ || rest_.size() < size) return Fail(), std::string();
    std::string text(rest_.substr(0, size));
    rest_.remove_prefix(size);
    return text;
  }

 private:
  std::uint32_t Fail() {
    ok_ = false;
    return 0;
  }
  std::string_view rest_;
  bool ok_ = true;
};

// Encodes the kind byte, the user, then the fields that only that kind carries. kOnlineMessage
// carries the user alone. Apply decodes the fields in exactly this order.
std::string ItemPayload(const PendingItem& item) {
  std::string payload(1, static_cast<char>(item.kind));
  PutString(payload, item.user);
  if (item.kind == PendingItem::Kind::kNotice) {
    PutString(payload, item.text);
  } else if (item.kind == PendingItem::Kind::kRegistration) {
    std::string entry(records::ListEntry::kSize, '\0');
    item.entry.Encode(reinterpret_cast<Byte*>(entry.data()));
    PutString(payload, entry);
    PutString(payload, item.password);
  } else if (item.kind == PendingItem::Kind::kAccount) {
    PutU32(payload, static_cast<std::uint32_t>(item.credits_change));
    PutU32(payload, static_cast<std::uint32_t>(item.committed_change));
    PutU32(payload, static_cast<std::uint32_t>(item.freqs_change));
    PutU32(payload, static_cast<std::uint32_t>(item.freq_day));
  } else if (item.kind == PendingItem::Kind::kRequest) {
    std::string record(records::QueuedRequest::kSize, '\0');
    item.request.Encode(reinterpret_cast<Byte*>(record.data()));
    PutString(payload, record);
    // Bit 1 holds crash and bit 2 holds hold; Apply tests the same bits.
    PutU32(payload, (item.flags.crash ? 1u : 0u) | (item.flags.hold ? 2u : 0u));
    PutU32(payload, item.flags.serial);
  }
  return payload;
}

std::string IdPayload(char kind, std::size_t id) {
  std::string payload(1, kind);
  PutU32(payload, static_cast<std::uint32_t>(id));
  return payload;
}

// Requests sent count against the daily limit of their day, never of another.
void CountRequests(records::UserAccount& account, const PendingItem& item) {
  // Worked cases. With FreqDay 40 and FreqsToday 3, an item for day 40 adding 2 gives 5. With
  // FreqDay 39, an item for day 40 applied on day 40 restarts the count at 2. The same item
  // applied on day 41 leaves the count alone.
  if (item.freqs_change == 0) return;
  if (account.FreqDay == item.freq_day) {
    account.FreqsToday = static_cast<std::int16_t>(account.FreqsToday + item.freqs_change);
  } else if (item.freq_day == platform::DayOfYear() && item.freqs_change > 0) {
    account.FreqDay = item.freq_day;
    account.FreqsToday = item.freqs_change;
  }
}

// Returns 0 when stat fails, for example on an empty path. Open therefore treats 0 as an inode
// that never matches a recorded one.
std::uint64_t InodeOf(const std::string& host_path) {
  struct stat st;
  return stat(host_path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
}

// Puts a moved file back where it was found, unless something stands there
// again or the file is gone.
bool MoveBack(const std::string& dos_dest, const std::string& dos_source) {
  // Gives up when the moved file is gone or something already stands at its original place, so
  // nothing is ever overwritten.
  const platform::HostPath dest = platform::ToHostPath(dos_dest);
  const platform::HostPath source = platform::ToHostPath(dos_source);
  std::error_code ec;
  if (!dest.ok || !source.ok || !std::filesystem::exists(dest.path, ec) || std::filesystem::exists(source.path, ec))
    return false;
  if (::rename(dest.path.c_str(), source.path.c_str()) == 0) return true;
  // When rename fails, as it can across file systems, the file is copied back and then the moved
  // copy is removed.
  if (!std::filesystem::copy_file(dest.path, source.path, ec)) return false;
  return std::filesystem::remove(dest.path, ec);
}

}  // namespace

int PendingWork::Open(const std::string& door_dir, int timeout_ms, const std::function<void()>& idle) {
  // moves_ is not cleared here, only items and batches.
  items_.clear();
  batches_.clear();
  const platform::HostPath queue = platform::ToHostPath(door_dir + std::string(records::kQueueFileName));
  queue_path_ = queue.ok ? queue.path : std::string();
  // The lock is held until Close, so a second run waits up to timeout_ms and gets an error rather
  // than replaying the same items.
  const int rc = platform::LockForReplace(file_, door_dir + std::string(kPendingFileName), timeout_ms, idle);
  if (rc != platform::kDosOk) return rc;

  const std::int64_t size = file_.Size();
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (!file_.Seek(0) || (!bytes.empty() && !file_.ReadExact(bytes.data(), bytes.size()))) {
    file_.Close();
    return platform::kDosReadFault;
  }
  // Whole entries count; a torn last one (a run killed while appending) is
  // cut off, so that what follows is read again.
  std::size_t at = 0;
  while (bytes.size() - at >= kFrameSize) {
    const Byte* frame = reinterpret_cast<const Byte*>(bytes.data() + at);
    const std::uint32_t length = platform::GetU32(frame);
    // Replay stops at a zero or oversized length, a frame running past the end of the file, or a
    // checksum mismatch. Everything from that point on is treated as torn.
    if (length == 0 || length > kMaxPayload || bytes.size() - at - kFrameSize < length) break;
    const std::string_view payload(bytes.data() + at + kFrameSize, length);
    if (Checksum(payload) != platform::GetU32(frame + 4)) break;
    Apply(std::string(payload));
    at += kFrameSize + length;
  }
  // The truncate is synced so that later appends follow the last good entry instead of garbage
  // that would hide them.
  if (at != bytes.size() && (!file_.Truncate(static_cast<std::int64_t>(at)) || !file_.Sync())) {
    file_.Close();
    return platform::kDosWriteFault;
  }
  // An open last batch means a run died between AddBatch and SettleBatch. The batch stands only if
  // the queue now has the inode the batch header recorded. Appending the verdict means later
  // replays need not check the inode again.
  if (!batches_.empty() && batches_.back().state == BatchState::kOpen) {
    const bool replaced = batches_.back().queue_inode != 0 && InodeOf(queue_path_) == batches_.back().queue_inode;
    if (!Append(std::string(1, replaced ? kConfirmed : kVoid))) {
      file_.Close();
      return platform::kDosWriteFault;
    }
    batches_.back().state = replaced ? BatchState::kConfirmed : BatchState::kVoid;
    if (replaced) moves_.clear();
  }
  if (!moves_.empty()) {
    // Moves of a run that died before its queue replace: the queue still
    // has the inode it had then.
    if (moves_.front().queue_inode != InodeOf(queue_path_)) moves_.clear();
    UndoMoves();
  }
  return platform::kDosOk;
}

void PendingWork::Apply(const std::string& payload) {
  Fields fields(payload);
  // Each case rebuilds in memory the effect its entry had when it was written. Unknown kinds are
  // ignored.
  switch (payload[0]) {
    case kBatch: {
      const std::uint64_t inode = fields.U64();
      if (fields.ok()) batches_.push_back({inode, BatchState::kOpen});
      return;
    }
    case kConfirmed:
    case kVoid:
      if (!batches_.empty())
        batches_.back().state = payload[0] == kConfirmed ? BatchState::kConfirmed : BatchState::kVoid;
      // A confirmed replace makes every recorded move stand, so none of them is undone afterwards.
      if (payload[0] == kConfirmed) moves_.clear();
      return;
    case kMove: {
      Move move;
      move.queue_inode = fields.U64();
      move.source = fields.String();
      move.dest = fields.String();
      if (fields.ok()) moves_.push_back(std::move(move));
      return;
    }
    case kMovesSettled: moves_.clear(); return;
    case static_cast<char>(PendingItem::Kind::kNotice):
    case static_cast<char>(PendingItem::Kind::kAccount):
    case static_cast<char>(PendingItem::Kind::kRegistration):
    case static_cast<char>(PendingItem::Kind::kOnlineMessage):
    case static_cast<char>(PendingItem::Kind::kRequest): {
      Entry entry;
      entry.item.kind = static_cast<PendingItem::Kind>(payload[0]);
      entry.item.user = fields.String();
      if (entry.item.kind == PendingItem::Kind::kNotice) {
        entry.item.text = fields.String();
      } else if (entry.item.kind == PendingItem::Kind::kRegistration) {
        const std::string raw = fields.String();
        if (raw.size() == records::ListEntry::kSize)
          entry.item.entry = records::ListEntry::Decode(reinterpret_cast<const Byte*>(raw.data()));
        entry.item.password = fields.String();
      } else if (entry.item.kind == PendingItem::Kind::kAccount) {
        entry.item.credits_change = fields.I32();
        entry.item.committed_change = fields.I32();
        // Older account entries end after the two credit fields, so the request count stays 0.
        if (!fields.AtEnd()) {
          entry.item.freqs_change = fields.I16();
          entry.item.freq_day = fields.I16();
        }
      } else if (entry.item.kind == PendingItem::Kind::kRequest) {
        const std::string raw = fields.String();
        if (raw.size() == records::QueuedRequest::kSize)
          entry.item.request = records::QueuedRequest::Decode(reinterpret_cast<const Byte*>(raw.data()));
        const std::uint32_t flags = fields.U32();
        entry.item.flags.crash = (flags & 1u) != 0;
        entry.item.flags.hold = (flags & 2u) != 0;
        entry.item.flags.serial = fields.U32();
      }
      // The item belongs to the most recent batch header before it, or gets -1 when no header
      // precedes it. Counts treats -1 as always counting.
      entry.batch = static_cast<int>(batches_.size()) - 1;
      if (fields.ok()) items_.push_back(std::move(entry));
      return;
    }
    case kAttempt: {
      const std::size_t id = fields.U32();
      Balance before{fields.I32(), fields.I32()};
      Balance after{fields.I32(), fields.I32()};
      if (!fields.AtEnd()) {
        before.freqs = fields.I16();
        before.freq_day = fields.I16();
        after.freqs = fields.I16();
        after.freq_day = fields.I16();
      } else {
        // Older attempts carry no request counts. Their Balance compares credits only, via
        // operator==.
        before.counts_requests = after.counts_requests = false;
      }
      // ids are positions in items_. Replay pushes items in file order, so the ids recorded in
      // attempt, done and writing markers land on the same items.
      if (fields.ok() && id < items_.size()) {
        items_[id].before = before;
        items_[id].after = after;
      }
      return;
    }
    case kDone: {
      const std::size_t id = fields.U32();
      if (fields.ok() && id < items_.size()) items_[id].done = true;
      return;
    }
    case kWriting: {
      const std::size_t id = fields.U32();
      if (fields.ok() && id < items_.size()) items_[id].writing = true;
      return;
    }
    default: return;
  }
}

bool PendingWork::Append(const std::string& payload) {
  std::string entry;
  PutU32(entry, static_cast<std::uint32_t>(payload.size()));
  PutU32(entry, Checksum(payload));
  entry += payload;
  const std::int64_t end = file_.Size();
  // The size is taken before writing so that a failed write or sync can be cut back to it.
  if (file_.SeekEnd() && file_.Write(entry) && file_.Sync()) return true;
  // A partial entry would hide every later one.
  if (end >= 0) file_.Truncate(end);
  return false;
}

// An item counts while it is not done and its batch is confirmed. Items of open or void batches
// never count.
bool PendingWork::Counts(const Entry& entry) const {
  return !entry.done &&
         (entry.batch < 0 || batches_[static_cast<std::size_t>(entry.batch)].state == BatchState::kConfirmed);
}

std::vector<std::size_t> PendingWork::Outstanding() const {
  std::vector<std::size_t> ids;
  for (std::size_t id = 0; id < items_.size(); ++id)
    if (Counts(items_[id])) ids.push_back(id);
  return ids;
}

// The header and all items are framed into one buffer. Memory is updated only after the write and
// sync succeed, so memory never holds a batch that the file lacks.
bool PendingWork::AddBatch(std::uint64_t queue_inode, const std::vector<PendingItem>& items,
                           std::vector<std::size_t>* ids) {
  std::string entries;
  auto frame = [&entries](const std::string& payload) {
    PutU32(entries, static_cast<std::uint32_t>(payload.size()));
    PutU32(entries, Checksum(payload));
    entries += payload;
  };
  std::string header(1, kBatch);
  PutU64(header, queue_inode);
  frame(header);
  for (const PendingItem& item : items) frame(ItemPayload(item));
  // One write: the batch is there whole or, after a crash, cut off whole.
  const std::int64_t end = file_.Size();
  if (end < 0 || !file_.SeekEnd() || !file_.Write(entries) || !file_.Sync()) {
    if (end >= 0) file_.Truncate(end);
    return false;
  }
  batches_.push_back({queue_inode, BatchState::kOpen});
  for (const PendingItem& item : items) {
    if (ids != nullptr) ids->push_back(items_.size());
    // The new items are not done and not writing, and have no account attempt yet.
    items_.push_back({item, static_cast<int>(batches_.size()) - 1, false, false, {}, {}});
  }
  return true;
}

bool PendingWork::RecordMove(std::uint64_t queue_inode, const std::string& source, const std::string& dest) {
  std::string payload(1, kMove);
  PutU64(payload, queue_inode);
  PutString(payload, source);
  PutString(payload, dest);
  // Journalled first and only then kept in memory. The caller moves the file only after this
  // returns true, so every move it makes can be undone after a crash.
  if (!Append(payload)) return false;
  moves_.push_back({queue_inode, source, dest});
  return true;
}

int PendingWork::UndoMoves() {
  int undone = 0;
  // Undone newest first, so a file moved twice is walked back step by step.
  for (auto move = moves_.rbegin(); move != moves_.rend(); ++move)
    if (MoveBack(move->dest, move->source)) ++undone;
  moves_.clear();
  // The marker is written even when some moves could not be undone, and a failure to write it is
  // ignored.
  Append(std::string(1, kMovesSettled));
  return undone;
}

void PendingWork::SettleBatch(bool queue_replaced) {
  // A successful replace confirms the moves even when no batch is open.
  if (queue_replaced) moves_.clear();
  if (batches_.empty() || batches_.back().state != BatchState::kOpen) return;
  batches_.back().state = queue_replaced ? BatchState::kConfirmed : BatchState::kVoid;
  // Only a help to the next reader: the queue's inode tells the same.
  Append(std::string(1, queue_replaced ? kConfirmed : kVoid));
}

bool PendingWork::MarkDone(std::size_t id) {
  // Marked done in memory even when the append fails, so this run does not repeat the item. A
  // later replay may still see it as outstanding.
  items_[id].done = true;
  return Append(IdPayload(kDone, id));
}

bool PendingWork::MarkWriting(std::size_t id) {
  // Here the marker must be durable first, because a request must not go out unless the journal
  // shows it may have.
  if (!Append(IdPayload(kWriting, id))) return false;
  items_[id].writing = true;
  return true;
}

AccountOutcome PendingWork::ApplyAccount(std::size_t id, std::string_view accounts_path) {
  Entry& entry = items_[id];
  AccountOutcome outcome = AccountOutcome::kApplied;
  const records::AdjustResult result = records::UpdateAccount(
      accounts_path, entry.item.user, [&](const records::UserAccount& current) -> std::optional<records::UserAccount> {
        const Balance now{current.Credits, current.CommittedCredits, current.FreqsToday, current.FreqDay};
        // The after check comes first. If a killed run already wrote the new record, it is not
        // applied again. Example: credits 100 and change -30 were journalled as 100 to 70, and the
        // next run finds 70.
        if (entry.after && now == *entry.after) {
          outcome = AccountOutcome::kAlreadyApplied;
          return std::nullopt;
        }
        // A record that matches neither the state before nor the state after was changed by
        // something else, and it is left untouched.
        if (entry.before && now != *entry.before) {
          outcome = AccountOutcome::kUnclear;
          return std::nullopt;
        }
        records::UserAccount changed = current;
        changed.Credits = records::AddWrapped(changed.Credits, entry.item.credits_change);
        changed.CommittedCredits = records::AddWrapped(changed.CommittedCredits, entry.item.committed_change);
        CountRequests(changed, entry.item);
        const Balance next{changed.Credits, changed.CommittedCredits, changed.FreqsToday, changed.FreqDay};
        // The attempt with before and after is journalled before the changed record is handed back
        // for writing. A crash before the write then replays from the unchanged state, and a crash
        // after it finds the after state.
        std::string attempt = IdPayload(kAttempt, id);
        for (std::int32_t value : {now.credits, now.committed, next.credits, next.committed})
          PutU32(attempt, static_cast<std::uint32_t>(value));
        for (std::int16_t value : {now.freqs, now.freq_day, next.freqs, next.freq_day})
          PutU32(attempt, static_cast<std::uint32_t>(value));
        if (!Append(attempt)) {
          outcome = AccountOutcome::kJournalError;
          return std::nullopt;
        }
        entry.before = now;
        entry.after = next;
        return changed;
      });
  // Only a general file error keeps the item without a done marker. A missing file, a missing
  // account or an unclear state are all marked done and never retried.
  if (result.error == platform::kDosFileNotFound)
    outcome = AccountOutcome::kNoAccountFile;
  else if (result.error != platform::kDosOk)
    return AccountOutcome::kFileError;
  else if (!result.found)
    outcome = AccountOutcome::kNoAccount;
  if (outcome == AccountOutcome::kJournalError) return outcome;
  if (!MarkDone(id)) return AccountOutcome::kJournalError;
  return outcome;
}

void PendingWork::Close() {
  if (!file_.is_open()) return;
  // A run that ends without its queue replace leaves its requests open: their
  // files go back to the inbound.
  if (!moves_.empty()) UndoMoves();
  // A batch still open at Close keeps the file, so the next Open can decide from the queue inode
  // whether that batch stands.
  const bool batch_open = !batches_.empty() && batches_.back().state == BatchState::kOpen;
  if (Outstanding().empty() && !batch_open) {
    // Removed while still locked: a run waiting on it then finds it gone
    // and starts a fresh one.
    ::unlink(file_.path().c_str());
  }
  file_.Close();
}

int WorkOff(PendingWork& work, const std::vector<std::size_t>& ids, std::string_view accounts_path,
            const PendingReports& reports) {
  int kept = 0;
  // The last registration that was not done. Notices and charges of its batch wait for it, and any
  // other item ends the wait.
  std::optional<std::size_t> unregistered;  // the registration the following notices and charges wait for
  for (std::size_t id : ids) {
    const PendingItem& item = work.item(id);
    if (item.kind == PendingItem::Kind::kRequest) continue;
    const bool told_or_charged = item.kind == PendingItem::Kind::kNotice || item.kind == PendingItem::Kind::kAccount;
    // Such an item is kept without being tried, so a file is announced and charged only once it is
    // listed.
    if (unregistered && told_or_charged && work.SameBatch(*unregistered, id)) {
      ++kept;
      continue;
    }
    unregistered.reset();
    if (item.kind == PendingItem::Kind::kNotice) {
      if (!reports.post(item) || !work.MarkDone(id)) ++kept;
      continue;
    }
    if (item.kind == PendingItem::Kind::kRegistration) {
      // With no registrar present, the registration is left for another run and not counted as
      // kept, but the items following it in its batch are counted.
      if (!reports.register_file) {
        unregistered = id;
      } else if (!reports.register_file(item)) {
        unregistered = id;
        ++kept;
      } else if (!work.MarkDone(id)) {
        ++kept;
      }
      continue;
    }
    if (item.kind == PendingItem::Kind::kOnlineMessage) {
      // A run without an online-message reporter leaves the item untouched and does not count it
      // as kept.
      if (!reports.online_message) continue;
      reports.online_message(item);
      // Marked done whatever happened, because a failed online message is not retried.
      if (!work.MarkDone(id)) ++kept;
      continue;
    }
    const AccountOutcome outcome = work.ApplyAccount(id, accounts_path);
    reports.account(item, outcome);
    // Only file and journal errors leave the item outstanding. Every other outcome was marked done
    // inside ApplyAccount.
    if (outcome == AccountOutcome::kFileError || outcome == AccountOutcome::kJournalError) ++kept;
  }
  return kept;
}

std::string AccountsPath(const frame::BatchFrame& frame) {
  return frame.door_dir + std::string(records::kAccountsFileName);
}

bool StartPendingWork(frame::BatchFrame& frame, PendingWork& work, const PendingReports& reports, int* kept) {
  *kept = 0;
  const std::string path = frame.door_dir + std::string(kPendingFileName);
  // Uses Open's default wait for another run's lock.
  if (const int rc = work.Open(frame.door_dir); rc != platform::kDosOk) {
    const std::string why = rc == platform::kDosLockViolation ? "in use by another run"
                            : rc == platform::kDosDiskFull    ? "the disk is full"
                                                              : frame::Format("DOS error %d", rc);
    frame.PrintError("\n\r \xFE ERROR: Unable to open " + frame::PathForError(path) + ": " + why);
    frame.Log("\xFE **ERROR** Unable to open " + frame::PathForError(path) + ": " + why);
    return false;
  }
  std::vector<std::size_t> left;
  // Requests are left out here because RecoverRequests handles them separately after the other
  // items.
  for (std::size_t id : work.Outstanding())
    if (work.item(id).kind != PendingItem::Kind::kRequest) left.push_back(id);
  if (!left.empty()) {
    const std::string text = frame::Format("Completing %d notice(s) and account change(s) left by an earlier run",
                                           static_cast<int>(left.size()));
    frame.Print("\n\r \xFE " + text);
    frame.Log("\xFE " + text);
    *kept = WorkOff(work, left, AccountsPath(frame), reports);
  }
  *kept += RecoverRequests(frame, work, reports);
  return true;
}

}  // namespace vs::journal
