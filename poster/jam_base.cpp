/*
 * Keeps a JAM message base open (.jhr headers, .jdt text, .jdx index and optional .jlr last-read
 * records) and implements writing and reading of its messages. To write, StartNew resets the
 * fields, the Put, Mark and Add calls fill them, and SaveNew locks the base and has WriteMessage
 * append text, index record and header. To read, the Step and FindAddressed calls move current_
 * through index records, ReadHeader decodes the header into the same fields, and StartTextRead and
 * NextChar stream the kludge lines and then the body. Locking is a counted range lock on byte 0 of
 * .jhr. base_header_ is re-read when the lock is taken and written back when it is released.
 */
#include "poster/jam_base.h"

#include <algorithm>
#include <climits>

#include "formats/new_jam_base.h"
#include "platform/bytes.h"
#include "platform/dos_error.h"
#include "poster/crc32.h"
#include "poster/date_time.h"
#include "poster/file_access.h"
#include "poster/text_routines.h"

namespace vs::poster {

using platform::GetU32;
using platform::PutU32;

namespace {

// Index and text reads are cached in windows. Each refill starts a little before the wanted place
// (30 records, 80 bytes), so stepping backward usually stays inside the window.
constexpr std::size_t kIndexWindowRecords = 500;
constexpr std::size_t kTextWindowSize = 4001;
constexpr std::size_t kMaxName = 65;
constexpr std::size_t kMaxSubject = 100;
constexpr std::size_t kMaxSearchName = 35;
using jam::kNoCrc;

// A kludge's value: the text after its name, without ":" and outer blanks.
std::string KludgeValue(std::string_view line, std::size_t from, std::size_t max_length) {
  // A start past the line's end gives an empty value. The result is cut to max_length, e.g. for
  // "MSGID: 1:2/3 5a" with from 5 it is "1:2/3 5a".
  std::string value = from < line.size() ? Trim(TrimLeft(Trim(line.substr(from)), ':')) : std::string();
  return std::string(CutTo(value, max_length));
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

// Each byte is lowercased before the update, so "SYSOP" and "sysop" give the same CRC. The index's
// receiver CRCs and the search CRCs both come from here.
std::uint32_t JamCrc(std::string_view text) {
  std::uint32_t crc = kNoCrc;
  for (char c : text) crc = Crc32Update(static_cast<std::uint8_t>(LowerChar(c)), crc);
  return crc;
}

// Both windows are allocated once and refilled in place. A window count of 0 marks a window as
// empty.
JamBase::JamBase() : index_window_(kIndexWindowRecords * jam::kIndexRecordSize, 0), text_window_(kTextWindowSize, 0) {}

JamBase::~JamBase() { CloseBase(); }

// JAM software on Linux names the files in lower case; an existing base is
// found whatever the case of its names.
std::string JamBase::FileName(std::string_view extension) const { return base_path_ + std::string(extension); }

// The path is cut to 124 characters, and FileName appends the extension to it.
void JamBase::AttachPath(std::string_view path) { base_path_ = std::string(CutTo(path, 124)); }

// The files open in a fixed order and the first failure stops the rest. The base header must then
// read and its numbers must fit. On any failure everything already opened is closed, so no
// half-open base remains. Lock count and windows reset in every case.
MsgError JamBase::OpenBase() {
  CloseBase();
  int rc = OpenForWriting(jhr_, FileName(".jhr"));
  if (rc == platform::kDosOk) rc = OpenForWriting(jdt_, FileName(".jdt"));
  if (rc == platform::kDosOk) rc = OpenForWriting(jdx_, FileName(".jdx"));
  if (rc == platform::kDosOk && !ReadBaseHeader()) rc = platform::kDosReadFault;
  if (rc == platform::kDosOk && !NumbersFit(IndexRecords())) rc = jam::kBadBaseNumber;
  lock_count_ = 0;
  held_across_saves_ = false;
  index_window_count_ = 0;
  text_window_count_ = 0;
  if (rc != platform::kDosOk) CloseBase();
  return static_cast<MsgError>(rc);
}

MsgError JamBase::CloseBase() {
  int first = platform::kDosOk;
  // Every open file is closed even after one fails, but only the first failing result is reported.
  for (platform::File* file : {&jhr_, &jdt_, &jdx_}) {
    if (!file->is_open()) continue;
    const int rc = file->Close();
    if (first == platform::kDosOk) first = rc;
  }
  lock_count_ = 0;
  held_across_saves_ = false;
  return static_cast<MsgError>(first);
}

// Only where none of the base's files exists: an existing base, even a
// part of one, is never emptied or written over.
MsgError JamBase::CreateBase(std::uint16_t, std::uint16_t) {
  return static_cast<MsgError>(formats::CreateJamBaseFiles(base_path_, CurrentUnixTime()));
}

std::vector<std::string> JamBase::BaseFiles() const { return {FileName(".jhr"), FileName(".jdt"), FileName(".jdx")}; }

std::vector<std::string> JamBase::OptionalFiles() const { return {FileName(".jlr")}; }

std::string JamBase::Damage() const { return ShortHeader(FileName(".jhr"), jam::kBaseHeaderSize); }

bool JamBase::BaseExists() { return FileExists(FileName(".jhr")); }

bool JamBase::LockBase() { return Lock(kRetryCount); }

bool JamBase::TryHoldLock() {
  // This takes a single try and only when no lock is held. held_across_saves_ then makes each
  // inner UnlockBase write the base header.
  if (lock_count_ != 0 || !Lock(1)) return false;
  held_across_saves_ = true;
  return true;
}

bool JamBase::Lock(int tries) {
  if (lock_count_ == 0) {
    // The first lock takes the byte-0 range of .jhr, retrying tries times with a pause. Nested
    // calls only raise lock_count_.
    if (!jhr_.is_open() || jhr_.LockRange(0, 1, tries, kLockPauseMs) != platform::kDosOk) return false;
    // Files that a pack has replaced since the open are no longer the base:
    // what is written to them is lost. The image must be fresh before
    // anyone writes it back.
    if (jhr_.Unlinked() || !ReadBaseHeader()) {
      UnlockRange(jhr_, 0, 1);
      return false;
    }
  } else if (jhr_.Unlinked()) {
    // Under a lock held across saves: a packer that takes no lock has
    // replaced the files.
    return false;
  }
  ++lock_count_;
  return true;
}

bool JamBase::UnlockBase() {
  if (lock_count_ == 0) return false;
  // Under a lock held across saves, each save leaves the base whole on disk.
  if (--lock_count_ > 0) return !held_across_saves_ || WriteBaseHeader() == platform::kDosOk;
  held_across_saves_ = false;
  const bool written = WriteBaseHeader() == platform::kDosOk;
  // The header is written before the range is released, so the next process to take the lock reads
  // the new counts.
  const bool unlocked = UnlockRange(jhr_, 0, 1) == platform::kDosOk;
  return written && unlocked;
}

void JamBase::PutDest(const NetAddress& address) { dest_ = address; }
void JamBase::PutOrig(const NetAddress& address) { orig_ = address; }
void JamBase::PutFrom(std::string_view name) { from_ = std::string(CutTo(name, kMaxName)); }
void JamBase::PutTo(std::string_view name) { to_ = std::string(CutTo(name, kMaxName)); }
void JamBase::PutSubject(std::string_view subject) { subject_ = std::string(CutTo(subject, kMaxSubject)); }
void JamBase::PutCost(std::uint16_t cost) { header_.cost = cost; }
void JamBase::PutReplyTo(MsgNumber number) { header_.reply_to = number; }
void JamBase::PutFirstReply(MsgNumber number) { header_.reply_first = number; }
void JamBase::PutNextReply(MsgNumber number) { header_.reply_next = number; }
void JamBase::PutDate(std::string_view date_text) { date_text_ = std::string(CutTo(date_text, 8)); }
void JamBase::PutTime(std::string_view time_text) { time_text_ = std::string(CutTo(time_text, 5)); }

void JamBase::SetAttribute(std::uint32_t bit, bool on) {
  header_.attribute = on ? header_.attribute | bit : header_.attribute & ~bit;
}

void JamBase::MarkLocal(bool on) { SetAttribute(jam::kLocal, on); }
void JamBase::MarkReceived(bool on) { SetAttribute(jam::kReceived, on); }
void JamBase::MarkPrivate(bool on) { SetAttribute(jam::kPrivate, on); }
void JamBase::MarkCrash(bool on) { SetAttribute(jam::kCrash, on); }
void JamBase::MarkKillSent(bool on) { SetAttribute(jam::kKillSent, on); }
void JamBase::MarkSent(bool on) { SetAttribute(jam::kSent, on); }
void JamBase::MarkFileAttach(bool on) { SetAttribute(jam::kFileAttach, on); }
void JamBase::MarkReceiptRequest(bool on) { SetAttribute(jam::kReceiptRequest, on); }
void JamBase::MarkAuditRequest(bool on) { SetAttribute(jam::kAuditRequest, on); }
// No attribute bit is kept for return receipts: this call does nothing, and TestReturnReceipt
// always answers false.
void JamBase::MarkReturnReceipt(bool) {}
void JamBase::MarkFileRequest(bool on) { SetAttribute(jam::kFileRequest, on); }

void JamBase::AddChar(std::uint8_t c) {
  // line_open_ records whether text follows the last line end. A carriage return closes the line,
  // a line feed leaves the state as it is, and any other character opens a line. Past kMaxText
  // characters are dropped and text_cut_ is set.
  if (c == kCarriageReturn) {
    line_open_ = false;
  } else if (c != kLineFeed) {
    line_open_ = true;
  }
  if (text_.size() < jam::kMaxText) {
    text_.push_back(static_cast<char>(c));
  } else {
    text_cut_ = true;
  }
}

// AddChar's rule in one piece: a run adds thousands of characters.
void JamBase::AddText(std::string_view text) {
  if (text.empty()) return;
  // The last character other than '\n' decides the state, e.g. "abc\r\n" leaves the line closed.
  // Text made only of '\n' leaves line_open_ unchanged.
  const std::size_t last = text.find_last_not_of('\n');
  if (last != std::string_view::npos) line_open_ = text[last] != '\r';
  const std::size_t room = text_.size() < jam::kMaxText ? jam::kMaxText - text_.size() : 0;
  text_.append(text.substr(0, room));
  if (text.size() > room) text_cut_ = true;
}

void JamBase::AddKludge(std::string_view line) {
  // One leading kludge mark is stripped. The value starts right after the matched name, and MSGID
  // and REPLY also store a CRC of their value in the header.
  if (!line.empty() && static_cast<std::uint8_t>(line.front()) == kKludgeMark) line.remove_prefix(1);
  if (StartsWith(line, "PID")) {
    header_.AddSubfield(jam::kPid, KludgeValue(line, 3, 40));
  } else if (StartsWith(line, "MSGID")) {
    const std::string value = KludgeValue(line, 5, 100);
    header_.AddSubfield(jam::kMsgId, value);
    header_.msgid_crc = JamCrc(value);
  } else if (StartsWith(line, "INTL") || StartsWith(line, "TOPT") || StartsWith(line, "FMPT")) {
    // The addresses travel in their own subfields.
  } else if (StartsWith(line, "REPLY")) {
    const std::string value = KludgeValue(line, 5, 100);
    header_.AddSubfield(jam::kReplyId, value);
    header_.reply_crc = JamCrc(value);
  } else if (StartsWith(line, "PATH")) {
    header_.AddSubfield(jam::kPath2D, KludgeValue(line, 4, jam::kSubfieldRoom));
  } else {
    // Any other kludge is kept whole, trimmed, as an FTS kludge subfield.
    header_.AddSubfield(jam::kFtsKludge, Trim(line));
  }
}

void JamBase::StartNew() {
  text_.clear();
  text_cut_ = false;
  line_open_ = false;
  header_ = formats::JamMessageHeader{};
  from_.clear();
  to_.clear();
  subject_.clear();
  dest_ = NetAddress{};
  orig_ = NetAddress{};
  const std::uint32_t now = CurrentDosTime();
  date_text_ = DateTextFromDosTime(now);
  // The time is cut to five characters, the same limit that PutTime applies.
  time_text_ = TimeTextFromDosTime(now).substr(0, 5);
}

MsgError JamBase::SaveNew() {
  // An unterminated last line gets CR LF, so the stored text ends at a line end.
  if (line_open_) {
    AddChar(kCarriageReturn);
    AddChar(kLineFeed);
  }
  static constexpr std::uint32_t kKindBits[] = {jam::kTypeLocal, jam::kTypeEcho, jam::kTypeNet};
  // area_kind_ selects the type bit, and SetAreaKind keeps it within kLocalArea..kNetmailArea. The
  // bit is set on header_ itself, so repeated saves set the same bit again.
  SetAttribute(kKindBits[area_kind_], true);
  // The fields' subfields go to a copy, so that a save tried again after a
  // failure writes each of them once.
  formats::JamMessageHeader header = header_;
  header.revision = 1;
  header.date_processed = CurrentUnixTime();
  header.date_written = UnixFromCalendar(CalendarFromTexts(date_text_, time_text_));
  if (!to_.empty()) header.AddSubfield(jam::kReceiverName, to_);
  if (!from_.empty()) header.AddSubfield(jam::kSenderName, from_);
  if (!subject_.empty()) {
    // When the file-request bit is set, the subject is stored under the file-request subfield id
    // instead.
    header.AddSubfield((header.attribute & jam::kFileRequest) ? jam::kFileRequestSubject : jam::kSubject, subject_);
  }
  if (!dest_.IsZero()) header.AddSubfield(jam::kDAddress, formats::FormatNetAddress(dest_));
  if (!orig_.IsZero()) header.AddSubfield(jam::kOAddress, formats::FormatNetAddress(orig_));
  // A base kept open for a run's many messages may have been packed into
  // new files meanwhile: the message goes into those.
  if (!LockBase() && !(jhr_.Unlinked() && OpenBase() == platform::kDosOk && LockBase())) {
    return platform::kDosAccessDenied;
  }
  const int rc = WriteMessage(header);
  const bool unlocked = UnlockBase();
  if (rc != platform::kDosOk) return static_cast<MsgError>(rc);
  // A write error is returned before an unlock failure.
  return unlocked ? 0 : static_cast<MsgError>(platform::kDosAccessDenied);
}

// The text, the index record and the header, under the lock.
MsgError JamBase::WriteMessage(formats::JamMessageHeader& header) {
  // Text and header are appended at the current file ends, which are read under the lock.
  const std::int64_t text_offset = jdt_.Size();
  const std::int64_t header_offset = jhr_.Size();
  if (text_offset < 0 || header_offset < 0) return platform::kDosReadFault;
  const std::int64_t index_records = IndexRecords();
  if (!NumbersFit(index_records)) return jam::kBadBaseNumber;
  // Offsets and the text length are 32-bit fields: a base that has grown
  // past them takes no message rather than one stored under a wrong offset.
  constexpr std::int64_t kFieldLimit = 0xFFFFFFFF;
  const std::int64_t header_size = static_cast<std::int64_t>(jam::kFixedHeaderSize + header.subfield_length);
  if (text_offset + static_cast<std::int64_t>(text_.size()) > kFieldLimit ||
      header_offset + header_size > kFieldLimit) {
    return platform::kDosDiskFull;
  }
  // For example, with base number 1 and 10 index records the new message is 11, and its index
  // record goes at offset 10 * record size, the end of .jdx.
  const MsgNumber number = BaseMsgNum() + static_cast<MsgNumber>(index_records);
  header.text_offset = static_cast<std::uint32_t>(text_offset);
  header.text_length = static_cast<std::uint32_t>(text_.size());
  header.message_number = number;

  // The record's place follows from its number, even after a torn write.
  const std::int64_t index_offset = static_cast<std::int64_t>(number - BaseMsgNum()) * jam::kIndexRecordSize;
  // A message stored in part is taken back whole: an index record without
  // its header would point at the header of the next message saved.
  auto undo = [&](int rc) {
    // All three files go back to their sizes from before the save, so a retry starts from the same
    // state.
    jdt_.Truncate(text_offset);
    jdx_.Truncate(index_offset);
    jhr_.Truncate(header_offset);
    return static_cast<MsgError>(rc);
  };

  int rc = WriteAt(jdt_, text_offset, text_.data(), text_.size());
  if (rc != platform::kDosOk) return undo(rc);

  std::uint8_t record[jam::kIndexRecordSize];
  // The index record holds the receiver name's CRC and then the header's offset in .jhr.
  PutU32(record, JamCrc(to_));
  PutU32(record + 4, static_cast<std::uint32_t>(header_offset));
  rc = WriteAt(jdx_, index_offset, record, sizeof record);
  if (rc != platform::kDosOk) return undo(rc);

  const std::vector<std::uint8_t> bytes = header.Encode();
  rc = WriteAt(jhr_, header_offset, bytes.data(), bytes.size());
  if (rc != platform::kDosOk) return undo(rc);

  // The counts change only in memory. UnlockBase writes them to disk.
  ++base_header_.active_msgs;
  ++base_header_.mod_counter;
  // header_ takes the copy with its subfields and offsets, and current_ points at the new message.
  header_ = header;
  current_ = number;
  return 0;
}

MsgNumber JamBase::BaseMsgNum() const { return static_cast<MsgNumber>(base_header_.base_msg_num); }

bool JamBase::ReadBaseHeader() {
  std::uint8_t bytes[jam::kBaseHeaderSize];
  if (ReadAt(jhr_, 0, bytes, sizeof bytes) != platform::kDosOk) return false;
  formats::JamBaseHeader::Decode(bytes, base_header_);
  return true;
}

int JamBase::WriteBaseHeader() {
  std::uint8_t bytes[jam::kBaseHeaderSize];
  base_header_.Encode(bytes);
  return WriteAt(jhr_, 0, bytes, sizeof bytes);
}

std::int64_t JamBase::IndexRecords() const {
  const std::int64_t size = jdx_.is_open() ? jdx_.Size() : 0;
  // A partial trailing record is not counted, and an unreadable size counts as 0.
  return (size < 0 ? 0 : size) / static_cast<std::int64_t>(jam::kIndexRecordSize);
}

bool JamBase::NumbersFit(std::int64_t index_records) const {
  // The highest number, base plus record count, must stay below INT32_MAX, and the base number
  // must not be negative.
  return BaseMsgNum() >= 0 && BaseMsgNum() + index_records < INT32_MAX;
}

// An empty index gives base - 1, so StepValid fails for every number.
MsgNumber JamBase::HighNumber() { return BaseMsgNum() + static_cast<MsgNumber>(IndexRecords()) - 1; }

MsgNumber JamBase::ActiveCount() { return static_cast<MsgNumber>(base_header_.active_msgs); }
std::uint16_t JamBase::SubAreaNumber() { return 0; }

void JamBase::SetAreaKind(int kind) {
  if (kind >= kLocalArea && kind <= kNetmailArea) area_kind_ = kind;
}

bool JamBase::IndexRecord(MsgNumber number, std::uint32_t* to_crc, std::uint32_t* header_offset) {
  const std::int64_t position = static_cast<std::int64_t>(number) - BaseMsgNum();
  if (position < 0 || !jdx_.is_open()) return false;
  const std::int64_t start = index_window_start_;
  if (position < start || position >= start + static_cast<std::int64_t>(index_window_count_)) {
    // For example, position 100 loads records 70 to 569, and position 10 loads from record 0. A
    // position past the loaded records returns false, and a read error is also kept in
    // last_error_.
    const std::int64_t new_start = position < 30 ? 0 : position - 30;
    const long got = ReadUpTo(jdx_, new_start * static_cast<std::int64_t>(jam::kIndexRecordSize), index_window_.data(),
                              index_window_.size());
    index_window_start_ = static_cast<MsgNumber>(new_start);
    index_window_count_ = got > 0 ? static_cast<std::size_t>(got) / jam::kIndexRecordSize : 0;
    if (got < 0) last_error_ = static_cast<MsgError>(jdx_.last_error());
    if (position >= new_start + static_cast<std::int64_t>(index_window_count_)) return false;
  }
  const std::uint8_t* p =
      &index_window_[static_cast<std::size_t>(position - index_window_start_) * jam::kIndexRecordSize];
  *to_crc = GetU32(p);
  *header_offset = GetU32(p + 4);
  return true;
}

bool JamBase::ExistingMessage(MsgNumber number) {
  std::uint32_t to_crc = 0;
  std::uint32_t header_offset = 0;
  // A header offset with its top bit set, or a receiver CRC equal to kNoCrc (which DeleteCurrent
  // writes), means no message.
  return IndexRecord(number, &to_crc, &header_offset) && static_cast<std::int32_t>(header_offset) >= 0 &&
         to_crc != kNoCrc;
}

void JamBase::StepFrom(MsgNumber number) {
  // The search starts one below number but never below base - 1, so StepNext lands on the first
  // existing message at or after number.
  current_ = std::max(number - 1, BaseMsgNum() - 1);
  StepNext();
}

void JamBase::StepNext() {
  const MsgNumber high = HighNumber();
  do {
    ++current_;
  } while (current_ <= high && !ExistingMessage(current_));
}

void JamBase::StepPrevious() {
  const MsgNumber base = BaseMsgNum();
  do {
    --current_;
  } while (current_ >= base && !ExistingMessage(current_));
  // Running off the bottom stops at base - 1 rather than going further down.
  if (current_ < base) current_ = base - 1;
}

bool JamBase::StepValid() { return current_ >= BaseMsgNum() && current_ <= HighNumber(); }
bool JamBase::AddressedFound() { return StepValid(); }

void JamBase::FindAddressedFirst(std::string_view name, std::string_view second_name) {
  // Both names are uppercased and cut to 35 characters. JamCrc lowercases, so their CRCs still
  // match index CRCs written from a name in any case.
  search_names_[0] = UpperCase(CutTo(name, kMaxSearchName));
  search_names_[1] = UpperCase(CutTo(second_name, kMaxSearchName));
  search_crcs_[0] = JamCrc(search_names_[0]);
  search_crcs_[1] = JamCrc(search_names_[1]);
  current_ = BaseMsgNum() - 1;
  FindAddressedNext();
}

void JamBase::FindAddressedNext() {
  const MsgNumber high = HighNumber();
  while (++current_ <= high) {
    std::uint32_t to_crc = 0;
    std::uint32_t header_offset = 0;
    // The CRC from the index is a cheap first filter. Only matching records get their header read.
    if (!IndexRecord(current_, &to_crc, &header_offset) || to_crc == kNoCrc) continue;
    if (to_crc != search_crcs_[0] && to_crc != search_crcs_[1]) continue;
    if (ReadHeader() != 0 || TestReceived() || TestDeleted()) continue;
    const std::string to = UpperCase(to_);
    // Full names are compared as well, since a CRC match alone does not prove the same name. If no
    // message matches, current_ ends at high + 1.
    if (to == search_names_[0] || to == search_names_[1]) return;
  }
}

void JamBase::AppendKludgeText(std::string_view prefix, std::string_view value) {
  const std::size_t length = 1 + prefix.size() + value.size() + 1;
  // Each line is the mark, the prefix, the value and a CR. A line that would pass kMaxKludgeText
  // is dropped whole, but shorter later lines can still fit.
  if (kludge_text_.size() + length > jam::kMaxKludgeText) return;
  kludge_text_.push_back(static_cast<char>(kKludgeMark));
  kludge_text_.append(prefix);
  kludge_text_.append(value);
  kludge_text_.push_back(static_cast<char>(kCarriageReturn));
}

MsgError JamBase::ReadHeader() {
  std::uint32_t to_crc = 0;
  std::uint32_t header_offset = 0;
  if (!IndexRecord(current_, &to_crc, &header_offset)) return last_error_ = platform::kDosReadFault;
  std::vector<std::uint8_t> bytes(jam::kFixedHeaderSize + jam::kSubfieldRoom, 0);
  // The read asks for the largest header size, and a short read at the file's end is accepted
  // because Decode is given the byte count.
  const long got = ReadUpTo(jhr_, header_offset, bytes.data(), bytes.size());
  if (got < 0 || !formats::JamMessageHeader::Decode(bytes.data(), static_cast<std::size_t>(got), header_)) {
    return last_error_ = static_cast<MsgError>(got < 0 ? jhr_.last_error() : static_cast<int>(platform::kDosReadFault));
  }
  const CalendarTime written = CalendarFromUnix(header_.date_written);
  date_text_ = FormatMask(written, "MM-DD-YY");
  time_text_ = FormatMask(written, "HH:II");
  // These are cleared first so that a subfield missing from this header does not keep the previous
  // message's value.
  from_.clear();
  to_.clear();
  subject_.clear();
  dest_ = NetAddress{};
  orig_ = NetAddress{};
  kludge_text_.clear();

  const std::uint32_t attribute = header_.attribute;
  for (const formats::JamSubfield& subfield : header_.subfields) {
    const std::uint16_t id = subfield.id;
    const std::string_view data = subfield.data;
    switch (id) {
      case jam::kOAddress: orig_ = ReadAddress(data, NetAddress{}); break;
      case jam::kDAddress: dest_ = ReadAddress(data, NetAddress{}); break;
      case jam::kSenderName: from_ = std::string(CutTo(data, kMaxName)); break;
      case jam::kReceiverName: to_ = std::string(CutTo(data, kMaxName)); break;
      case jam::kSubject: subject_ = std::string(CutTo(data, kMaxSubject)); break;
      case jam::kEnclosedFile:
        // Enclosed-file and file-request subfields replace the subject only when their attribute
        // bit is set. Whichever subject subfield comes last wins.
        if (attribute & jam::kFileAttach) subject_ = std::string(CutTo(data, kMaxSubject));
        break;
      case jam::kFileRequestSubject:
        if (attribute & jam::kFileRequest) subject_ = std::string(CutTo(data, kMaxSubject));
        break;
      case jam::kMsgId: AppendKludgeText("MSGID: ", data); break;
      case jam::kReplyId: AppendKludgeText("REPLY: ", data); break;
      case jam::kPid: AppendKludgeText("PID: ", data); break;
      case jam::kTrace: AppendKludgeText("Via ", data); break;
      case jam::kFtsKludge: AppendKludgeText("", data); break;
      case jam::kSeenBy2D: AppendKludgeText("SEEN-BY: ", data); break;
      case jam::kPath2D: AppendKludgeText("PATH: ", data); break;
      case jam::kFlags: AppendKludgeText("FLAGS: ", data); break;
      default: break;
    }
  }
  return 0;
}

void JamBase::StartTextRead() {
  line_wrapped_ = false;
  const std::int64_t offset = header_.text_offset;
  // The end is inclusive: offset 1000 with length 50 gives end 1049, while length 0 gives offset -
  // 1, so TextEnded holds at once.
  const std::int64_t end = offset + header_.text_length - 1;
  // Positions are 32-bit and the negative ones lie in the kludge text: a
  // damaged header whose text reaches 2 GB gives no text (one past the end
  // must still be a position).
  const bool fits = offset <= INT32_MAX && end < INT32_MAX;
  text_start_ = fits ? static_cast<std::int32_t>(offset) : 0;
  text_end_ = fits ? static_cast<std::int32_t>(end) : -1;
  // Kludge text is read at negative positions, from -size up to -1, before the body. With 20
  // kludge bytes, position -20 reads kludge_text_[0].
  text_pos_ = kludge_text_.empty() ? text_start_ : -static_cast<std::int32_t>(kludge_text_.size());
  text_window_count_ = 0;
}

std::uint8_t JamBase::NextChar() {
  if (text_pos_ < 0) {
    // A position set from outside never reaches before the kludge text.
    text_pos_ = std::max(text_pos_, -static_cast<std::int32_t>(kludge_text_.size()));
    if (text_pos_ == 0) text_pos_ = text_start_;
  }
  if (text_pos_ < 0) {
    const std::uint8_t c = static_cast<std::uint8_t>(kludge_text_[kludge_text_.size() + text_pos_]);
    // Leaving the kludge text jumps straight to the body's first byte in .jdt.
    if (++text_pos_ == 0) text_pos_ = text_start_;
    return c;
  }
  if (TextEnded()) return 0;
  if (text_pos_ < text_window_start_ ||
      text_pos_ >= text_window_start_ + static_cast<std::int64_t>(text_window_count_)) {
    text_window_start_ = text_pos_ < 80 ? 0 : text_pos_ - 80;
    // The window is refilled starting 80 bytes before the wanted position, or at 0 when closer to
    // the start.
    const long got = ReadUpTo(jdt_, text_window_start_, text_window_.data(), text_window_.size());
    text_window_count_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (got < 0) last_error_ = static_cast<MsgError>(jdt_.last_error());
    if (text_pos_ >= text_window_start_ + static_cast<std::int64_t>(text_window_count_)) {
      text_pos_ = text_end_ + 1;  // the text is shorter than its header says
      return 0;
    }
  }
  return text_window_[static_cast<std::size_t>(text_pos_++ - text_window_start_)];
}

// Negative positions are still inside the kludge text, so they never count as ended.
bool JamBase::TextEnded() { return text_pos_ >= 0 && text_pos_ > text_end_; }

std::string JamBase::TakeFrom() { return from_; }
std::string JamBase::TakeTo() { return to_; }
std::string JamBase::TakeSubject() { return subject_; }
std::uint16_t JamBase::TakeCost() { return static_cast<std::uint16_t>(header_.cost); }
std::string JamBase::TakeDate() { return date_text_; }
std::string JamBase::TakeTime() { return time_text_; }
MsgNumber JamBase::TakeReplyTo() { return header_.reply_to; }
MsgNumber JamBase::TakeFirstReply() { return header_.reply_first; }
MsgNumber JamBase::TakeNextReply() { return header_.reply_next; }
MsgNumber JamBase::TakeMsgNumber() { return header_.message_number; }
NetAddress JamBase::TakeOrig() { return orig_; }
NetAddress JamBase::TakeDest() { return dest_; }
bool JamBase::TestLocal() { return header_.attribute & jam::kLocal; }
bool JamBase::TestCrash() { return header_.attribute & jam::kCrash; }
bool JamBase::TestKillSent() { return header_.attribute & jam::kKillSent; }
bool JamBase::TestSent() { return header_.attribute & jam::kSent; }
bool JamBase::TestFileAttach() { return header_.attribute & jam::kFileAttach; }
bool JamBase::TestReceiptRequest() { return header_.attribute & jam::kReceiptRequest; }
bool JamBase::TestAuditRequest() { return header_.attribute & jam::kAuditRequest; }
bool JamBase::TestReturnReceipt() { return false; }
bool JamBase::TestFileRequest() { return header_.attribute & jam::kFileRequest; }
bool JamBase::TestReceived() { return header_.attribute & jam::kReceived; }
bool JamBase::TestPrivate() { return header_.attribute & jam::kPrivate; }
bool JamBase::TestDeleted() { return header_.attribute & jam::kDeleted; }
bool JamBase::TestExport() { return true; }
MsgNumber JamBase::CurrentNumber() { return current_; }
void JamBase::SetCurrent(MsgNumber number) { current_ = number; }
std::int32_t JamBase::TextPos() { return text_pos_; }
void JamBase::SetTextPos(std::int32_t position) { text_pos_ = position; }

bool JamBase::LockAtCurrentHeader(std::uint32_t* header_offset) {
  std::uint32_t to_crc = 0;
  // The header offset is looked up before locking. After a true result the caller must call
  // UnlockBase.
  if (!IndexRecord(current_, &to_crc, header_offset)) {
    last_error_ = platform::kDosReadFault;
    return false;
  }
  if (!LockBase()) {
    last_error_ = platform::kDosAccessDenied;
    return false;
  }
  return true;
}

void JamBase::RewriteHeader() {
  std::uint32_t header_offset = 0;
  if (!LockAtCurrentHeader(&header_offset)) return;
  // Only the fixed part of the header is written, so the subfields on disk stay as they were.
  const int rc = WriteAt(jhr_, header_offset, header_.Encode().data(), jam::kFixedHeaderSize);
  if (!UnlockBase() && rc == platform::kDosOk) last_error_ = platform::kDosAccessDenied;
  if (rc != platform::kDosOk) last_error_ = static_cast<MsgError>(rc);
}

void JamBase::DeleteCurrent() {
  std::uint32_t header_offset = 0;
  // This acts on header_ as read for current_. A message already marked deleted is left alone.
  if (TestDeleted()) return;
  if (!LockAtCurrentHeader(&header_offset)) return;
  SetAttribute(jam::kDeleted, true);
  int rc = WriteAt(jhr_, header_offset, header_.Encode().data(), jam::kFixedHeaderSize);
  std::uint8_t deleted_crc[4];
  PutU32(deleted_crc, kNoCrc);
  const std::int64_t position = static_cast<std::int64_t>(current_) - BaseMsgNum();
  // The receiver CRC in the index becomes kNoCrc, which ExistingMessage treats as no message.
  if (rc == platform::kDosOk) rc = WriteAt(jdx_, position * jam::kIndexRecordSize, deleted_crc, sizeof deleted_crc);
  if (rc == platform::kDosOk) {
    --base_header_.active_msgs;
    ++base_header_.mod_counter;
  }
  // The cached index window may still hold the old CRC, so it is dropped.
  index_window_count_ = 0;
  if (!UnlockBase() && rc == platform::kDosOk) rc = platform::kDosAccessDenied;
  if (rc != platform::kDosOk) last_error_ = static_cast<MsgError>(rc);
}

MsgNumber JamBase::LastReadOf(std::uint32_t user_key) {
  platform::File file;
  int rc = OpenForReading(file, FileName(".jlr"));
  if (rc != platform::kDosOk) {
    last_error_ = static_cast<MsgError>(rc);
    return 0;
  }
  // Records are read 100 at a time. The user key is matched at byte 4 and the number is read at
  // byte 12, and a missing file or key gives 0.
  std::vector<std::uint8_t> records(100 * jam::kLastReadRecordSize);
  for (std::int64_t offset = 0;; offset += static_cast<std::int64_t>(records.size())) {
    const long got = ReadUpTo(file, offset, records.data(), records.size());
    if (got < 0) last_error_ = static_cast<MsgError>(file.last_error());
    if (got <= 0) break;
    for (std::size_t at = 0; at + jam::kLastReadRecordSize <= static_cast<std::size_t>(got);
         at += jam::kLastReadRecordSize) {
      if (GetU32(&records[at + 4]) == user_key) return platform::GetI32(&records[at + 12]);
    }
  }
  return 0;
}

void JamBase::PutLastRead(std::uint32_t user_key, MsgNumber number) {
  platform::File file;
  int rc = OpenOrCreate(file, FileName(".jlr"));
  if (rc != platform::kDosOk) {
    last_error_ = static_cast<MsgError>(rc);
    return;
  }
  std::uint8_t record[jam::kLastReadRecordSize];
  const std::int64_t count = file.Size() / static_cast<std::int64_t>(jam::kLastReadRecordSize);
  std::int64_t found = -1;
  // The loop stops on the first match, leaving that record's bytes in record, so its first eight
  // bytes are written back unchanged.
  for (std::int64_t i = 0; i < count && found < 0; ++i) {
    rc = ReadAt(file, i * jam::kLastReadRecordSize, record, sizeof record);
    if (rc != platform::kDosOk) break;
    if (GetU32(record + 4) == user_key) found = i;
  }
  if (rc == platform::kDosOk) {
    if (found < 0) {
      PutU32(record, user_key);
      PutU32(record + 4, user_key);
      // A new record stores the user key at bytes 0 and 4 and is appended after the last record.
      found = count;
    }
    platform::PutI32(record + 8, number);
    platform::PutI32(record + 12, number);
    rc = WriteAt(file, found * jam::kLastReadRecordSize, record, sizeof record);
  }
  if (rc != platform::kDosOk) last_error_ = static_cast<MsgError>(rc);
  // The file is closed on every path past a successful open, including after a failed read or
  // write.
  file.Close();
}

}  // namespace vs::poster
