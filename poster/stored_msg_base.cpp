/*
 * Keeps a message area as one directory of numbered "*.MSG" files, each a fixed header followed by
 * text that ends at its first NUL. A new message is built in a temporary file: StartNew, then the
 * Put and Mark calls and AddChar. SaveNew then renames it to the next free number. Reading works
 * the other way: ReadHeader opens the numbered file, decodes the header and scans kludge lines for
 * zones and points, and NextChar then streams the text. One file_ serves both roles; temp_open_
 * and numbered_open_ say which is open. Navigation rescans the directory on every step.
 */
#include "poster/stored_msg_base.h"

#include <algorithm>
#include <unistd.h>

#include "platform/bytes.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/find_files.h"
#include "poster/date_time.h"
#include "poster/file_access.h"
#include "poster/text_routines.h"

namespace vs::poster {

using namespace stored_msg;

namespace {

constexpr std::size_t kMaxSearchName = 35;

// The number a "*.MSG" name stands for, or 0 when the part before "." is
// not a plain decimal number.
MsgNumber NumberOfName(std::string_view name) {
  // Without a dot, find returns npos and the whole name is the stem. Stems longer than 9 digits
  // are refused, so the value stays at most 999999999. Examples: "12.MSG" gives 12, "A1.MSG" gives
  // 0.
  const std::size_t dot = name.find('.');
  const std::string_view stem = name.substr(0, dot);
  if (stem.empty() || stem.size() > 9) return 0;
  MsgNumber number = 0;
  for (char c : stem) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

// Matches month names case-insensitively against MonthName(1..12).
int MonthOfName(std::string_view name) {
  for (int month = 1; month <= 12; ++month) {
    if (UpperCase(name) == UpperCase(MonthName(month))) return month;
  }
  return 0;
}

// Gives two-digit text, for example "7" becomes "07" and " 7" becomes "07".
std::string Digits2(std::string_view text) {
  std::string result = PadLeft(text, 2, '0');
  std::replace(result.begin(), result.end(), ' ', '0');
  return result;
}

// Splits only on runs of spaces; for example, "  a  b" gives {"a", "b"}. Tabs are not separators.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// The DateTime field as date text "MM-DD-YY" and time text "HH:MM"; false
// when the field has none of the forms in use.
bool ParseDateTime(std::string_view field, std::string* date_text, std::string* time_text) {
  // A '-' as the third character selects the numeric form: "03-15-24 08:05" gives "03-15-24" and
  // "08:05". Otherwise the form is "15 Mar 24  08:05:00", with an optional weekday first. That
  // gives month "3", then "03-15-24", and the time is cut at its colon to "08:05".
  const std::vector<std::string> words = Words(field);
  std::string day, month_text, year, time;
  if (field.size() > 2 && field[2] == '-' && !words.empty()) {
    // Numeric: "MM-DD-YY HH:MM".
    const std::string& date = words[0];
    // Eight characters are needed because the year is taken from offset 6.
    if (date.size() < 8) return false;
    month_text = date.substr(0, 2);
    day = date.substr(3, 2);
    year = date.substr(6, 2);
    time = words.size() > 1 ? words[1] : "00:00";
  } else {
    std::size_t first = 0;
    // The weekday is skipped only when the first word does not parse as a number.
    if (!words.empty() && !ParseNumber(words[0])) first = 1;  // a weekday in front
    if (words.size() < first + 4) return false;
    const int month = MonthOfName(words[first + 1]);
    if (month == 0) return false;
    day = words[first];
    month_text = std::to_string(month);
    year = words[first + 2];
    time = words[first + 3];
  }
  if (!ParseNumber(day) || !ParseNumber(month_text) || !ParseNumber(year) || time.size() < 4) return false;
  const std::size_t colon = time.find(':');
  if (colon == std::string::npos) return false;
  *date_text = Digits2(month_text) + "-" + Digits2(day) + "-" + Digits2(CutTo(year, 2));
  *time_text = Digits2(time.substr(0, colon)) + ":" + Digits2(CutTo(time.substr(colon + 1), 2));
  return true;
}

}  // namespace

StoredMsgBase::StoredMsgBase() = default;

StoredMsgBase::~StoredMsgBase() {
  DropTempFile();
  CloseNumbered();
}

// The path is cut to 110 characters and kept in DOS form with a trailing backslash; it is
// converted to a host path only when a file is touched.
void StoredMsgBase::AttachPath(std::string_view path) {
  directory_ = platform::WithTrailingBackslash(CutTo(path, 110));
}

// Opening does nothing here and never creates the directory; OpenCreatingMissing does that.
MsgError StoredMsgBase::OpenBase() { return 0; }

MsgError StoredMsgBase::OpenCreatingMissing() {
  problem_.clear();
  if (platform::DirectoryExists(directory_)) return 0;
  // The error text prefers the host form of the path and falls back to the DOS form when the
  // conversion fails.
  const MsgError rc = static_cast<MsgError>(MakeDirectory(directory_));
  if (rc != 0) {
    const platform::HostPath host = platform::ToHostPath(directory_);
    problem_ = "cannot create the directory " + (host.ok ? host.path : directory_);
  }
  return rc;
}
MsgError StoredMsgBase::CloseBase() { return 0; }
MsgError StoredMsgBase::CreateBase(std::uint16_t, std::uint16_t) { return 0; }

std::string StoredMsgBase::MessageName(MsgNumber number) const { return directory_ + std::to_string(number) + ".MSG"; }

// Names that give number 0 are dropped. The result is sorted ascending so that the step and search
// methods can binary-search it.
std::vector<MsgNumber> StoredMsgBase::Numbers() {
  std::vector<MsgNumber> numbers;
  for (const std::string& path : FindFullNames(directory_ + "*.MSG").paths) {
    const MsgNumber number = NumberOfName(platform::DosNamePart(path));
    if (number > 0) numbers.push_back(number);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

MsgNumber StoredMsgBase::HighNumber() {
  const std::vector<MsgNumber> numbers = Numbers();
  // Returns 1 when there are no messages, so SaveNew's first rename target in an empty directory
  // is 2.
  return numbers.empty() ? 1 : std::max<MsgNumber>(numbers.back(), 1);
}

MsgNumber StoredMsgBase::ActiveCount() { return static_cast<MsgNumber>(Numbers().size()); }

// With no file open this does nothing. A failure is stored in last_error_ and never cleared here,
// so SaveNew can still fail because of an earlier write.
void StoredMsgBase::WriteField(std::int64_t offset, const void* bytes, std::size_t count) {
  if (!file_.is_open()) return;
  int rc = file_.Seek(offset);
  if (rc == platform::kDosOk) rc = file_.Write(bytes, count);
  if (rc != platform::kDosOk) last_error_ = static_cast<MsgError>(rc);
}

void StoredMsgBase::WriteHeader() {
  std::uint8_t bytes[kHeaderSize];
  header_.Encode(bytes);
  WriteField(0, bytes, sizeof bytes);
}

void StoredMsgBase::HeaderChanged() {
  // The header is written at once only to an opened numbered message. While a new message is being
  // built, the header is written only by SaveNew.
  if (numbered_open_) WriteHeader();
}

// Closes and deletes a temporary file that was never saved.
void StoredMsgBase::DropTempFile() {
  if (!temp_open_) return;
  file_.Close();
  ::unlink(temp_path_.c_str());
  temp_open_ = false;
  temp_path_.clear();
}

void StoredMsgBase::CloseNumbered() {
  if (!numbered_open_) return;
  file_.Close();
  numbered_open_ = false;
}

void StoredMsgBase::StartNew() {
  last_error_ = 0;
  // Text is written from the end of the header, and the header area is zero-filled below so that
  // it exists before any text.
  text_pos_ = kHeaderSize;
  dest_ = NetAddress{};
  orig_ = NetAddress{};
  header_ = formats::StoredMessageHeader{};
  date_field_.clear();
  time_field_.clear();
  date_text_.clear();
  time_text_.clear();
  line_open_ = false;
  last_added_ = 0;
  text_empty_ = true;
  DropTempFile();
  CloseNumbered();
  // The message number is chosen only at the rename.
  temp_path_ = MakeTempFile(directory_ + "NEW.MSG");
  // After either failure temp_open_ stays false, so AddChar ignores input and SaveNew returns this
  // error.
  if (temp_path_.empty()) {
    last_error_ = kNoTempName;
    return;
  }
  if (file_.Open(temp_path_, true) != platform::kDosOk) {
    ::unlink(temp_path_.c_str());
    temp_path_.clear();
    last_error_ = kTempNotOpen;
    return;
  }
  temp_open_ = true;
  const std::vector<std::uint8_t> zeros(kHeaderSize, 0);
  WriteField(0, zeros.data(), zeros.size());
}

void StoredMsgBase::PutFrom(std::string_view name) {
  header_.from = std::string(name);
  HeaderChanged();
}

void StoredMsgBase::PutTo(std::string_view name) {
  header_.to = std::string(name);
  HeaderChanged();
}

void StoredMsgBase::PutSubject(std::string_view subject) {
  header_.subject = std::string(subject);
  HeaderChanged();
}

// DateTime is "DD Mon YY  HH:MM:00"; a part not set stays zero bytes.
void StoredMsgBase::PutDate(std::string_view date_text) {
  // The text is expected as "MM-DD-YY" and padded to 8 characters first. For example, "03-15-24"
  // gives "15 " + MonthName(3) + " 24  ". Each of PutDate and PutTime rebuilds date_time from both
  // parts, so they may be called in either order.
  date_text_ = std::string(CutTo(date_text, 8));
  const std::string date = PadRight(date_text_, 8, ' ');
  date_field_ = date.substr(3, 2) + " " + std::string(MonthName(static_cast<int>(NumberOrZero(date.substr(0, 2))))) +
                " " + date.substr(6, 2) + "  ";
  header_.date_time = date_field_ + time_field_;
  HeaderChanged();
}

void StoredMsgBase::PutTime(std::string_view time_text) {
  time_text_ = std::string(CutTo(time_text, 5));
  time_field_ = time_text_ + ":00";
  // Before any PutDate, 11 NUL bytes stand in for the date part, in line with the comment above
  // PutDate.
  header_.date_time = (date_field_.empty() ? std::string(11, '\0') : date_field_) + time_field_;
  HeaderChanged();
}

void StoredMsgBase::PutCost(std::uint16_t cost) {
  header_.cost = cost;
  HeaderChanged();
}

void StoredMsgBase::PutReplyTo(MsgNumber number) {
  // The header holds 16 bits, so higher numbers are cut.
  header_.reply_to = static_cast<std::uint16_t>(number);
  HeaderChanged();
}

void StoredMsgBase::PutFirstReply(MsgNumber number) {
  header_.next_reply = static_cast<std::uint16_t>(number);
  HeaderChanged();
}

void StoredMsgBase::AddAddressLine(std::string_view line) {
  // A carriage return is added first when the text already has characters and does not end in one,
  // so the kludge starts its own line.
  if (!text_empty_ && last_added_ != kCarriageReturn) AddChar(kCarriageReturn);
  AddLine(line);
}

// INTL names zone:net/node of both ends; points travel in TOPT and FMPT.
void StoredMsgBase::AddIntlLine() {
  // Points are zeroed because INTL carries none; they go in TOPT and FMPT.
  NetAddress to = dest_;
  NetAddress from = orig_;
  to.point = from.point = 0;
  AddAddressLine(std::string(1, static_cast<char>(kKludgeMark)) + "INTL " + formats::FormatNetAddress(to) + " " +
                 formats::FormatNetAddress(from));
}

void StoredMsgBase::PutDest(const NetAddress& address) {
  dest_ = address;
  header_.dest_net = address.net;
  header_.dest_node = address.node;
  HeaderChanged();
  if (address.point != 0) {
    AddAddressLine(std::string(1, static_cast<char>(kKludgeMark)) + "TOPT " + std::to_string(address.point));
  }
  // INTL is added by whichever of PutDest and PutOrig finds the other end's zone already set.
  // After PutOrig with a zone, a PutDest adds it once.
  if (orig_.zone != 0) AddIntlLine();
}

void StoredMsgBase::PutOrig(const NetAddress& address) {
  orig_ = address;
  header_.orig_net = address.net;
  header_.orig_node = address.node;
  HeaderChanged();
  if (address.point != 0) {
    AddAddressLine(std::string(1, static_cast<char>(kKludgeMark)) + "FMPT " + std::to_string(address.point));
  }
  if (dest_.zone != 0) AddIntlLine();
}

void StoredMsgBase::SetAttribute(std::uint16_t bit, bool on) {
  header_.attribute = static_cast<std::uint16_t>(on ? header_.attribute | bit : header_.attribute & ~bit);
  HeaderChanged();
}

bool StoredMsgBase::TestAttribute(std::uint16_t bit) const { return (header_.attribute & bit) != 0; }

void StoredMsgBase::MarkLocal(bool on) { SetAttribute(kLocal, on); }
void StoredMsgBase::MarkReceived(bool on) { SetAttribute(kReceived, on); }
void StoredMsgBase::MarkPrivate(bool on) { SetAttribute(kPrivate, on); }
void StoredMsgBase::MarkCrash(bool on) { SetAttribute(kCrash, on); }
void StoredMsgBase::MarkKillSent(bool on) { SetAttribute(kKillSent, on); }
void StoredMsgBase::MarkSent(bool on) { SetAttribute(kSent, on); }
void StoredMsgBase::MarkFileAttach(bool on) { SetAttribute(kFileAttach, on); }
void StoredMsgBase::MarkReceiptRequest(bool on) { SetAttribute(kReceiptRequest, on); }
void StoredMsgBase::MarkAuditRequest(bool on) { SetAttribute(kAuditRequest, on); }
void StoredMsgBase::MarkReturnReceipt(bool on) { SetAttribute(kReturnReceipt, on); }
void StoredMsgBase::MarkFileRequest(bool on) { SetAttribute(kFileRequest, on); }

// Each byte goes straight to the temporary file at text_pos_. line_open_ records whether the last
// byte left a line unfinished.
void StoredMsgBase::AddChar(std::uint8_t c) {
  if (!temp_open_) return;
  WriteField(text_pos_, &c, 1);
  ++text_pos_;
  last_added_ = c;
  text_empty_ = false;
  line_open_ = c != kCarriageReturn && c != kLineFeed;
}

MsgError StoredMsgBase::SaveNew() {
  if (!temp_open_) return last_error_ != 0 ? last_error_ : kTempNotOpen;
  // The written stamp comes from the date and time texts; the arrival stamp is the current time.
  header_.SetStamps(PackDosTime(CalendarFromTexts(date_text_, time_text_)), CurrentDosTime());
  WriteHeader();

  int rc = file_.Close();
  temp_open_ = false;
  // A part of the file that could not be written while the message was
  // built fails the save as well, though the last window closed cleanly.
  if (rc == platform::kDosOk) rc = last_error_;
  if (rc == platform::kDosOk) {
    // A rename that fails with kDosFileExists moves on to the next number. Any other failure ends
    // the loop, and the temporary file is deleted below.
    const platform::HostPath dir = platform::ToHostPath(directory_);
    rc = dir.ok ? platform::kDosOk : platform::kDosPathNotFound;
    // Another writer may take the number first; the next free one is ours.
    for (MsgNumber n = HighNumber() + 1; rc == platform::kDosOk; ++n) {
      // Tossers on Linux look for lower-case "*.msg" names.
      const platform::HostPath target = platform::ToHostPath(directory_ + std::to_string(n) + ".msg");
      rc = target.ok ? RenameNoReplace(temp_path_, target.path) : platform::kDosPathNotFound;
      if (rc == platform::kDosOk) {
        // current_ becomes the saved number, so TakeMsgNumber reports it.
        current_ = n;
        break;
      }
      if (rc == platform::kDosFileExists) rc = platform::kDosOk;
    }
  }
  if (rc != platform::kDosOk) ::unlink(temp_path_.c_str());
  temp_path_.clear();
  return static_cast<MsgError>(rc);
}

MsgError StoredMsgBase::ReadHeader() {
  DropTempFile();
  CloseNumbered();
  dest_ = NetAddress{};
  orig_ = NetAddress{};
  const std::string name = MessageName(current_);
  // The assignment returns the error and also records it in last_error_.
  if (current_ <= 0 || !FileExists(name)) return last_error_ = kNoSuchMessage;
  const platform::HostPath host = platform::ToHostPath(name);
  if (!host.ok || file_.Open(host.path, true) != platform::kDosOk) return last_error_ = kMessageNotOpen;
  numbered_open_ = true;

  // A file shorter than the header reads as zeros beyond its end.
  std::uint8_t bytes[kHeaderSize] = {};
  if (file_.Seek(0) == platform::kDosOk) file_.Read(bytes, sizeof bytes);
  header_ = formats::StoredMessageHeader::Decode(bytes);
  // Zones start from default_zone_ (set by SetAreaKind). ScanKludges then replaces them, and sets
  // points, from any INTL, TOPT and FMPT lines.
  dest_.zone = orig_.zone = default_zone_;
  dest_.net = header_.dest_net;
  dest_.node = header_.dest_node;
  orig_.net = header_.orig_net;
  orig_.node = header_.orig_node;
  if (!ParseDateTime(header_.date_time, &date_text_, &time_text_)) {
    // When the field parses in none of the known forms, fixed texts are used so that TakeDate and
    // TakeTime still return values.
    date_text_ = "09-06-89";
    time_text_ = "19:76";
  }
  ScanKludges();
  return 0;
}

// The text ends at its first NUL; INTL, TOPT and FMPT lines in it give the
// zones and points that the header has no room for.
void StoredMsgBase::ScanKludges() {
  // The file is read in windows of MessageFile::kWindowSize. Lines end at CR or LF and are cut at
  // 255 characters. text_end_ is the offset of the first NUL, or the file size when there is none.
  const std::int64_t size = file_.Size();
  text_end_ = size;
  std::string line;
  auto take_line = [&]() {
    std::string_view text = line;
    if (!text.empty() && static_cast<std::uint8_t>(text.front()) == kKludgeMark) text.remove_prefix(1);
    if (text.substr(0, 4) == "INTL") {
      // ReadAddress receives the current address, and only the zone is taken from its result.
      dest_.zone = ReadAddress(NthWord(text, 2), dest_).zone;
      orig_.zone = ReadAddress(NthWord(text, 3), orig_).zone;
    } else if (text.substr(0, 4) == "TOPT") {
      dest_.point = static_cast<std::uint16_t>(NumberOrZero(NthWord(text, 2)));
    } else if (text.substr(0, 4) == "FMPT") {
      orig_.point = static_cast<std::uint16_t>(NumberOrZero(NthWord(text, 2)));
    }
    line.clear();
  };
  std::vector<std::uint8_t> chunk(MessageFile::kWindowSize);
  file_.Seek(kHeaderSize);
  for (std::int64_t at = kHeaderSize; at < size;) {
    const std::size_t got = file_.Read(chunk.data(), chunk.size());
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i, ++at) {
      const std::uint8_t c = chunk[i];
      if (c == 0) {
        text_end_ = at;
        take_line();
        return;
      }
      if (c == kCarriageReturn || c == kLineFeed) {
        take_line();
      } else if (line.size() < 255) {
        line.push_back(static_cast<char>(c));
      }
    }
  }
  // Handles a last line that has no line ending.
  take_line();
}

void StoredMsgBase::StartTextRead() {
  // Positions are file offsets, so the text starts right after the header.
  text_pos_ = kHeaderSize;
  line_wrapped_ = false;
}

std::uint8_t StoredMsgBase::NextChar() {
  // Each call seeks and reads a single byte. A failed read ends the text by jumping to text_end_.
  if (TextEnded()) return 0;
  std::uint8_t c = 0;
  if (file_.Seek(text_pos_) != platform::kDosOk || file_.Read(&c, 1) != 1) {
    text_pos_ = text_end_;
    return 0;
  }
  ++text_pos_;
  return c;
}

// With no numbered file open, the text always counts as ended.
bool StoredMsgBase::TextEnded() { return !numbered_open_ || text_pos_ >= text_end_; }

std::string StoredMsgBase::TakeFrom() { return header_.from; }
std::string StoredMsgBase::TakeTo() { return header_.to; }
std::string StoredMsgBase::TakeSubject() { return header_.subject; }
std::uint16_t StoredMsgBase::TakeCost() { return header_.cost; }
std::string StoredMsgBase::TakeDate() { return date_text_; }
std::string StoredMsgBase::TakeTime() { return time_text_; }
MsgNumber StoredMsgBase::TakeReplyTo() { return header_.reply_to; }
MsgNumber StoredMsgBase::TakeFirstReply() { return header_.next_reply; }
MsgNumber StoredMsgBase::TakeMsgNumber() { return current_; }
NetAddress StoredMsgBase::TakeOrig() { return orig_; }
NetAddress StoredMsgBase::TakeDest() { return dest_; }
bool StoredMsgBase::TestLocal() { return TestAttribute(kLocal); }
bool StoredMsgBase::TestCrash() { return TestAttribute(kCrash); }
bool StoredMsgBase::TestKillSent() { return TestAttribute(kKillSent); }
bool StoredMsgBase::TestSent() { return TestAttribute(kSent); }
bool StoredMsgBase::TestFileAttach() { return TestAttribute(kFileAttach); }
bool StoredMsgBase::TestReceiptRequest() { return TestAttribute(kReceiptRequest); }
bool StoredMsgBase::TestAuditRequest() { return TestAttribute(kAuditRequest); }
bool StoredMsgBase::TestReturnReceipt() { return TestAttribute(kReturnReceipt); }
bool StoredMsgBase::TestFileRequest() { return TestAttribute(kFileRequest); }
bool StoredMsgBase::TestReceived() { return TestAttribute(kReceived); }
bool StoredMsgBase::TestPrivate() { return TestAttribute(kPrivate); }
// Messages are removed as whole files, so none ever reads as deleted, and every message reads as
// exported.
bool StoredMsgBase::TestDeleted() { return false; }
bool StoredMsgBase::TestExport() { return true; }
MsgNumber StoredMsgBase::CurrentNumber() { return current_; }
void StoredMsgBase::SetCurrent(MsgNumber number) { current_ = number; }

// For example, with files 3, 5 and 8, StepFrom(5) sets current_ to 4, and upper_bound then lands
// on 5.
void StoredMsgBase::StepFrom(MsgNumber number) {
  current_ = number - 1;
  StepNext();
}

void StoredMsgBase::StepNext() {
  const std::vector<MsgNumber> numbers = Numbers();
  // Yields 0 past the last message, and StepValid then reports false.
  const auto next = std::upper_bound(numbers.begin(), numbers.end(), current_);
  current_ = next == numbers.end() ? 0 : *next;
}

void StoredMsgBase::StepPrevious() {
  const std::vector<MsgNumber> numbers = Numbers();
  // lower_bound finds the first number not below current_. For example, both 5 and 6 step back to
  // 5's predecessor or to 5 respectively: from 5 the result is 3, and from 6 it is 5.
  const auto at = std::lower_bound(numbers.begin(), numbers.end(), current_);
  current_ = at == numbers.begin() ? 0 : *(at - 1);
}

bool StoredMsgBase::StepValid() { return current_ != 0; }
bool StoredMsgBase::AddressedFound() { return current_ != 0; }

void StoredMsgBase::FindAddressedFirst(std::string_view name, std::string_view second_name) {
  // Names are cut to 35 characters and upper-cased, so the match on the To field ignores case.
  search_names_[0] = UpperCase(CutTo(name, kMaxSearchName));
  search_names_[1] = UpperCase(CutTo(second_name, kMaxSearchName));
  current_ = 0;
  FindAddressedNext();
}

void StoredMsgBase::FindAddressedNext() {
  const std::vector<MsgNumber> numbers = Numbers();
  for (auto next = std::upper_bound(numbers.begin(), numbers.end(), current_); next != numbers.end(); ++next) {
    current_ = *next;
    // Messages that cannot be read, and messages already received, are skipped. On a match the
    // message's header stays read and its file open.
    if (ReadHeader() != 0 || TestReceived()) continue;
    const std::string to = UpperCase(TakeTo());
    if (to == search_names_[0] || to == search_names_[1]) return;
  }
  current_ = 0;
}

// The kind value is stored as the zone given to addresses when no INTL line names one.
void StoredMsgBase::SetAreaKind(int kind) { default_zone_ = static_cast<std::uint16_t>(kind); }
std::uint16_t StoredMsgBase::SubAreaNumber() { return 0; }
void StoredMsgBase::RewriteHeader() { HeaderChanged(); }

void StoredMsgBase::DeleteCurrent() {
  // The file is closed first because it may be the one being deleted.
  CloseNumbered();
  if (!DeleteFile(MessageName(current_))) last_error_ = platform::kDosFileNotFound;
}

MsgNumber StoredMsgBase::LastReadOf(std::uint32_t user_key) {
  std::uint8_t word[2];
  // "LastRead" holds one 16-bit number per user key, at offset key × 2; for example, key 3 uses
  // bytes 6–7. A read failure gives 0.
  if (ReadWholeBlock(directory_ + "LastRead", word, sizeof word, static_cast<std::int64_t>(user_key) * 2) != 0)
    return 0;
  return platform::GetU16(word);
}

void StoredMsgBase::PutLastRead(std::uint32_t user_key, MsgNumber number) {
  const std::string name = directory_ + "LastRead";
  const std::int64_t offset = static_cast<std::int64_t>(user_key) * 2;
  std::uint8_t word[2];
  platform::PutU16(word, static_cast<std::uint16_t>(number));
  // The file is first extended to offset + 2 with zeros, so keys in any gap read as 0.
  int rc = ExtendWithZeros(name, offset + 2);
  if (rc == platform::kDosOk) rc = WriteWholeBlock(name, word, sizeof word, offset);
  if (rc != platform::kDosOk) last_error_ = static_cast<MsgError>(rc);
}

// This is a file offset that includes the header, and not a position within the text.
std::int32_t StoredMsgBase::TextPos() { return static_cast<std::int32_t>(text_pos_); }
void StoredMsgBase::SetTextPos(std::int32_t position) { text_pos_ = position; }

}  // namespace vs::poster
