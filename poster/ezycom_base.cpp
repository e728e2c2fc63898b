/*
 * Reads and writes one area of an Ezycom-style message base. The base directory holds a fast
 * index, export flags and message counts shared by all areas; the area's own directory holds a
 * header file of fixed-size records and a text file. A message is composed into header_ and text_
 * through the Put, Mark and AddChar calls, then written by SaveNew. Reading moves current_, a
 * 1-based record number, loads header_ with ReadHeader, loads the text with StartTextRead and
 * walks it with NextChar. Only the header file stays open between calls.
 */
#include "poster/ezycom_base.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "poster/crc32.h"
#include "poster/date_time.h"
#include "poster/file_access.h"
#include "poster/format_helpers.h"
#include "poster/text_routines.h"

namespace vs::poster {
namespace {

constexpr const char* kFastName = "MsgFast.Bbs";
constexpr const char* kExportName = "MsgExprt.Bbs";
constexpr const char* kCountName = "MsgCount.Bbs";

std::uint32_t RecipientCrc(std::string_view name) {
  // Starts at all ones and is not inverted at the end. The name is upper-cased first, so the index
  // entry is the same for any case of the recipient's name.
  std::uint32_t crc = 0xFFFFFFFF;
  for (char c : UpperCase(name)) crc = Crc32Update(static_cast<std::uint8_t>(c), crc);
  return crc;
}

EzycomAddress ToEzycom(const NetAddress& a) { return EzycomAddress{a.zone, a.net, a.node, a.point}; }
NetAddress FromEzycom(const EzycomAddress& a) { return NetAddress{a.zone, a.net, a.node, a.point}; }

// Made whole under a temporary name and renamed into place, so that a
// poster of another area never meets it half-filled; one that another
// program made first is kept.
void CreateZeroFile(const std::string& dos_path, std::size_t size) {
  // CreateWholeFile's result is dropped, so neither an existing file nor a failed create stops
  // CreateFiles.
  const std::vector<Byte> zeros(size, 0);
  (void)CreateWholeFile(dos_path, zeros.data(), zeros.size());
}

}  // namespace

EzycomBase::EzycomBase() { StartNew(); }

EzycomBase::~EzycomBase() { CloseBase(); }

void EzycomBase::SetLastReadFile(std::string dos_path, std::uint32_t record_size) {
  last_read_file_ = std::move(dos_path);
  last_read_record_ = record_size;
}

void EzycomBase::AttachPath(std::string_view path) {
  AreaPath area = SplitAreaPath(path, 4, ezycom::kMaxDirectory);
  area_ = area.number;
  base_dir_ = std::move(area.directory);
  path_fits_ = area.fits;
  // Area numbers below 1 leave area_dir_ empty.
  area_dir_ = area_ >= 1 ? base_dir_ + EzycomAreaDirName(static_cast<int>(area_)) + "\\" : std::string();
}

MsgError EzycomBase::CreateBase(std::uint16_t, std::uint16_t) { return CreateFiles(true); }

// The open creates a missing area without emptying what a program that met
// the same gap a moment earlier has just written. The header file comes
// last: once it exists, the area's other files do too.
MsgError EzycomBase::CreateFiles(bool truncate) {
  if (!AreaValid()) return ezycom::kBadArea;
  if (int rc = MakeDirectory(area_dir_); rc != 0) return static_cast<MsgError>(rc);
  WriteWholeBlock(base_dir_ + kFastName, nullptr, 0, 0);
  CreateZeroFile(base_dir_ + kExportName, kEzycomExportSize);
  CreateZeroFile(base_dir_ + kCountName, kEzycomCountSize);
  platform::OpenFlags flags;
  flags.access = platform::Access::kReadWrite;
  flags.create = true;
  // truncate is true only when called from CreateBase, which empties an existing area. OpenBase
  // passes false so that it keeps whatever is already there.
  flags.truncate = truncate;
  for (const std::string& name : {TextFilePath(), HeaderFilePath()}) {
    platform::File file;
    // A poster that created the area a moment earlier may already hold it.
    if (int rc = platform::OpenWithRetries(file, name, flags, kRetryCount); rc != 0) return static_cast<MsgError>(rc);
    file.Close();
  }
  return 0;
}

MsgError EzycomBase::OpenBase() {
  // A call made while the header file is already open does nothing.
  if (hdr_.is_open()) return 0;
  if (!AreaValid()) return ezycom::kBadArea;
  // A missing header file means the area was never finished, so its files are created without
  // emptying any that already exist.
  if (!FileExists(HeaderFilePath())) {
    if (MsgError rc = CreateFiles(false); rc != 0) return rc;
  }
  // The text file is opened only to read a text or append one: even a
  // reading handle held here would keep other posters from their deny-write
  // open (and they would keep this one from opening).
  int rc = OpenForWriting(hdr_, HeaderFilePath());
  // The text file is only checked for existence here. If it is missing, the open fails and the
  // header file is closed again.
  if (rc == 0 && !FileExists(TextFilePath())) rc = platform::kDosFileNotFound;
  if (rc != 0) hdr_.Close();
  return static_cast<MsgError>(rc);
}

MsgError EzycomBase::CloseBase() {
  hdr_.Close();
  txt_read_.Close();
  txt_write_.Close();
  return 0;
}

void EzycomBase::PutDest(const NetAddress& address) { header_.dest = ToEzycom(address); }
void EzycomBase::PutOrig(const NetAddress& address) { header_.orig = ToEzycom(address); }
void EzycomBase::PutFrom(std::string_view name) { header_.who_from = CutTo(name, 35); }
void EzycomBase::PutTo(std::string_view name) { header_.who_to = CutTo(name, 35); }
void EzycomBase::PutSubject(std::string_view subject) { header_.subject = CutTo(subject, 72); }
void EzycomBase::PutCost(std::uint16_t cost) { header_.cost = cost; }
// Message numbers are stored in 16 bits, so larger numbers are cut.
void EzycomBase::PutReplyTo(MsgNumber number) { header_.reply_to = static_cast<std::uint16_t>(number); }
void EzycomBase::PutFirstReply(MsgNumber number) { header_.see_also = static_cast<std::uint16_t>(number); }
void EzycomBase::PutDate(std::string_view date_text) { date_text_ = CutTo(date_text, 8); }
void EzycomBase::PutTime(std::string_view time_text) { time_text_ = CutTo(time_text, 5); }
void EzycomBase::MarkLocal(bool on) { SetFlag(header_.msg_attr, kEzycomLocal, on); }
void EzycomBase::MarkReceived(bool on) { SetFlag(header_.msg_attr, kEzycomReceived, on); }
void EzycomBase::MarkPrivate(bool on) { SetFlag(header_.msg_attr, kEzycomPrivate, on); }
void EzycomBase::MarkCrash(bool on) { SetFlag(header_.net_attr, kEzycomCrash, on); }
void EzycomBase::MarkKillSent(bool on) { SetFlag(header_.net_attr, kEzycomKillSent, on); }
void EzycomBase::MarkSent(bool on) { SetFlag(header_.net_attr, kEzycomSent, on); }
void EzycomBase::MarkFileAttach(bool on) { SetFlag(header_.net_attr, kEzycomFileAttach, on); }
void EzycomBase::MarkReceiptRequest(bool on) { SetFlag(header_.net_attr, kEzycomReceiptRequest, on); }
// Has no effect; TestAuditRequest always answers false.
void EzycomBase::MarkAuditRequest(bool) {}
void EzycomBase::MarkReturnReceipt(bool on) { SetFlag(header_.net_attr, kEzycomReturnReceipt, on); }
void EzycomBase::MarkFileRequest(bool on) { SetFlag(header_.net_attr, kEzycomFileRequest, on); }

Byte EzycomBase::ExportBit() const {
  // Areas that are neither echomail nor netmail have no export bit. For them MarkExport changes
  // nothing and TestExport is false.
  return area_kind_ == kEchomailArea ? kEzycomEchoExport : area_kind_ == kNetmailArea ? kEzycomNetExport : 0;
}

void EzycomBase::MarkExport(bool on) {
  if (ExportBit() != 0) SetFlag(header_.msg_attr, ExportBit(), on);
}

bool EzycomBase::TestExport() { return ExportBit() != 0 && (header_.msg_attr & ExportBit()) != 0; }

void EzycomBase::StartNew() {
  text_.clear();
  text_cut_ = false;
  line_closed_ = false;
  header_ = EzycomHeader{};
}

void EzycomBase::AddChar(std::uint8_t c) {
  // Characters past kEzycomMaxText are dropped and text_cut_ records the cut, but line_closed_ is
  // still updated.
  if (text_.size() < kEzycomMaxText) {
    text_.push_back(static_cast<char>(c));
  } else {
    text_cut_ = true;
  }
  // line_closed_ tells whether the text ends in a carriage return, with line feeds ignored. So
  // "abc\r\n" counts as closed, and SaveNew adds no second return.
  if (c == kCarriageReturn) {
    line_closed_ = true;
  } else if (c != kLineFeed) {
    line_closed_ = false;
  }
}

long EzycomBase::Records() {
  const std::int64_t size = hdr_.Size();
  // A failed size query, which gives a negative size, counts as no records. A partial record at
  // the end is not counted.
  return size < 0 ? 0 : static_cast<long>(size / static_cast<std::int64_t>(kEzycomHeaderSize));
}

MsgError EzycomBase::SaveNew() {
  if (!line_closed_) AddChar(kCarriageReturn);
  // The 0 byte ends the text; reading stops at it.
  AddChar(0);
  // Seconds are 0 because the time text carries only hours and minutes.
  header_.post_date = PackDosTime(CalendarFromTexts(date_text_, time_text_));
  header_.recv_date = header_.post_date;
  if (!hdr_.is_open()) return last_error_ = platform::kDosInvalidHandle;
  // A base kept open for a run's many messages may have been packed into
  // new files meanwhile: the message goes into those.
  if (hdr_.Unlinked()) {
    CloseBase();
    if (const MsgError rc = OpenBase(); rc != 0) return last_error_ = rc;
  }

  platform::OpenFlags flags;
  flags.access = platform::Access::kReadWrite;
  flags.share = platform::Share::kDenyWrite;
  // Another poster may hold the file for its own append.
  const int open_rc = platform::OpenWithRetries(txt_write_, TextFilePath(), flags, kRetryCount);
  // Any failure to open the text file, after the retries, is reported as kTextLocked.
  if (open_rc != 0) return last_error_ = ezycom::kTextLocked;
  std::int64_t text_start = -1;
  int rc = Append(txt_write_, text_.data(), text_.size(), &text_start);
  // The header record stores text_start as a signed 32-bit value, so a text starting beyond
  // 0x7FFFFFFF is refused as a full disk.
  if (rc == 0 && text_start > 0x7FFFFFFF) rc = platform::kDosDiskFull;
  Byte record[kEzycomHeaderSize];
  std::int64_t at = -1;
  if (rc == 0) {
    header_.text_start = static_cast<std::int32_t>(text_start);
    header_.text_len = static_cast<std::uint32_t>(text_.size());
    EncodeEzycomHeader(header_, record);
    rc = Append(hdr_, record, sizeof record, &at);
    // Record numbers are 1-based: a record appended at offset 2 * kEzycomHeaderSize becomes
    // message 3.
    current_ = static_cast<long>(at / static_cast<std::int64_t>(kEzycomHeaderSize)) + 1;
  }
  if (rc != 0) {
    // A record written in part would shift every later record of the
    // header file; the text without its record is taken back as well.
    if (at >= 0) hdr_.Truncate(at);
    if (text_start >= 0) txt_write_.Truncate(text_start);
    txt_write_.Close();  // other writers need not wait for CloseBase
    return last_error_ = static_cast<MsgError>(rc);
  }
  // The shared files are updated only after both appends succeed.
  UpdateSharedFiles(static_cast<std::uint16_t>(current_));
  txt_write_.Close();
  return 0;
}

// The shared files are optional: one that cannot be opened is skipped.
void EzycomBase::UpdateSharedFiles(std::uint16_t msg_num) {
  // The export file keeps one byte per area and the count file one 16-bit word per area, with area
  // 1 at slot 0.
  const std::int64_t slot = area_ - 1;
  platform::File file;
  // Posters of other areas append to the same index without a lock: each
  // record must go to the end as one write.
  platform::OpenFlags append;
  append.access = platform::Access::kReadWrite;
  append.append = true;
  // Messages already marked received are left out of the fast index.
  if (!TestReceived() && platform::OpenWithRetries(file, base_dir_ + kFastName, append, kRetryCount) == 0) {
    Byte fast[kEzycomFastSize];
    EncodeEzycomFast(EzycomFast{RecipientCrc(header_.who_to), static_cast<std::uint16_t>(area_), msg_num}, fast);
    Append(file, fast, sizeof fast);
    file.Close();
  }
  if (TestExport() && OpenForWriting(file, base_dir_ + kExportName) == 0) {
    const Byte one = 1;
    WriteAt(file, slot, &one, 1);
    file.Close();
  }
  if (OpenForWriting(file, base_dir_ + kCountName) == 0) {
    Byte count[2] = {};
    ReadAt(file, 2 * slot, count, 2);  // a short file counts from 0
    // The count wraps from 65535 to 0.
    platform::PutU16(count, static_cast<std::uint16_t>(platform::GetU16(count) + 1));
    WriteAt(file, 2 * slot, count, 2);
    file.Close();
  }
}

// Reading.

MsgError EzycomBase::ReadHeader() {
  // current_ must name an existing record. The offset is current_ - 1 records, so message 1 is at
  // offset 0.
  if (current_ < 1 || current_ > Records()) return last_error_ = platform::kDosReadFault;
  Byte record[kEzycomHeaderSize];
  last_error_ =
      static_cast<MsgError>(ReadAt(hdr_, (current_ - 1) * static_cast<long>(kEzycomHeaderSize), record, sizeof record));
  if (last_error_ == 0) header_ = DecodeEzycomHeader(record);
  return last_error_;
}

void EzycomBase::StartTextRead() {
  line_wrapped_ = false;
  text_.clear();
  read_pos_ = 0;
  read_end_ = 0;
  if (int rc = OpenForReading(txt_read_, TextFilePath()); rc != 0) {
    last_error_ = static_cast<MsgError>(rc);
    return;
  }
  // A text_start outside the text file gives kBadTextStart and an empty text.
  if (header_.text_start < 0 || header_.text_start >= txt_read_.Size()) {
    last_error_ = ezycom::kBadTextStart;
  } else {
    // At most kEzycomReadText bytes are read even when text_len is larger. read_end_ is what was
    // actually got, so a short text file ends the text early.
    text_.resize(std::min<std::size_t>(header_.text_len, kEzycomReadText));
    const long got = ReadUpTo(txt_read_, header_.text_start, text_.data(), text_.size());
    read_end_ = got < 0 ? 0 : static_cast<std::size_t>(got);
  }
  txt_read_.Close();
}

// The text ends at the first 0 byte or at read_end_, whichever comes first.
bool EzycomBase::TextEnded() { return read_pos_ >= read_end_ || text_[read_pos_] == 0; }

std::uint8_t EzycomBase::NextChar() {
  if (TextEnded()) return 0;
  return static_cast<std::uint8_t>(text_[read_pos_++]);
}

std::int32_t EzycomBase::TextPos() { return static_cast<std::int32_t>(read_pos_); }
void EzycomBase::SetTextPos(std::int32_t position) {
  // A negative position is taken as 0. A position at or past read_end_ reads as ended.
  read_pos_ = position < 0 ? 0 : static_cast<std::size_t>(position);
}

std::string EzycomBase::TakeFrom() { return header_.who_from; }
std::string EzycomBase::TakeTo() { return header_.who_to; }
std::string EzycomBase::TakeSubject() { return header_.subject; }
std::uint16_t EzycomBase::TakeCost() { return header_.cost; }
std::string EzycomBase::TakeDate() { return DateTextFromDosTime(header_.post_date); }
// Keeps "HH:MM" and drops the seconds.
std::string EzycomBase::TakeTime() { return TimeTextFromDosTime(header_.post_date).substr(0, 5); }
MsgNumber EzycomBase::TakeReplyTo() { return header_.reply_to; }
MsgNumber EzycomBase::TakeFirstReply() { return header_.see_also; }
MsgNumber EzycomBase::TakeMsgNumber() { return current_; }
NetAddress EzycomBase::TakeOrig() { return FromEzycom(header_.orig); }
NetAddress EzycomBase::TakeDest() { return FromEzycom(header_.dest); }
bool EzycomBase::TestLocal() { return header_.msg_attr & kEzycomLocal; }
bool EzycomBase::TestCrash() { return header_.net_attr & kEzycomCrash; }
bool EzycomBase::TestKillSent() { return header_.net_attr & kEzycomKillSent; }
bool EzycomBase::TestSent() { return header_.net_attr & kEzycomSent; }
bool EzycomBase::TestFileAttach() { return header_.net_attr & kEzycomFileAttach; }
bool EzycomBase::TestReceiptRequest() { return header_.net_attr & kEzycomReceiptRequest; }
bool EzycomBase::TestAuditRequest() { return false; }
bool EzycomBase::TestReturnReceipt() { return header_.net_attr & kEzycomReturnReceipt; }
bool EzycomBase::TestFileRequest() { return header_.net_attr & kEzycomFileRequest; }
bool EzycomBase::TestReceived() { return header_.msg_attr & kEzycomReceived; }
bool EzycomBase::TestPrivate() { return header_.msg_attr & kEzycomPrivate; }
bool EzycomBase::TestDeleted() { return header_.msg_attr & kEzycomDeleted; }

MsgNumber EzycomBase::CurrentNumber() { return current_; }
void EzycomBase::SetCurrent(MsgNumber number) { current_ = number; }

void EzycomBase::StepFrom(MsgNumber number) {
  // Starting one before number lets StepNext land on number itself, provided it is within
  // Records().
  current_ = number - 1;
  StepNext();
}

void EzycomBase::StepNext() {
  // At the end found_ turns false and current_ stays on the last record.
  found_ = current_ < Records();
  if (found_) ++current_;
}

void EzycomBase::StepPrevious() {
  // Stops at 0, where found_ is false.
  if (current_ > 0) --current_;
  found_ = current_ > 0;
}

bool EzycomBase::StepValid() { return found_; }

void EzycomBase::FindAddressedFirst(std::string_view name, std::string_view second_name) {
  // Both names are cut to 35 characters as PutTo cuts stored names, and upper-cased, so the match
  // ignores case.
  search_[0] = UpperCase(CutTo(name, 35));
  search_[1] = UpperCase(CutTo(second_name, 35));
  // Starting from 0 makes the first step reach record 1.
  current_ = 0;
  FindAddressedNext();
}

void EzycomBase::FindAddressedNext() {
  for (StepNext(); found_; StepNext()) {
    // Unreadable records are skipped, and a match must not be marked received. When nothing
    // matches, found_ ends false and header_ holds the last header read.
    if (ReadHeader() != 0) continue;
    const std::string to = UpperCase(header_.who_to);
    if ((to == search_[0] || to == search_[1]) && !TestReceived()) return;
  }
}

bool EzycomBase::AddressedFound() { return found_; }
// Deleted messages keep their records, since DeleteCurrent only sets a flag, so both counts
// include them.
MsgNumber EzycomBase::HighNumber() { return Records(); }
MsgNumber EzycomBase::ActiveCount() { return Records(); }
void EzycomBase::SetAreaKind(int kind) { area_kind_ = kind; }
std::uint16_t EzycomBase::SubAreaNumber() { return static_cast<std::uint16_t>(area_); }

void EzycomBase::RewriteHeader() {
  // header_ is written over current_'s record as a whole.
  if (current_ < 1 || current_ > Records()) {
    last_error_ = platform::kDosWriteFault;
    return;
  }
  Byte record[kEzycomHeaderSize];
  EncodeEzycomHeader(header_, record);
  if (int rc = WriteAt(hdr_, (current_ - 1) * static_cast<long>(kEzycomHeaderSize), record, sizeof record); rc != 0) {
    last_error_ = static_cast<MsgError>(rc);
  }
}

void EzycomBase::DeleteCurrent() {
  // Only the flag is changed in memory, so header_ must already hold current_'s header from
  // ReadHeader. Otherwise RewriteHeader writes other fields over the stored ones.
  header_.msg_attr |= kEzycomDeleted;
  RewriteHeader();
}

// The word of an area lies at user * record size + 2 * (area + (area - 1) div 16)
// and holds the last-read number plus 1.
MsgNumber EzycomBase::LastReadOf(std::uint32_t user_key) {
  if (last_read_file_.empty() || !AreaValid()) return 0;
  Byte word[2];
  // Example: area 1 lies 2 bytes into the user's record, area 16 at 32 and area 17 at 36, because
  // one extra word is skipped after every 16 areas.
  const std::int64_t offset = static_cast<std::int64_t>(user_key) * last_read_record_ + 2 * (area_ + (area_ - 1) / 16);
  if (ReadWholeBlock(last_read_file_, word, sizeof word, offset) != 0) return 0;
  const MsgNumber stored = platform::GetU16(word);
  // A stored 0, as in a zero-filled record, reads as 0, the same as a stored 1.
  return stored > 0 ? stored - 1 : 0;
}

void EzycomBase::PutLastRead(std::uint32_t user_key, MsgNumber number) {
  if (last_read_file_.empty() || !AreaValid()) {
    last_error_ = platform::kDosFileNotFound;
    return;
  }
  Byte word[2];
  // Numbers above 65534 wrap when stored.
  platform::PutU16(word, static_cast<std::uint16_t>(number + 1));
  const std::int64_t offset = static_cast<std::int64_t>(user_key) * last_read_record_ + 2 * (area_ + (area_ - 1) / 16);
  // The file is first zero-extended to cover the word, so a user or area beyond the file's current
  // end can still be written.
  int rc = ExtendWithZeros(last_read_file_, offset + 2);
  if (rc == 0) rc = WriteWholeBlock(last_read_file_, word, sizeof word, offset);
  if (rc != 0) last_error_ = static_cast<MsgError>(rc);
}

}  // namespace vs::poster
