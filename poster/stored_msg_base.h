#pragma once
// A message area kept as a directory of FidoNet stored messages (FTS-0001):
// one file per message named by its number and ".MSG". A new message is
// built in a temporary file in that directory, its header written field by
// field, and takes its number only when saved. No lock is taken.
//
// Header (190 bytes, then the text):
//   0 fromUserName (36) | 36 toUserName (36) | 72 subject (72)
//   144 DateTime (20) | 164 timesRead | 166 destNode | 168 origNode | 170 cost
//   172 origNet | 174 destNet | 176 date written (DOS time word first)
//   180 date arrived | 184 replyTo | 186 Attribute | 188 nextReply
#include <cstdint>
#include <string>
#include <string_view>

#include "poster/message_base.h"
#include "poster/message_file.h"

namespace vs::poster {

namespace stored_msg {
inline constexpr std::int64_t kHeaderSize = 190;

enum Attribute : std::uint16_t {
  kPrivate = 0x0001,
  kCrash = 0x0002,
  kReceived = 0x0004,
  kSent = 0x0008,
  kFileAttach = 0x0010,
  kKillSent = 0x0080,
  kLocal = 0x0100,
  kFileRequest = 0x0800,
  kReceiptRequest = 0x1000,
  kReturnReceipt = 0x2000,
  kAuditRequest = 0x4000,
};

inline constexpr MsgError kNoSuchMessage = 200;   // numbered file missing
inline constexpr MsgError kMessageNotOpen = 1000; // numbered file did not open
inline constexpr MsgError kNoTempName = 1001;     // StartNew: no temporary file
inline constexpr MsgError kTempNotOpen = 1002;    // StartNew: it did not open
}  // namespace stored_msg

class StoredMsgBase : public MessageBase {
 public:
  StoredMsgBase();
  ~StoredMsgBase() override;

  void AttachPath(std::string_view path) override;
  MsgError OpenBase() override;
  MsgError CloseBase() override;
  MsgError CreateBase(std::uint16_t limit1, std::uint16_t limit2) override;
  void PutDest(const NetAddress& address) override;
  void PutOrig(const NetAddress& address) override;
  void PutFrom(std::string_view name) override;
  void PutTo(std::string_view name) override;
  void PutSubject(std::string_view subject) override;
  void PutCost(std::uint16_t cost) override;
  void PutReplyTo(MsgNumber number) override;
  void PutFirstReply(MsgNumber number) override;
  void PutDate(std::string_view date_text) override;
  void PutTime(std::string_view time_text) override;
  void MarkLocal(bool on) override;
  void MarkReceived(bool on) override;
  void MarkPrivate(bool on) override;
  void MarkCrash(bool on) override;
  void MarkKillSent(bool on) override;
  void MarkSent(bool on) override;
  void MarkFileAttach(bool on) override;
  void MarkReceiptRequest(bool on) override;
  void MarkAuditRequest(bool on) override;
  void MarkReturnReceipt(bool on) override;
  void MarkFileRequest(bool on) override;
  void AddChar(std::uint8_t c) override;
  MsgError SaveNew() override;
  std::uint8_t NextChar() override;
  bool TextEnded() override;
  std::string TakeFrom() override;
  std::string TakeTo() override;
  std::string TakeSubject() override;
  std::uint16_t TakeCost() override;
  std::string TakeDate() override;
  std::string TakeTime() override;
  MsgNumber TakeReplyTo() override;
  MsgNumber TakeFirstReply() override;
  MsgNumber TakeMsgNumber() override;
  NetAddress TakeOrig() override;
  NetAddress TakeDest() override;
  bool TestLocal() override;
  bool TestCrash() override;
  bool TestKillSent() override;
  bool TestSent() override;
  bool TestFileAttach() override;
  bool TestReceiptRequest() override;
  bool TestAuditRequest() override;
  bool TestReturnReceipt() override;
  bool TestFileRequest() override;
  bool TestReceived() override;
  bool TestPrivate() override;
  bool TestDeleted() override;
  bool TestExport() override;
  MsgNumber CurrentNumber() override;
  void SetCurrent(MsgNumber number) override;
  MsgError ReadHeader() override;
  void StartTextRead() override;
  void StartNew() override;
  void StepFrom(MsgNumber number) override;
  void StepNext() override;
  void StepPrevious() override;
  bool StepValid() override;
  void FindAddressedFirst(std::string_view name, std::string_view second_name) override;
  void FindAddressedNext() override;
  bool AddressedFound() override;
  MsgNumber HighNumber() override;
  void SetAreaKind(int kind) override;
  std::uint16_t SubAreaNumber() override;
  void RewriteHeader() override;
  void DeleteCurrent() override;
  MsgNumber ActiveCount() override;
  MsgNumber LastReadOf(std::uint32_t user_key) override;
  void PutLastRead(std::uint32_t user_key, MsgNumber number) override;
  std::int32_t TextPos() override;
  void SetTextPos(std::int32_t position) override;

  MsgError LastError() const { return last_error_; }

 private:
  std::string MessageName(MsgNumber number) const;
  std::vector<MsgNumber> Numbers();
  void WriteField(std::int64_t offset, const void* bytes, std::size_t count);
  void WriteWord(std::int64_t offset, std::uint16_t value);
  std::uint16_t ReadWord(std::int64_t offset);
  std::string ReadText(std::int64_t offset, std::size_t width);
  void SetAttribute(std::uint16_t bit, bool on);
  bool TestAttribute(std::uint16_t bit);
  void AddAddressLine(std::string_view line);
  void AddIntlLine();
  void DropTempFile();
  void CloseNumbered();
  void ScanKludges();

  MessageFile file_;
  std::int64_t text_pos_ = stored_msg::kHeaderSize;
  std::int64_t text_end_ = 0;
  std::string temp_path_;  // host path of the temporary file
  bool temp_open_ = false;
  bool numbered_open_ = false;
  MsgError last_error_ = 0;
  std::string directory_;  // DOS text, ends in a backslash
  NetAddress dest_;
  NetAddress orig_;
  std::uint16_t default_zone_ = 1;
  MsgNumber current_ = 0;
  bool text_ended_ = false;
  std::uint8_t last_added_ = 0;
  bool text_empty_ = true;
  std::string date_text_;
  std::string time_text_;
  std::string search_names_[2];
};

}  // namespace vs::poster
