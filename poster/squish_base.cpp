/*
 * Keeps one Squish message base: a data file of frames in a doubly linked message chain and a free
 * chain, an index file of entries (frame offset, message identifier, hash of the addressee), and a
 * last-read file of one four-byte number per user. Changes are made under a lock on byte 0 of the
 * data file: LockBase reads the header and index afresh, and UnlockBase writes both back. A
 * message is built by StartNew, the Put and Mark calls and AddChar, then written by SaveNew.
 * Reading goes through position_, a 1-based place in index_: ReadHeader loads frame_ and msg_, and
 * StartTextRead then uses frame_ to read the text.
 */
#include "poster/squish_base.h"

#include <algorithm>

#include "platform/dos_error.h"
#include "platform/environment.h"
#include "poster/date_time.h"
#include "poster/file_access.h"
#include "poster/format_helpers.h"
#include "poster/text_routines.h"

namespace vs::poster {
namespace {

// Lower case, as smapi and the Linux software on it name new files; an
// existing base is found whatever the case of its names.
constexpr const char* kData = ".sqd";
constexpr const char* kIndex = ".sqi";
constexpr const char* kLastRead = ".sql";

// Any text whose second character is ':' counts as absolute, "C:MSG" included.
bool IsAbsolute(std::string_view path) {
  return (!path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() >= 2 && path[1] == ':');
}

// The two address types are copied field by field, in zone, net, node and point order.
SquishAddress ToSquish(const NetAddress& a) { return SquishAddress{a.zone, a.net, a.node, a.point}; }
NetAddress FromSquish(const SquishAddress& a) { return NetAddress{a.zone, a.net, a.node, a.point}; }

}  // namespace

// base_raw_ is sized for the largest header the reader accepts; StartNew gives a fresh object
// empty message state.
SquishBase::SquishBase() : base_raw_(kSquishMaxBaseHeaderSize, 0) { StartNew(); }

// CloseBase releases a held lock through DropLock, which writes neither header nor index back.
SquishBase::~SquishBase() { CloseBase(); }

// The extension is cut from the file name only: a host directory may hold
// a "." of its own.
void SquishBase::AttachPath(std::string_view path) {
  // A relative path is appended to CurrentDirectory() with nothing put between them. The length
  // check is made on the whole text before the extension is cut.
  std::string full = IsAbsolute(path) ? std::string(path) : platform::CurrentDirectory() + std::string(path);
  path_fits_ = full.size() <= squish::kMaxPath;
  // For "/srv/msg.d/area.sqd" the name starts after the last '/', the dot is found in "area.sqd",
  // and path_ becomes "/srv/msg.d/area".
  const std::size_t name_start = full.find_last_of("\\/") == std::string::npos ? 0 : full.find_last_of("\\/") + 1;
  const std::size_t dot = full.find('.', name_start);
  if (dot != std::string::npos) full.resize(dot);
  path_ = std::move(full);
}

MsgError SquishBase::OpenBase() {
  if (sqd_.is_open()) return 0;
  // An overlong path is only reported here and in CreateBase, so AttachPath itself never fails.
  if (!path_fits_) return squish::kPathTooLong;
  // The index is opened first, and any failure to open it is reported as kNoIndexFile. A failure
  // after that closes both files, so the object never holds half a base.
  if (OpenForWriting(sqi_, FilePath(kIndex)) != 0) return squish::kNoIndexFile;
  MsgError rc = static_cast<MsgError>(OpenForWriting(sqd_, FilePath(kData)));
  if (rc == 0) rc = ReadBaseHeader();
  if (rc == 0) rc = ReadIndex();
  if (rc != 0) CloseBase();
  return rc;
}

MsgError SquishBase::CloseBase() {
  DropLock();
  sqd_.Close();
  sqi_.Close();
  return 0;
}

// Only where no file of the base exists: an existing base, even a
// part of one, is never emptied or written over. The data file comes last
// and whole, so a base whose data file is there has its header.
MsgError SquishBase::CreateBase(std::uint16_t message_limit, std::uint16_t keep_days) {
  if (sqd_.is_open()) return squish::kBaseOpen;
  if (!path_fits_) return squish::kPathTooLong;
  if (FileExists(FilePath(kData)) || FileExists(FilePath(kIndex)) || FileExists(FilePath(kLastRead)))
    return platform::kDosFileExists;
  SquishBaseHeader header;
  header.base_name = CutTo(path_, 77);
  header.message_limit = message_limit;
  header.keep_days = keep_days;
  // Zeroed, so every field the header leaves unset is written as zero.
  Byte raw[kSquishBaseHeaderSize] = {};
  EncodeSquishBaseHeader(header, raw);
  // The index is created empty before the data file. If the data file then fails, the index is
  // deleted again, so no base is left with an index alone.
  int rc = CreateWholeFile(FilePath(kIndex), nullptr, 0);
  if (rc != platform::kDosOk) return static_cast<MsgError>(rc);
  rc = CreateWholeFile(FilePath(kData), raw, sizeof raw);
  if (rc != platform::kDosOk) {
    DeleteFile(FilePath(kIndex));
    return static_cast<MsgError>(rc);
  }
  // Its result is ignored: the last-read file is listed among OptionalFiles, not BaseFiles.
  WriteWholeBlock(FilePath(kLastRead), nullptr, 0, 0);
  return 0;
}

std::vector<std::string> SquishBase::BaseFiles() const { return {FilePath(kData), FilePath(kIndex)}; }

std::vector<std::string> SquishBase::OptionalFiles() const { return {FilePath(kLastRead)}; }

std::string SquishBase::Damage() const { return ShortHeader(FilePath(kData), kSquishBaseHeaderSize); }

// Only the data file is tested. CreateBase writes it last and whole, so its presence means the
// base was made.
bool SquishBase::BaseExists() { return FileExists(FilePath(kData)); }

// The first two bytes give the header's length, and 0 stands for the standard size. A length at or
// above the buffer's size is rejected as a bad header before anything is read into it.
MsgError SquishBase::ReadBaseHeader() {
  Byte length_bytes[2];
  if (int rc = ReadAt(sqd_, 0, length_bytes, 2); rc != 0) return static_cast<MsgError>(rc);
  std::uint16_t length = platform::GetU16(length_bytes);
  if (length == 0) length = kSquishBaseHeaderSize;
  if (length >= kSquishMaxBaseHeaderSize) return squish::kBadHeader;
  // Zeroed first, so bytes past a short header decode as zero.
  std::fill(base_raw_.begin(), base_raw_.end(), 0);
  if (int rc = ReadAt(sqd_, 0, base_raw_.data(), length); rc != 0) return static_cast<MsgError>(rc);
  // Remembered so that WriteBaseHeader writes back the same number of bytes, from the same buffer
  // that was read.
  base_header_length_ = length;
  base_ = DecodeSquishBaseHeader(base_raw_.data());
  // A header with no frame header length falls back to the standard one; every frame offset is
  // then shifted by this value.
  frame_header_length_ = base_.frame_header_length != 0 ? base_.frame_header_length : kSquishFrameHeaderSize;
  return 0;
}

MsgError SquishBase::WriteBaseHeader() {
  EncodeSquishBaseHeader(base_, base_raw_.data());
  return static_cast<MsgError>(WriteAt(sqd_, 0, base_raw_.data(), base_header_length_));
}

MsgError SquishBase::ReadIndex() {
  const std::int64_t size = sqi_.Size();
  if (size < 0) return last_error_ = squish::kIndexSeek;
  // A trailing partial entry is ignored: a file two and a half entries long yields two entries.
  const std::size_t count = static_cast<std::size_t>(size) / kSquishIndexSize;
  std::vector<Byte> raw(count * kSquishIndexSize);
  if (count != 0) {
    if (int rc = ReadAt(sqi_, 0, raw.data(), raw.size()); rc != 0) return last_error_ = static_cast<MsgError>(rc);
  }
  index_.resize(count);
  for (std::size_t i = 0; i < count; ++i) index_[i] = DecodeSquishIndex(raw.data() + i * kSquishIndexSize);
  return 0;
}

// Written before the file is cut to length, so that a reader never meets an
// empty index.
MsgError SquishBase::WriteIndex() {
  std::vector<Byte> raw(index_.size() * kSquishIndexSize);
  for (std::size_t i = 0; i < index_.size(); ++i) EncodeSquishIndex(index_[i], raw.data() + i * kSquishIndexSize);
  if (int rc = WriteAt(sqi_, 0, raw.data(), raw.size()); rc != 0) return last_error_ = static_cast<MsgError>(rc);
  // The file is cut after the write, so entries removed by Delete vanish from disk as well.
  if (!sqi_.Truncate(static_cast<std::int64_t>(raw.size()))) return last_error_ = squish::kIndexSeek;
  return 0;
}

MsgError SquishBase::ReadFrame(std::uint32_t offset, SquishFrameHeader* frame) {
  Byte raw[kSquishFrameHeaderSize];
  if (int rc = ReadAt(sqd_, offset, raw, sizeof raw); rc != 0) return static_cast<MsgError>(rc);
  *frame = DecodeSquishFrameHeader(raw);
  // A frame without the signature is reported as a read fault, so a wrong offset fails like an
  // unreadable one.
  return frame->signature == kSquishFrameSignature ? 0 : platform::kDosReadFault;
}

MsgError SquishBase::WriteFrame(std::uint32_t offset, const SquishFrameHeader& frame) {
  Byte raw[kSquishFrameHeaderSize];
  EncodeSquishFrameHeader(frame, raw);
  return static_cast<MsgError>(WriteAt(sqd_, offset, raw, sizeof raw));
}

// The lock is a one-byte range at offset 0 of the data file. Locking fails when the lock is
// already held here or the base is closed, so it does not nest.
bool SquishBase::LockBase() {
  if (is_locked_ || !sqd_.is_open()) return false;
  if (LockRange(sqd_, 0, 1) != 0) return false;
  // Files that a pack has replaced since the open are no longer the base.
  if (FilesReplaced() || ReadBaseHeader() != 0 || ReadIndex() != 0) {
    UnlockRange(sqd_, 0, 1);
    return false;
  }
  is_locked_ = true;
  free_list_built_ = false;
  return true;
}

bool SquishBase::FilesReplaced() const { return sqd_.Unlinked() || sqi_.Unlinked(); }

// Unlike UnlockBase, nothing is written: changes made in memory since LockBase are left unsaved.
void SquishBase::DropLock() {
  if (!is_locked_) return;
  is_locked_ = false;
  UnlockRange(sqd_, 0, 1);
}

// The header is written before the index. The lock is released even when a write fails; the result
// is false if either step failed.
bool SquishBase::UnlockBase() {
  if (!is_locked_) return false;
  MsgError rc = WriteBaseHeader();
  if (rc == 0) rc = WriteIndex();
  if (rc != 0) last_error_ = rc;
  is_locked_ = false;
  return UnlockRange(sqd_, 0, 1) == 0 && rc == 0;
}

// Walks the free chain from first_free until offset 0, a frame that cannot be read, a frame not
// marked free, or kMaxFreeFrames entries. The list is a cache for TakeFreeFrame, built at most
// once per lock.
void SquishBase::BuildFreeList() {
  free_list_.clear();
  std::uint32_t offset = base_.first_free;
  while (offset != 0 && free_list_.size() < squish::kMaxFreeFrames) {
    SquishFrameHeader frame;
    if (ReadFrame(offset, &frame) != 0 || frame.frame_type != kSquishFrameFree) break;
    free_list_.push_back(FreeFrame{offset, frame.frame_length});
    offset = frame.next;
  }
  free_list_built_ = true;
}

// Best fit: the smallest cached frame strictly longer than needed. With lengths 300, 120 and 500
// and needed 100, the frame of 120 is taken. Returns 0 when none fits; 0 marks the end of a chain
// throughout this code.
std::uint32_t SquishBase::TakeFreeFrame(std::uint32_t needed, std::uint32_t* frame_length) {
  if (!free_list_built_) BuildFreeList();
  auto best = free_list_.end();
  for (auto it = free_list_.begin(); it != free_list_.end(); ++it) {
    if (it->length > needed && (best == free_list_.end() || it->length < best->length)) best = it;
  }
  if (best == free_list_.end()) return 0;
  const FreeFrame chosen = *best;
  free_list_.erase(best);
  SquishFrameHeader frame;
  // Read again from disk to confirm the frame is still free before it is unlinked; the cache entry
  // is gone either way.
  if (ReadFrame(chosen.offset, &frame) != 0 || frame.frame_type != kSquishFrameFree) return 0;
  SquishFrameHeader neighbour;
  // Unlinks the frame from the free chain. A missing or unreadable neighbour means the frame was
  // at that end, so first_free or last_free takes its place.
  if (frame.previous != 0 && ReadFrame(frame.previous, &neighbour) == 0) {
    neighbour.next = frame.next;
    WriteFrame(frame.previous, neighbour);
  } else {
    base_.first_free = frame.next;
  }
  if (frame.next != 0 && ReadFrame(frame.next, &neighbour) == 0) {
    neighbour.previous = frame.previous;
    WriteFrame(frame.next, neighbour);
  } else {
    base_.last_free = frame.previous;
  }
  *frame_length = chosen.length;
  return chosen.offset;
}

void SquishBase::PutDest(const NetAddress& address) { msg_.dest = ToSquish(address); }
void SquishBase::PutOrig(const NetAddress& address) { msg_.orig = ToSquish(address); }
// The length limits cut names to 34 characters and the subject to 71.
void SquishBase::PutFrom(std::string_view name) { msg_.from = CutTo(name, 34); }
void SquishBase::PutTo(std::string_view name) { msg_.to = CutTo(name, 34); }
void SquishBase::PutSubject(std::string_view subject) { msg_.subject = CutTo(subject, 71); }
void SquishBase::PutReplyTo(MsgNumber number) { msg_.reply_to = static_cast<std::uint32_t>(number); }
void SquishBase::PutFirstReply(MsgNumber number) { msg_.replies[0] = static_cast<std::uint32_t>(number); }
// Date and time stay text until SaveNew turns them into stamps.
void SquishBase::PutDate(std::string_view date_text) { date_text_ = CutTo(date_text, 8); }
void SquishBase::PutTime(std::string_view time_text) { time_text_ = CutTo(time_text, 8); }
void SquishBase::MarkLocal(bool on) { SetFlag(msg_.attributes, kSquishLocal, on); }
void SquishBase::MarkReceived(bool on) { SetFlag(msg_.attributes, kSquishReceived, on); }
void SquishBase::MarkPrivate(bool on) { SetFlag(msg_.attributes, kSquishPrivate, on); }
void SquishBase::MarkCrash(bool on) { SetFlag(msg_.attributes, kSquishCrash, on); }
void SquishBase::MarkKillSent(bool on) { SetFlag(msg_.attributes, kSquishKillSent, on); }
void SquishBase::MarkSent(bool on) { SetFlag(msg_.attributes, kSquishSent, on); }
void SquishBase::MarkFileAttach(bool on) { SetFlag(msg_.attributes, kSquishFileAttach, on); }
void SquishBase::MarkReceiptRequest(bool on) { SetFlag(msg_.attributes, kSquishReceiptRequest, on); }
void SquishBase::MarkAuditRequest(bool on) { SetFlag(msg_.attributes, kSquishAuditRequest, on); }
void SquishBase::MarkReturnReceipt(bool on) { SetFlag(msg_.attributes, kSquishReturnReceipt, on); }
void SquishBase::MarkFileRequest(bool on) { SetFlag(msg_.attributes, kSquishFileRequest, on); }
// Export is stored inverted: a message to export has the scanned flag clear, and TestExport reads
// it back the same way.
void SquishBase::MarkExport(bool on) { SetFlag(msg_.attributes, kSquishScanned, !on); }

// Must come before each new message's Put, Mark and AddChar calls, or the previous message's
// fields and text carry over.
void SquishBase::StartNew() {
  msg_ = SquishMsgHeader{};
  text_cut_ = false;
  frame_ = SquishFrameHeader{};
  text_.clear();
  date_text_.clear();
  time_text_.clear();
}

// Characters past kMaxText are dropped and text_cut_ is set, which PostText reports.
void SquishBase::AddChar(std::uint8_t c) {
  if (text_.size() < squish::kMaxText) {
    text_.push_back(static_cast<char>(c));
  } else {
    text_cut_ = true;
  }
}

MsgError SquishBase::SaveNew() {
  // The terminating NUL is stored with the text and counts toward kMaxText.
  AddChar(0);
  const CalendarTime written = CalendarFromTexts(date_text_, time_text_);
  // Day, month abbreviation and two-digit year, two blanks, then the first five characters of the
  // time text and ":00", so the seconds are always written as zero: "14:07:33" gives "14:07:00".
  msg_.fts_date = FormatMask(written, "DD NNN YY  ") + std::string(CutTo(time_text_, 5)) + ":00";
  msg_.date_written = SquishStamp(PackDosTime(written));
  msg_.date_arrived = SquishStamp(CurrentDosTime());
  // The date fields are filled even when the base is not open and nothing is saved.
  if (!sqd_.is_open()) return platform::kDosInvalidHandle;

  // When the caller already holds the lock (a run of saves), this save neither takes nor releases
  // it.
  const bool took_lock = !is_locked_;
  // A base kept open for a run's many messages may have been packed into
  // new files meanwhile: the message goes into those.
  if (took_lock && !LockBase() && !(FilesReplaced() && CloseBase() == 0 && OpenBase() == 0 && LockBase())) {
    return squish::kNotLocked;
  }

  // The index holds at most 5200 messages, counting the trim to the limit.
  std::size_t after = index_.size() + 1;
  if (base_.message_limit != 0 && base_.skip_count < base_.message_limit && after > base_.message_limit) {
    after = base_.message_limit;
  }
  if (after > static_cast<std::size_t>(kSquishMaxIndex)) {
    // The lock is dropped without writing back, since nothing has changed yet.
    if (took_lock) DropLock();
    return squish::kBaseFull;
  }

  // Message header plus text, NUL included.
  const std::uint32_t needed = static_cast<std::uint32_t>(kSquishMsgHeaderSize + text_.size());
  std::uint32_t frame_length = 0;
  const std::uint32_t old_end = base_.end_of_file;
  std::uint32_t offset = TakeFreeFrame(needed, &frame_length);
  // With no free frame fitting, the frame goes at the end of the file and end_of_file moves past
  // its frame header and body; old_end allows this to be undone.
  const bool at_end = offset == 0;
  if (at_end) {
    offset = base_.end_of_file;
    frame_length = needed;
    base_.end_of_file = offset + needed + frame_header_length_;
  }

  frame_ = SquishFrameHeader{};
  frame_.previous = base_.last_frame;
  // A reused free frame keeps its own length, which may exceed message_length.
  frame_.frame_length = frame_length;
  frame_.message_length = needed;

  // The frame is written whole before anything leads to it: a frame that
  // could not be written stays out of the chain and the index, and the base
  // stays as it was (a reused free frame is then lost space).
  Byte header[kSquishMsgHeaderSize];
  EncodeSquishMsgHeader(msg_, header);
  MsgError rc = WriteFrame(offset, frame_);
  if (rc == 0) rc = static_cast<MsgError>(WriteAt(sqd_, offset + frame_header_length_, header, sizeof header));
  if (rc == 0) {
    rc = static_cast<MsgError>(
        WriteAt(sqd_, offset + frame_header_length_ + kSquishMsgHeaderSize, text_.data(), text_.size()));
  }
  if (rc != 0) {
    if (at_end) base_.end_of_file = old_end;
    if (took_lock) UnlockBase();  // writes the free chain back as it now stands
    return last_error_ = rc;
  }

  // Links the new frame after the last one. An error here is kept in rc, but the index entry is
  // still added below.
  if (base_.last_frame != 0) {
    SquishFrameHeader last;
    rc = ReadFrame(base_.last_frame, &last);
    if (rc == 0) {
      last.next = offset;
      rc = WriteFrame(base_.last_frame, last);
    }
  } else {
    base_.first_frame = offset;
  }
  base_.last_frame = offset;

  // The identifier is next_id, which then moves on, so identifiers are never reused; the hash is
  // taken from the addressee.
  index_.push_back(SquishIndexEntry{offset, base_.next_id, SquishNameHash(msg_.to)});
  ++base_.next_id;
  base_.message_count = static_cast<std::uint32_t>(index_.size());
  base_.high_message = base_.message_count;

  // The trim deletes at position skip_count + 1, so the first skip_count messages are kept. With a
  // limit of 100, skip_count 2 and 101 entries, the third message is deleted once.
  if (base_.message_limit != 0 && base_.skip_count < base_.message_limit) {
    while (index_.size() > base_.message_limit) {
      if (MsgError delete_rc = Delete(base_.skip_count + 1); delete_rc != 0) {
        if (rc == 0) rc = delete_rc;
        break;
      }
    }
  }
  // The current position becomes the message just saved, the last entry.
  position_ = index_.size();
  // A failed unlock turns a successful save into an error.
  if (took_lock && !UnlockBase() && rc == 0) rc = last_error_ != 0 ? last_error_ : squish::kNotLocked;
  if (rc != 0) last_error_ = rc;
  return rc;
}

// Takes a 1-based position and expects the lock to be held by the caller. The frame is unlinked
// from the message chain and then appended to the tail of the free chain.
MsgError SquishBase::Delete(std::size_t position) {
  if (position < 1 || position > index_.size()) return squish::kNoMessage;
  const std::uint32_t offset = index_[position - 1].frame;
  SquishFrameHeader frame;
  if (MsgError rc = ReadFrame(offset, &frame); rc != 0) return rc;
  SquishFrameHeader neighbour;
  MsgError rc = 0;
  // A frame without a next one was the last, so last_frame steps back to its previous frame; the
  // first-frame case below works the same way for first_frame.
  if (frame.next == 0) {
    base_.last_frame = frame.previous;
  } else if ((rc = ReadFrame(frame.next, &neighbour)) == 0) {
    neighbour.previous = frame.previous;
    rc = WriteFrame(frame.next, neighbour);
  }
  if (frame.previous == 0) {
    base_.first_frame = frame.next;
  } else if (rc == 0 && (rc = ReadFrame(frame.previous, &neighbour)) == 0) {
    neighbour.next = frame.next;
    rc = WriteFrame(frame.previous, neighbour);
  }
  if (rc != 0) return rc;

  frame.frame_type = kSquishFrameFree;
  frame.next = 0;
  frame.previous = base_.last_free;
  if (base_.last_free != 0 && ReadFrame(base_.last_free, &neighbour) == 0) {
    neighbour.next = offset;
    WriteFrame(base_.last_free, neighbour);
  } else {
    base_.first_free = offset;
    frame.previous = 0;
  }
  base_.last_free = offset;
  rc = WriteFrame(offset, frame);
  // Added to the cache only when it is built, so a later TakeFreeFrame can reuse the frame within
  // the same lock.
  if (free_list_built_ && free_list_.size() < squish::kMaxFreeFrames)
    free_list_.push_back(FreeFrame{offset, frame.frame_length});

  index_.erase(index_.begin() + static_cast<std::ptrdiff_t>(position - 1));
  base_.message_count = static_cast<std::uint32_t>(index_.size());
  // high_message only ever counts down here, and it is reset to the message count on each save.
  if (base_.high_message > 0) --base_.high_message;
  return rc;
}

// Finds the message by identifier in the index as read under the lock, since positions may have
// shifted.
MsgError SquishBase::DeleteMessage(std::uint32_t identifier) {
  const bool took_lock = !is_locked_;
  if (took_lock && !LockBase()) return squish::kNotLocked;
  auto it = std::find_if(index_.begin(), index_.end(), [&](const SquishIndexEntry& e) { return e.id == identifier; });
  MsgError rc = it == index_.end() ? squish::kNoMessage : Delete(static_cast<std::size_t>(it - index_.begin()) + 1);
  if (took_lock && !UnlockBase() && rc == 0) rc = last_error_;
  return rc;
}

void SquishBase::DeleteCurrent() {
  if (!ValidPosition()) {
    last_error_ = squish::kNoMessage;
    return;
  }
  if (MsgError rc = DeleteMessage(index_[position_ - 1].id); rc != 0) last_error_ = rc;
}

// Reading.

MsgError SquishBase::ReadHeader() {
  // Loads frame_ as well as msg_; StartTextRead depends on frame_ having been read for the same
  // position.
  if (!ValidPosition()) return last_error_ = squish::kNoMessage;
  const std::uint32_t offset = index_[position_ - 1].frame;
  MsgError rc = ReadFrame(offset, &frame_);
  Byte header[kSquishMsgHeaderSize];
  if (rc == 0) rc = static_cast<MsgError>(ReadAt(sqd_, offset + frame_header_length_, header, sizeof header));
  if (rc == 0) msg_ = DecodeSquishMsgHeader(header);
  return last_error_ = rc;
}

void SquishBase::StartTextRead() {
  line_wrapped_ = false;
  text_.clear();
  read_pos_ = 0;
  read_end_ = 0;
  // Expects ReadHeader to have run for this position. A message shorter than its own header reads
  // as empty text.
  if (!ValidPosition() || frame_.message_length < kSquishMsgHeaderSize) return;
  const std::size_t length = std::min<std::size_t>(frame_.message_length - kSquishMsgHeaderSize, squish::kMaxText);
  text_.resize(length);
  const long got =
      ReadUpTo(sqd_, index_[position_ - 1].frame + frame_header_length_ + kSquishMsgHeaderSize, text_.data(), length);
  read_end_ = got < 0 ? 0 : static_cast<std::size_t>(got);
  // Reading starts after the control area of frame_.control_length bytes, cut to what was actually
  // read.
  read_pos_ = std::min<std::size_t>(frame_.control_length, read_end_);
}

// The text ends at the first NUL or at the end of what was read, whichever comes first.
bool SquishBase::TextEnded() { return read_pos_ >= read_end_ || text_[read_pos_] == 0; }

std::uint8_t SquishBase::NextChar() {
  if (TextEnded()) return 0;
  return static_cast<std::uint8_t>(text_[read_pos_++]);
}

std::int32_t SquishBase::TextPos() { return static_cast<std::int32_t>(read_pos_); }
void SquishBase::SetTextPos(std::int32_t position) {
  // A negative position becomes 0; a position past the text makes TextEnded true.
  read_pos_ = position < 0 ? 0 : static_cast<std::size_t>(position);
}

std::string SquishBase::TakeFrom() { return msg_.from; }
std::string SquishBase::TakeTo() { return msg_.to; }
std::string SquishBase::TakeSubject() { return msg_.subject; }
std::string SquishBase::TakeDate() { return DateTextFromDosTime(SquishStamp(msg_.date_written)); }
// Cut to "HH:MM".
std::string SquishBase::TakeTime() { return TimeTextFromDosTime(SquishStamp(msg_.date_written)).substr(0, 5); }
MsgNumber SquishBase::TakeReplyTo() { return static_cast<MsgNumber>(msg_.reply_to); }
MsgNumber SquishBase::TakeFirstReply() { return static_cast<MsgNumber>(msg_.replies[0]); }
MsgNumber SquishBase::TakeMsgNumber() {
  return ValidPosition() ? static_cast<MsgNumber>(index_[position_ - 1].id) : -1;
}
NetAddress SquishBase::TakeOrig() { return FromSquish(msg_.orig); }
NetAddress SquishBase::TakeDest() { return FromSquish(msg_.dest); }
bool SquishBase::TestLocal() { return msg_.attributes & kSquishLocal; }
bool SquishBase::TestCrash() { return msg_.attributes & kSquishCrash; }
bool SquishBase::TestKillSent() { return msg_.attributes & kSquishKillSent; }
bool SquishBase::TestSent() { return msg_.attributes & kSquishSent; }
bool SquishBase::TestFileAttach() { return msg_.attributes & kSquishFileAttach; }
bool SquishBase::TestReceiptRequest() { return msg_.attributes & kSquishReceiptRequest; }
bool SquishBase::TestAuditRequest() { return msg_.attributes & kSquishAuditRequest; }
bool SquishBase::TestReturnReceipt() { return msg_.attributes & kSquishReturnReceipt; }
bool SquishBase::TestFileRequest() { return msg_.attributes & kSquishFileRequest; }
bool SquishBase::TestReceived() { return msg_.attributes & kSquishReceived; }
bool SquishBase::TestPrivate() { return msg_.attributes & kSquishPrivate; }
// Always false, since deleted messages leave the index.
bool SquishBase::TestDeleted() { return false; }
bool SquishBase::TestExport() { return (msg_.attributes & kSquishScanned) == 0; }

MsgNumber SquishBase::CurrentNumber() { return TakeMsgNumber(); }
void SquishBase::SetCurrent(MsgNumber number) { StepFrom(number); }

void SquishBase::StepFrom(MsgNumber number) {
  // The index is read again only when no lock is held, because under the lock index_ already holds
  // the base's newest changes.
  if (sqi_.is_open() && !is_locked_) ReadIndex();
  position_ = 1;
  while (position_ <= index_.size() && static_cast<MsgNumber>(index_[position_ - 1].id) < number) ++position_;
}

void SquishBase::StepNext() { ++position_; }
void SquishBase::StepPrevious() {
  if (position_ > 0) --position_;
}
bool SquishBase::StepValid() { return ValidPosition(); }

// Each name is cut to 35 characters. The index hash filters first, then the upper-cased addressee
// of the header is compared; received messages are skipped.
void SquishBase::FindAddressedFirst(std::string_view name, std::string_view second_name) {
  const std::string_view names[2] = {name, second_name};
  for (int i = 0; i < 2; ++i) {
    search_[i] = UpperCase(CutTo(names[i], 35));
    search_hash_[i] = SquishNameHash(CutTo(names[i], 35));
  }
  position_ = 0;
  FindAddressedNext();
}

void SquishBase::FindAddressedNext() {
  while (++position_ <= index_.size()) {
    const std::uint32_t hash = index_[position_ - 1].hash;
    if (hash != search_hash_[0] && hash != search_hash_[1]) continue;
    if (ReadHeader() != 0 || TestReceived()) continue;
    const std::string to = UpperCase(msg_.to);
    if (to == search_[0] || to == search_[1]) return;
  }
}

bool SquishBase::AddressedFound() { return ValidPosition(); }
// One below next_id: the highest identifier ever given out, even if that message has since been
// deleted.
MsgNumber SquishBase::HighNumber() { return static_cast<MsgNumber>(base_.next_id - 1u); }
void SquishBase::SetAreaKind(int) {}
std::uint16_t SquishBase::SubAreaNumber() { return 0; }

void SquishBase::RewriteHeader() {
  if (!ValidPosition()) {
    last_error_ = squish::kNoMessage;
    return;
  }
  const std::uint32_t id = index_[position_ - 1].id;
  const bool took_lock = !is_locked_;
  if (took_lock && !LockBase()) {
    last_error_ = squish::kNotLocked;
    return;
  }
  // The index was read again under the lock: find the message by its identifier.
  auto it = std::find_if(index_.begin(), index_.end(), [&](const SquishIndexEntry& e) { return e.id == id; });
  MsgError rc = squish::kNoMessage;
  if (it != index_.end()) {
    Byte header[kSquishMsgHeaderSize];
    EncodeSquishMsgHeader(msg_, header);
    rc = WriteFrame(it->frame, frame_);
    if (rc == 0) rc = static_cast<MsgError>(WriteAt(sqd_, it->frame + frame_header_length_, header, sizeof header));
    // A received message's hash is set to 0 in the index, so hash comparisons in FindAddressedNext
    // skip it unless a searched name hashes to 0.
    it->hash = TestReceived() ? 0 : SquishNameHash(msg_.to);
    position_ = static_cast<std::size_t>(it - index_.begin()) + 1;
  }
  if (took_lock && !UnlockBase() && rc == 0) rc = last_error_;
  if (rc != 0) last_error_ = rc;
}

MsgNumber SquishBase::ActiveCount() {
  Byte count[4];
  // Read straight from bytes 4 to 7 of the data file, without the lock or an open base; 0 when
  // they cannot be read.
  if (ReadWholeBlock(FilePath(kData), count, sizeof count, 4) != 0) return 0;
  return static_cast<MsgNumber>(platform::GetU32(count));
}

MsgNumber SquishBase::LastReadOf(std::uint32_t user_key) {
  Byte id[4];
  // Each user has four bytes at user_key × 4: user 3 reads bytes 12 to 15. Unreadable entries give
  // 0.
  if (ReadWholeBlock(FilePath(kLastRead), id, sizeof id, static_cast<std::int64_t>(user_key) * 4) != 0) return 0;
  return static_cast<MsgNumber>(platform::GetU32(id));
}

void SquishBase::PutLastRead(std::uint32_t user_key, MsgNumber number) {
  const std::int64_t offset = static_cast<std::int64_t>(user_key) * 4;
  Byte id[4];
  platform::PutU32(id, static_cast<std::uint32_t>(number));
  // The file is first extended with zeros up to the entry's end, so users between the old end and
  // this entry read 0.
  int rc = ExtendWithZeros(FilePath(kLastRead), offset + 4);
  if (rc == 0) rc = WriteWholeBlock(FilePath(kLastRead), id, sizeof id, offset);
  if (rc != 0) last_error_ = static_cast<MsgError>(rc);
}

// The 1-based position in the index, not the message identifier.
MsgNumber SquishBase::DisplayNumber() { return static_cast<MsgNumber>(position_); }

}  // namespace vs::poster
