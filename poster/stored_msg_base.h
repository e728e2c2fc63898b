#pragma once
// A message area kept as a directory of FidoNet stored messages (FTS-0001,
// header in formats/stored_message_header.h): one file per message named by
// its number and ".MSG". A new message is built in a temporary file in that
// directory and takes its number only when saved. No lock is taken.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/stored_message_header.h"
#include "poster/message_area.h"
#include "poster/message_file.h"

namespace vs::poster {

namespace stored_msg {
using namespace formats::stored_message;

inline constexpr MsgError kNoSuchMessage = 200;    // numbered file missing
inline constexpr MsgError kMessageNotOpen = 1000;  // numbered file did not open
inline constexpr MsgError kNoTempName = 1001;      // StartNew: no temporary file
inline constexpr MsgError kTempNotOpen = 1002;     // StartNew: it did not open
}  // namespace stored_msg

class StoredMsgBase : public MessageArea {
 public:
  StoredMsgBase();
  ~StoredMsgBase() override;

  void AttachPath(std::string_view path) override;
  MsgError OpenBase() override;
  // Creates the directory when it is missing (its parent must exist).
  MsgError OpenCreatingMissing() override;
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
  void WriteHeader();
  // A message read is changed in its file at once.
  void HeaderChanged();
  void SetAttribute(std::uint16_t bit, bool on);
  bool TestAttribute(std::uint16_t bit) const;
  void AddAddressLine(std::string_view line);
  void AddIntlLine();
  void DropTempFile();
  void CloseNumbered();
  void ScanKludges();

  MessageFile file_;
  formats::StoredMessageHeader header_;
  std::string date_field_;  // "DD Mon YY  " of the DateTime field
  std::string time_field_;  // "HH:MM:00"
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
