/*
 * Drives a Hudson message base through the MessageArea interface. An open checks that the five
 * files exist and that their record counts agree, and it creates a missing base first. Writers
 * hold a byte lock on the MSGINFO.BBS counter record. A save appends header, recipient, index and
 * text records, then writes the raised counters back when the lock is released. Reads walk MSGIDX
 * in windows for this board's message numbers, or scan MSGTOIDX for a recipient. header_ is
 * shared: it is filled by the Put and Mark calls or by ReadHeader, and read back by the Take and
 * Test calls.
 */
#include "poster/hudson_base.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "poster/file_access.h"
#include "poster/format_helpers.h"
#include "poster/text_routines.h"

namespace vs::poster {
namespace {

constexpr const char* kInfoName = "MSGINFO.BBS";
constexpr const char* kIdxName = "MSGIDX.BBS";
constexpr const char* kToIdxName = "MSGTOIDX.BBS";
constexpr const char* kHdrName = "MSGHDR.BBS";
constexpr const char* kTxtName = "MSGTXT.BBS";
constexpr const char* kLastReadName = "LastRead.Bbs";
constexpr const char* kEchoListName = "ECHOMAIL.BBS";
constexpr const char* kNetListName = "NETMAIL.BBS";
// MSGIDX records per cached window, and MSGTOIDX records per read in the recipient scan.
constexpr long kIdxWindow = 250;
constexpr long kToIdxWindow = 100;
// Bytes per user in LastRead.Bbs, one 16-bit word per board at offset 2*(board-1).
constexpr std::size_t kLastReadRecord = 400;
const char* const kBlank = "* Blank *";
// Placeholder recipients written to MSGTOIDX for received and deleted messages, so that a name
// search never matches them.
const char* const kReceivedTo = "* Received *";
const char* const kDeletedTo = "* Deleted *";

// Counts whole records only, so a trailing partial record is ignored; a failed size query
// (negative) counts as 0.
long Records(const platform::File& file, std::size_t record_size) {
  const std::int64_t size = file.Size();
  return size < 0 ? 0 : static_cast<long>(size / static_cast<std::int64_t>(record_size));
}

}  // namespace

// StartNew runs here so that header_ already holds the placeholder fields before the first Put
// call.
HudsonBase::HudsonBase() : idx_window_(kIdxWindow * kHudsonIdxSize, 0) { StartNew(); }

HudsonBase::~HudsonBase() { CloseBase(); }

void HudsonBase::AttachPath(std::string_view path) {
  // With 3 digits, "005C:\RA" gives board 5 and directory "C:\RA\".
  AreaPath area = SplitAreaPath(path, 3, hudson::kMaxDirectory);
  board_ = area.number;
  directory_ = std::move(area.directory);
  path_fits_ = area.fits;
}

MsgError HudsonBase::CreateBase(std::uint16_t, std::uint16_t) { return CreateFiles(true); }

// The poster's open creates a missing base without truncating, so that two
// posters meeting at the creation of a base cannot wipe each other's message.
// MSGINFO.BBS comes first and its lock is held while the rest is made.
MsgError HudsonBase::CreateFiles(bool truncate) {
  // The same flags serve all five files, so truncate applies to each of them, or to none.
  platform::OpenFlags flags;
  flags.access = platform::Access::kReadWrite;
  flags.create = true;
  flags.truncate = truncate;
  platform::File info;
  if (int rc = info.OpenDos(FilePath(kInfoName), flags); rc != 0) return static_cast<MsgError>(rc);
  // The lock is taken before the other files are made, so a second creator waits on it rather than
  // meeting half-built files.
  int rc = LockRange(info, 0, kHudsonInfoSize);
  if (rc != 0) return static_cast<MsgError>(rc);
  for (const char* name : {kIdxName, kToIdxName, kHdrName, kTxtName}) {
    platform::File file;
    rc = file.OpenDos(FilePath(name), flags);
    if (rc == 0) rc = file.Close();
    if (rc != 0) break;
  }
  // Without truncation, the counter record is written only when MSGINFO.BBS is shorter than one
  // record, as a just-created empty file is; a record that another poster has already written is
  // left alone.
  if (rc == 0 && (truncate || info.Size() < static_cast<std::int64_t>(kHudsonInfoSize))) {
    Byte record[kHudsonInfoSize];
    EncodeHudsonInfo(HudsonInfo{}, record);
    rc = WriteAt(info, 0, record, sizeof record);
  }
  // The lock goes even after a failure, and the first error outranks the close result.
  UnlockRange(info, 0, kHudsonInfoSize);
  const int close_rc = info.Close();
  return static_cast<MsgError>(rc != 0 ? rc : close_rc);
}

// Checks only that the files exist. Sizes are compared later in TryOpen, under the lock.
HudsonBase::Shape HudsonBase::CheckShape() {
  const char* const names[] = {kInfoName, kIdxName, kToIdxName, kHdrName, kTxtName};
  int present = 0;
  for (const char* name : names) present += FileExists(FilePath(name)) ? 1 : 0;
  if (present == 0) return Shape::kNone;
  return present == 5 ? Shape::kConsistent : Shape::kInconsistent;
}

// A base that another program is creating at this moment looks inconsistent
// for an instant: the check is made a few times before 5000 is given.
MsgError HudsonBase::OpenBase() {
  if (is_open_) return 0;
  // The range check makes board_ - 1 a valid index into total_active and into the LastRead words.
  if (board_ < 1 || board_ > kHudsonBoards || !path_fits_) return hudson::kBadArea;
  MsgError rc = TryOpen();
  // Only kInconsistent is retried, up to kShapeTries attempts in all; other errors return at once.
  for (int tries = 1; rc == hudson::kInconsistent && tries < kShapeTries; ++tries) {
    platform::SleepMs(kLockPauseMs);
    rc = TryOpen();
  }
  return rc;
}

MsgError HudsonBase::TryOpen() {
  Shape shape = CheckShape();
  if (shape == Shape::kNone) {
    // false keeps any file that another poster created meanwhile, then the shape is checked again.
    if (MsgError rc = CreateFiles(false); rc != 0) return rc;
    shape = CheckShape();
  }
  if (shape == Shape::kInconsistent) return hudson::kInconsistent;

  int rc = OpenForWriting(idx_, FilePath(kIdxName));
  if (rc == 0) rc = OpenForWriting(toidx_, FilePath(kToIdxName));
  if (rc == 0) rc = OpenForWriting(txt_, FilePath(kTxtName));
  if (rc == 0) rc = OpenForWriting(hdr_, FilePath(kHdrName));
  // If any open fails, CloseFiles closes every file, including those that did open.
  if (rc == 0) rc = OpenForWriting(info_, FilePath(kInfoName));
  if (rc != 0) {
    CloseFiles();
    return static_cast<MsgError>(rc);
  }
  // Sizes are compared under the writers' lock: a save in progress in
  // another program appends to the files one after the other.
  if (LockRange(info_, 0, kHudsonInfoSize) != 0) {
    CloseFiles();
    return hudson::kNotLocked;
  }
  // Consistent means MSGINFO.BBS is exactly one record and MSGIDX and MSGTOIDX have as many
  // records as MSGHDR.
  const long headers = Records(hdr_, kHudsonHeaderSize);
  const bool consistent = info_.Size() == static_cast<std::int64_t>(kHudsonInfoSize) &&
                          Records(idx_, kHudsonIdxSize) == headers && Records(toidx_, kHudsonToIdxSize) == headers;
  Byte record[kHudsonInfoSize];
  // The counters are read only from a consistent base, and still under the lock.
  const int read_rc = consistent ? ReadAt(info_, 0, record, sizeof record) : 0;
  UnlockRange(info_, 0, kHudsonInfoSize);
  if (!consistent || read_rc != 0) {
    CloseFiles();
    // A read failure on a consistent base gives kInfoUnreadable; mismatched sizes give
    // kInconsistent, which OpenBase retries.
    return consistent ? hudson::kInfoUnreadable : hudson::kInconsistent;
  }
  info_image_ = DecodeHudsonInfo(record);
  is_open_ = true;
  return 0;
}

// Every file is closed even after an error; the result is the first nonzero code.
MsgError HudsonBase::CloseFiles() {
  int first = 0;
  for (platform::File* file : Files()) {
    const int rc = file->Close();
    if (first == 0) first = rc;
  }
  return static_cast<MsgError>(first);
}

MsgError HudsonBase::CloseBase() {
  if (!is_open_) return 0;
  // Counters are not written on close; a caller that still holds the lock loses its unwritten
  // counter changes.
  if (is_locked_) ReleaseLock(false);
  is_open_ = false;
  return CloseFiles();
}

bool HudsonBase::LockBase() {
  if (is_locked_) return true;
  // Fails without waiting when another writer holds the lock.
  if (!is_open_ || LockRange(info_, 0, kHudsonInfoSize) != 0) return false;
  Byte record[kHudsonInfoSize];
  // Files that a pack has replaced since the open are no longer the base.
  if (FilesReplaced() || ReadAt(info_, 0, record, sizeof record) != 0) {
    UnlockRange(info_, 0, kHudsonInfoSize);
    return false;
  }
  // Refreshes the counters under the lock, so saves by other programs since the open are counted.
  info_image_ = DecodeHudsonInfo(record);
  is_locked_ = true;
  return true;
}

bool HudsonBase::FilesReplaced() {
  for (const platform::File* file : Files()) {
    if (file->Unlinked()) return true;
  }
  return false;
}

bool HudsonBase::UnlockBase() { return ReleaseLock(true); }

bool HudsonBase::ReleaseLock(bool write_info) {
  if (!is_locked_) return true;
  // Cleared first, so the object counts as unlocked even when the write or the unlock fails.
  is_locked_ = false;
  bool ok = true;
  if (write_info) {
    Byte record[kHudsonInfoSize];
    EncodeHudsonInfo(info_image_, record);
    ok = WriteAt(info_, 0, record, sizeof record) == 0;
  }
  return UnlockRange(info_, 0, kHudsonInfoSize) == 0 && ok;
}

void HudsonBase::PutDest(const NetAddress& address) {
  // Zone is cut to a byte, and the point has no header field: it is kept in dest_point_ and added
  // to the text through AddLine. Call this after StartNew, which clears the text.
  header_.dest_zone = static_cast<Byte>(address.zone);
  header_.dest_net = address.net;
  header_.dest_node = address.node;
  dest_point_ = address.point;
  if (address.point != 0) AddLine("\x01TOPT " + std::to_string(address.point));
}

void HudsonBase::PutOrig(const NetAddress& address) {
  header_.orig_zone = static_cast<Byte>(address.zone);
  header_.orig_net = address.net;
  header_.orig_node = address.node;
  orig_point_ = address.point;
  if (address.point != 0)
    AddLine(
        "\x01"
        "FMPT " +
        std::to_string(address.point));
}

// Names are cut to 35 characters and subjects to 72.
void HudsonBase::PutFrom(std::string_view name) { header_.who_from = CutTo(name, 35); }
void HudsonBase::PutTo(std::string_view name) { header_.who_to = CutTo(name, 35); }
void HudsonBase::PutSubject(std::string_view subject) { header_.subject = CutTo(subject, 72); }
void HudsonBase::PutCost(std::uint16_t cost) { header_.cost = cost; }
// Reply numbers are cut to 16 bits.
void HudsonBase::PutReplyTo(MsgNumber number) { header_.prev_reply = static_cast<std::uint16_t>(number); }
void HudsonBase::PutFirstReply(MsgNumber number) { header_.next_reply = static_cast<std::uint16_t>(number); }

void HudsonBase::PutDate(std::string_view date_text) {
  std::string date = PadLeft(date_text, 8, '0');
  // Positions 2 and 5 are forced to separators after left padding with '0' to 8 characters,
  // whatever separators the input used.
  date[2] = '-';
  date[5] = '-';
  header_.post_date = date;
}

void HudsonBase::PutTime(std::string_view time_text) {
  std::string time = PadLeft(time_text, 5, '0');
  time[2] = ':';
  header_.post_time = time;
}

void HudsonBase::MarkLocal(bool on) { SetFlag(header_.msg_attr, kHudsonLocal, on); }
void HudsonBase::MarkReceived(bool on) { SetFlag(header_.msg_attr, kHudsonReceived, on); }
void HudsonBase::MarkPrivate(bool on) { SetFlag(header_.msg_attr, kHudsonPrivate, on); }
void HudsonBase::MarkCrash(bool on) { SetFlag(header_.net_attr, kHudsonCrash, on); }
void HudsonBase::MarkKillSent(bool on) { SetFlag(header_.net_attr, kHudsonKillSent, on); }
void HudsonBase::MarkSent(bool on) { SetFlag(header_.net_attr, kHudsonSent, on); }
void HudsonBase::MarkFileAttach(bool on) { SetFlag(header_.net_attr, kHudsonFileAttach, on); }
void HudsonBase::MarkReceiptRequest(bool on) { SetFlag(header_.net_attr, kHudsonReceiptRequest, on); }
void HudsonBase::MarkAuditRequest(bool on) { SetFlag(header_.net_attr, kHudsonAuditRequest, on); }
void HudsonBase::MarkReturnReceipt(bool on) { SetFlag(header_.net_attr, kHudsonReturnReceipt, on); }
void HudsonBase::MarkFileRequest(bool on) { SetFlag(header_.net_attr, kHudsonFileRequest, on); }
void HudsonBase::MarkExport(bool on) { export_ = on; }

// Resets all message state except the area settings; PutDest and PutOrig lines must come after it.
void HudsonBase::StartNew() {
  text_.Clear();
  text_cut_ = false;
  header_ = HudsonHeader{};
  header_.post_time = "00:00";
  header_.post_date = "00-00-00";
  header_.who_to = kBlank;
  header_.who_from = kBlank;
  header_.subject = kBlank;
  export_ = false;
  orig_point_ = 0;
  dest_point_ = 0;
  line_closed_ = true;
}

// line_closed_ is true when the last character other than a line feed or soft line end was a
// carriage return. A character that the buffer refuses sets text_cut_.
void HudsonBase::AddChar(std::uint8_t c) {
  if (c == kCarriageReturn) {
    line_closed_ = true;
  } else if (c != kLineFeed && c != kSoftLineEnd) {
    line_closed_ = false;
  }
  if (!text_.Add(c)) text_cut_ = true;
}

MsgError HudsonBase::SaveNew() {
  // Ends the text with a carriage return when the last line is open.
  if (!line_closed_) AddChar(kCarriageReturn);
  text_.Finish();
  header_.num_blocks = static_cast<std::uint16_t>(text_.BlockCount());
  // Echomail and netmail areas clear the other kind's flags; any other area clears all three
  // export and netmail flags.
  switch (area_kind_) {
    case kEchomailArea:
      SetFlag<Byte>(header_.msg_attr, kHudsonNetExport | kHudsonNetmail, false);
      SetFlag(header_.msg_attr, kHudsonEchoExport, export_);
      break;
    case kNetmailArea:
      SetFlag(header_.msg_attr, kHudsonEchoExport, false);
      SetFlag(header_.msg_attr, kHudsonNetmail, true);
      SetFlag(header_.msg_attr, kHudsonNetExport, export_);
      break;
    default: SetFlag<Byte>(header_.msg_attr, kHudsonNetExport | kHudsonNetmail | kHudsonEchoExport, false); break;
  }
  header_.board = static_cast<Byte>(board_);
  // The header fields are set even when the base is not open.
  if (!is_open_) return platform::kDosInvalidHandle;

  // A caller already holding the lock keeps it. The raised counters then reach disk only at that
  // caller's UnlockBase.
  const bool took_lock = !is_locked_;
  // A base kept open for a run's many messages may have been packed into
  // new files meanwhile: the message goes into those.
  if (took_lock && !LockBase() && !(FilesReplaced() && CloseBase() == 0 && OpenBase() == 0 && LockBase())) {
    return hudson::kNotLocked;
  }
  // Checked under the lock, on fresh sizes: start blocks and message
  // numbers are 16-bit.
  const long blocks = static_cast<long>(txt_.Size() / static_cast<std::int64_t>(kHudsonBlockSize));
  // kHudsonMaxBlocks caps the start block, and 0xFFFF caps the counters, because these header
  // fields are 16-bit.
  if (blocks > kHudsonMaxBlocks || info_image_.high_msg == 0xFFFF || info_image_.total_msgs == 0xFFFF) {
    if (took_lock) ReleaseLock(false);
    return hudson::kBaseFull;
  }

  // The new header's record index, which also becomes current_ and the export-list entry.
  const long record = Records(hdr_, kHudsonHeaderSize);
  // Counters are raised on a copy, so info_image_ changes only after every append has succeeded.
  HudsonInfo raised = info_image_;
  ++raised.high_msg;
  ++raised.total_msgs;
  ++raised.total_active[board_ - 1];
  header_.start_block = static_cast<std::uint16_t>(blocks);
  header_.msg_num = raised.high_msg;

  // A failed save cuts the files back to these ends: a message stored in
  // part would leave the record counts unequal (a base no poster opens again)
  // or a second message under the next number.
  platform::File* const data_files[] = {&hdr_, &toidx_, &idx_, &txt_};
  std::int64_t ends[4];
  // A negative size (a failed query) leaves that file untruncated on failure.
  for (int i = 0; i < 4; ++i) ends[i] = data_files[i]->Size();

  Byte header[kHudsonHeaderSize];
  EncodeHudsonHeader(header_, header);
  int rc = Append(hdr_, header, sizeof header);
  if (rc == 0) {
    Byte to[kHudsonToIdxSize];
    EncodeHudsonToIdx(header_.who_to, to);
    rc = Append(toidx_, to, sizeof to);
  }
  if (rc == 0) {
    Byte idx[kHudsonIdxSize];
    EncodeHudsonIdx(HudsonIdx{header_.msg_num, header_.board}, idx);
    rc = Append(idx_, idx, sizeof idx);
  }
  // The text goes in whole 256-byte blocks, the count already stored in num_blocks.
  if (rc == 0) rc = Append(txt_, text_.Data(), static_cast<std::size_t>(text_.BlockCount()) * kHudsonBlockSize);
  if (rc == 0 && export_ && (area_kind_ == kEchomailArea || area_kind_ == kNetmailArea)) {
    platform::File list;
    rc = OpenOrCreate(list, FilePath(area_kind_ == kEchomailArea ? kEchoListName : kNetListName));
    if (rc == 0) {
      Byte entry[2];
      // The list entry is the MSGHDR record index as a 16-bit word, not the message number.
      platform::PutU16(entry, static_cast<std::uint16_t>(record));
      std::int64_t list_end = -1;
      rc = Append(list, entry, sizeof entry, &list_end);
      // Only a partly written entry is cut back; the list's previous contents stay.
      if (rc != 0 && list_end >= 0) list.Truncate(list_end);
      const int close_rc = list.Close();
      if (rc == 0) rc = close_rc;
    }
  }
  if (rc != 0) {
    // The counters are not raised for a message that is not whole; the
    // lock goes at once so that other writers are not held up.
    for (int i = 0; i < 4; ++i) {
      if (ends[i] >= 0) data_files[i]->Truncate(ends[i]);
    }
    if (took_lock) ReleaseLock(false);
    last_error_ = static_cast<MsgError>(rc);
    return last_error_;
  }
  info_image_ = raised;
  // ReleaseLock(true) writes the raised counters into MSGINFO.BBS.
  if (took_lock && !ReleaseLock(true)) return hudson::kNotLocked;
  for (platform::File* file : Files()) FlushHandle(*file);
  // The saved message becomes current, so a following RewriteHeader or DeleteCurrent acts on it.
  current_ = record;
  return 0;
}

// Reading.

MsgError HudsonBase::ReadHeader() {
  // Fails with the invalid-handle code when the base is closed or no message is current.
  if (!is_open_ || current_ < 0) return last_error_ = platform::kDosInvalidHandle;
  Byte header[kHudsonHeaderSize];
  last_error_ =
      static_cast<MsgError>(ReadAt(hdr_, current_ * static_cast<long>(kHudsonHeaderSize), header, sizeof header));
  if (last_error_ == 0) {
    header_ = DecodeHudsonHeader(header);
    // Points are not stored in the header record, so the values from a previous message are
    // cleared.
    orig_point_ = 0;
    dest_point_ = 0;
  }
  return last_error_;
}

void HudsonBase::StartTextRead() {
  line_wrapped_ = false;
  // At most kHudsonBufferBlocks blocks are read, whatever num_blocks claims.
  const int wanted = header_.num_blocks < kHudsonBufferBlocks ? header_.num_blocks : kHudsonBufferBlocks;
  const long got = ReadUpTo(txt_, static_cast<std::int64_t>(header_.start_block) * kHudsonBlockSize, text_.Data(),
                            static_cast<std::size_t>(wanted) * kHudsonBlockSize);
  if (got < 0) {
    last_error_ = hudson::kBlockSeek;
    // A failed read leaves an empty text, so TextEnded reports the end at once.
    text_.StartRead(0);
    return;
  }
  const int blocks = static_cast<int>(got / static_cast<long>(kHudsonBlockSize));
  // A short read still exposes the whole blocks that arrived, and records kBlocksShort.
  if (blocks < wanted) last_error_ = hudson::kBlocksShort;
  text_.StartRead(blocks);
}

std::uint8_t HudsonBase::NextChar() { return text_.Next(); }
bool HudsonBase::TextEnded() { return text_.Ended(); }

// Both parts are stored from 1 in 16 bits each: block 0 at position 4 gives (1<<16)|5 = 65541.
// SetTextPos undoes this.
std::int32_t HudsonBase::TextPos() { return ((text_.block() + 1) << 16) | (text_.position() + 1); }

void HudsonBase::SetTextPos(std::int32_t position) {
  text_.SetPos(((position >> 16) & 0xFFFF) - 1, (position & 0xFFFF) - 1);
}

std::string HudsonBase::TakeFrom() { return header_.who_from; }
std::string HudsonBase::TakeTo() { return header_.who_to; }
std::string HudsonBase::TakeSubject() { return header_.subject; }
std::uint16_t HudsonBase::TakeCost() { return header_.cost; }
std::string HudsonBase::TakeDate() { return header_.post_date; }
std::string HudsonBase::TakeTime() { return header_.post_time; }
MsgNumber HudsonBase::TakeReplyTo() { return header_.prev_reply; }
MsgNumber HudsonBase::TakeFirstReply() { return header_.next_reply; }
MsgNumber HudsonBase::TakeMsgNumber() { return header_.msg_num; }
NetAddress HudsonBase::TakeOrig() {
  return NetAddress{header_.orig_zone, header_.orig_net, header_.orig_node, orig_point_};
}
NetAddress HudsonBase::TakeDest() {
  return NetAddress{header_.dest_zone, header_.dest_net, header_.dest_node, dest_point_};
}
bool HudsonBase::TestLocal() { return header_.msg_attr & kHudsonLocal; }
bool HudsonBase::TestCrash() { return header_.net_attr & kHudsonCrash; }
bool HudsonBase::TestKillSent() { return header_.net_attr & kHudsonKillSent; }
bool HudsonBase::TestSent() { return header_.net_attr & kHudsonSent; }
bool HudsonBase::TestFileAttach() { return header_.net_attr & kHudsonFileAttach; }
bool HudsonBase::TestReceiptRequest() { return header_.net_attr & kHudsonReceiptRequest; }
bool HudsonBase::TestAuditRequest() { return header_.net_attr & kHudsonAuditRequest; }
bool HudsonBase::TestReturnReceipt() { return header_.net_attr & kHudsonReturnReceipt; }
bool HudsonBase::TestFileRequest() { return header_.net_attr & kHudsonFileRequest; }
bool HudsonBase::TestReceived() { return header_.msg_attr & kHudsonReceived; }
bool HudsonBase::TestPrivate() { return header_.msg_attr & kHudsonPrivate; }
bool HudsonBase::TestDeleted() { return header_.msg_attr & kHudsonDeleted; }
bool HudsonBase::TestExport() { return export_; }

MsgNumber HudsonBase::CurrentNumber() { return current_; }

void HudsonBase::SetCurrent(MsgNumber number) {
  current_ = number;
  // found_ reports whether the number is a valid MSGHDR record index.
  found_ = number >= 0 && number < Records(hdr_, kHudsonHeaderSize);
}

bool HudsonBase::LoadIdx(long record, HudsonIdx* idx) {
  if (record < 0) return false;
  // The window is reloaded when it is unset or does not hold the record.
  if (idx_window_start_ < 0 || record < idx_window_start_ || record >= idx_window_start_ + idx_window_count_) {
    // Windows start on multiples of 250: record 612 loads 500 to 749, or fewer near the end of the
    // file.
    const long start = record - record % kIdxWindow;
    const long got = ReadUpTo(idx_, start * static_cast<long>(kHudsonIdxSize), idx_window_.data(), idx_window_.size());
    if (got <= 0) return false;
    idx_window_start_ = start;
    idx_window_count_ = got / static_cast<long>(kHudsonIdxSize);
    // The record lies past the last record that was actually read.
    if (record >= start + idx_window_count_) return false;
  }
  *idx = DecodeHudsonIdx(idx_window_.data() + (record - idx_window_start_) * kHudsonIdxSize);
  return true;
}

void HudsonBase::Step(int direction) {
  found_ = false;
  if (!is_open_) return;
  const long records = Records(idx_, kHudsonIdxSize);
  long record = current_ + direction;
  // Stepping back with no current message starts from the last record.
  if (direction < 0 && current_ < 0) record = records - 1;
  for (; record >= 0 && record < records; record += direction) {
    HudsonIdx idx;
    if (!LoadIdx(record, &idx)) return;
    // Deleted entries and other boards are skipped.
    if (idx.msg_num == kHudsonDeletedNumber || idx.board != board_) continue;
    // Only numbers strictly past last_number_ in the walk's direction are accepted, so records
    // whose numbers are out of order are passed over.
    if (direction > 0 ? idx.msg_num > last_number_ : idx.msg_num < last_number_) {
      current_ = record;
      last_number_ = idx.msg_num;
      found_ = true;
      return;
    }
  }
}

void HudsonBase::StepFrom(MsgNumber number) {
  idx_window_start_ = -1;  // reload: other programs may have added messages
  current_ = -1;
  // number - 1 makes the first message numbered at least number qualify.
  last_number_ = number - 1;
  Step(+1);
}

void HudsonBase::StepNext() { Step(+1); }
void HudsonBase::StepPrevious() { Step(-1); }
bool HudsonBase::StepValid() { return found_; }

void HudsonBase::FindAddressedFirst(std::string_view name, std::string_view second_name) {
  // Both names are cut, trimmed and upper-cased once, so each MSGTOIDX entry needs only an
  // upper-case compare.
  search_[0] = UpperCase(Trim(CutTo(name, 35)));
  search_[1] = UpperCase(Trim(CutTo(second_name, 35)));
  search_record_ = 0;
  FindAddressedNext();
}

void HudsonBase::FindAddressedNext() {
  found_ = false;
  if (!is_open_) return;
  std::vector<Byte> window(kToIdxWindow * kHudsonToIdxSize);
  const long records = Records(toidx_, kHudsonToIdxSize);
  // search_record_ moves past each examined entry, including a match, so the next call resumes
  // after it.
  while (search_record_ < records) {
    const long got =
        ReadUpTo(toidx_, search_record_ * static_cast<long>(kHudsonToIdxSize), window.data(), window.size());
    const long count = got < 0 ? 0 : got / static_cast<long>(kHudsonToIdxSize);
    if (count == 0) return;
    for (long i = 0; i < count; ++i) {
      const long record = search_record_++;
      const std::string to = UpperCase(DecodeHudsonToIdx(window.data() + i * kHudsonToIdxSize));
      if (to != search_[0] && to != search_[1]) continue;
      current_ = record;
      // ReadHeader replaces header_ with the matched message's header. Received messages are
      // passed over.
      if (ReadHeader() == 0 && !TestReceived()) {
        found_ = true;
        return;
      }
    }
  }
}

bool HudsonBase::AddressedFound() { return found_; }
MsgNumber HudsonBase::HighNumber() { return info_image_.high_msg; }
void HudsonBase::SetAreaKind(int kind) { area_kind_ = kind; }
std::uint16_t HudsonBase::SubAreaNumber() { return static_cast<std::uint16_t>(board_); }

// Overwrites the three records at this index in place; the text and the counters are untouched.
MsgError HudsonBase::WriteRecordAt(long record) {
  Byte header[kHudsonHeaderSize];
  EncodeHudsonHeader(header_, header);
  int rc = WriteAt(hdr_, record * static_cast<long>(kHudsonHeaderSize), header, sizeof header);
  if (rc == 0) {
    Byte to[kHudsonToIdxSize];
    // Deleted and received messages get the placeholder recipient, so FindAddressedNext no longer
    // matches them.
    EncodeHudsonToIdx(TestDeleted() ? kDeletedTo : TestReceived() ? kReceivedTo : header_.who_to, to);
    rc = WriteAt(toidx_, record * static_cast<long>(kHudsonToIdxSize), to, sizeof to);
  }
  if (rc == 0) {
    Byte idx[kHudsonIdxSize];
    // A deleted message's index carries kHudsonDeletedNumber, which Step skips.
    EncodeHudsonIdx(HudsonIdx{TestDeleted() ? kHudsonDeletedNumber : header_.msg_num, header_.board}, idx);
    rc = WriteAt(idx_, record * static_cast<long>(kHudsonIdxSize), idx, sizeof idx);
  }
  // Forces LoadIdx to reread the window so that it shows the rewritten index.
  idx_window_start_ = -1;
  return static_cast<MsgError>(rc);
}

void HudsonBase::RewriteHeader() {
  if (!is_open_ || current_ < 0) {
    last_error_ = platform::kDosInvalidHandle;
    return;
  }
  if (MsgError rc = WriteRecordAt(current_); rc != 0) last_error_ = rc;
}

void HudsonBase::DeleteCurrent() {
  const bool took_lock = !is_locked_;
  if (took_lock && !LockBase()) {
    last_error_ = hudson::kNotLocked;
    return;
  }
  // The header is reread under the lock, so only the deleted flag changes. The counters written
  // back on release are those read when the lock was taken.
  if (ReadHeader() == 0) {
    header_.msg_attr |= kHudsonDeleted;
    if (MsgError rc = WriteRecordAt(current_); rc != 0) last_error_ = rc;
  }
  if (took_lock) ReleaseLock(true);
}

MsgNumber HudsonBase::ActiveCount() {
  Byte counts[6];
  // The 16-bit word at offset 4 of MSGINFO.BBS. Any read failure gives 0.
  if (ReadWholeBlock(FilePath(kInfoName), counts, sizeof counts, 0) != 0) return 0;
  return platform::GetU16(counts + 4);
}

MsgNumber HudsonBase::LastReadOf(std::uint32_t user_key) {
  Byte word[2];
  // user_key 3 on board 7 gives offset 3*400 + 2*6 = 1212.
  const std::int64_t offset = static_cast<std::int64_t>(user_key) * kLastReadRecord + 2 * (board_ - 1);
  if (board_ < 1 || board_ > kHudsonBoards || ReadWholeBlock(FilePath(kLastReadName), word, 2, offset) != 0) return 0;
  return platform::GetU16(word);
}

void HudsonBase::PutLastRead(std::uint32_t user_key, MsgNumber number) {
  if (board_ < 1 || board_ > kHudsonBoards) {
    last_error_ = hudson::kBadArea;
    return;
  }
  const std::string name = FilePath(kLastReadName);
  const std::int64_t start = static_cast<std::int64_t>(user_key) * kLastReadRecord;
  Byte record[kLastReadRecord];
  // The file is first padded with zeros out to this user's record, so that a new user's record can
  // be read and patched whole.
  int rc = ExtendWithZeros(name, start + kLastReadRecord);
  if (rc == 0) rc = ReadWholeBlock(name, record, sizeof record, start);
  if (rc == 0) {
    // Only this board's word changes; the other boards' words in the record are written back as
    // read.
    platform::PutU16(record + 2 * (board_ - 1), static_cast<std::uint16_t>(number));
    rc = WriteWholeBlock(name, record, sizeof record, start);
  }
  if (rc != 0) last_error_ = static_cast<MsgError>(rc);
}

}  // namespace vs::poster
