#pragma once
// Reading, searching and maintenance of a message base, and the header
// operations the poster never uses: what readers, tests and fuzz targets
// reach through MessageArea (message_area.h), the whole base of one format.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "poster/message_base.h"

namespace vs::poster {

class MessageReader {
 public:
  MessageReader() = default;
  MessageReader(const MessageReader&) = delete;
  MessageReader& operator=(const MessageReader&) = delete;
  virtual ~MessageReader() = default;

  // The base.
  virtual MsgError CreateBase(std::uint16_t limit1, std::uint16_t limit2) = 0;
  virtual bool BaseExists();
  virtual bool LockBase();
  virtual bool UnlockBase();
  // Header fields and marks beyond the poster's.
  virtual void PutCost(std::uint16_t cost);
  virtual void PutReplyTo(MsgNumber number) = 0;
  virtual void PutFirstReply(MsgNumber number) = 0;
  virtual void PutNextReply(MsgNumber number);
  virtual void MarkReceived(bool on) = 0;
  virtual void MarkCrash(bool on) = 0;
  virtual void MarkKillSent(bool on) = 0;
  virtual void MarkSent(bool on) = 0;
  virtual void MarkFileAttach(bool on) = 0;
  virtual void MarkReceiptRequest(bool on) = 0;
  virtual void MarkAuditRequest(bool on) = 0;
  virtual void MarkReturnReceipt(bool on) = 0;
  virtual void MarkFileRequest(bool on) = 0;
  // The current message's text.
  virtual std::uint8_t NextChar() = 0;
  virtual bool TextEnded() = 0;
  // The next line of at most max_length characters, wrapped at the last blank.
  virtual std::string NextLine(std::size_t max_length);
  virtual bool LineWrapped();
  // The current message's header.
  virtual std::string TakeFrom() = 0;
  virtual std::string TakeTo() = 0;
  virtual std::string TakeSubject() = 0;
  virtual std::uint16_t TakeCost();
  virtual std::string TakeDate() = 0;  // "MM-DD-YY"
  virtual std::string TakeTime() = 0;  // "HH:MM"
  virtual MsgNumber TakeReplyTo() = 0;
  virtual MsgNumber TakeFirstReply() = 0;
  virtual MsgNumber TakeNextReply();
  virtual MsgNumber TakeMsgNumber() = 0;
  virtual NetAddress TakeOrig() = 0;
  virtual NetAddress TakeDest() = 0;
  virtual bool TestLocal() = 0;
  virtual bool TestCrash() = 0;
  virtual bool TestKillSent() = 0;
  virtual bool TestSent() = 0;
  virtual bool TestFileAttach() = 0;
  virtual bool TestReceiptRequest() = 0;
  virtual bool TestAuditRequest() = 0;
  virtual bool TestReturnReceipt() = 0;
  virtual bool TestFileRequest() = 0;
  virtual bool TestReceived() = 0;
  virtual bool TestPrivate() = 0;
  virtual bool TestDeleted() = 0;
  virtual bool TestExport() = 0;
  // Moving through the base.
  virtual MsgNumber CurrentNumber() = 0;
  virtual void SetCurrent(MsgNumber number) = 0;
  virtual MsgError ReadHeader() = 0;
  virtual void StartTextRead() = 0;
  virtual void StepFrom(MsgNumber number) = 0;
  virtual void StepNext() = 0;
  virtual void StepPrevious() = 0;
  virtual bool StepValid() = 0;
  virtual void FindAddressedFirst(std::string_view name, std::string_view second_name) = 0;
  virtual void FindAddressedNext() = 0;
  virtual bool AddressedFound() = 0;
  virtual MsgNumber HighNumber() = 0;
  // Area, maintenance, last-read pointers, text positions.
  virtual void SetAreaKind(int kind) = 0;
  virtual std::uint16_t SubAreaNumber() = 0;
  virtual void RewriteHeader() = 0;
  virtual void DeleteCurrent() = 0;
  virtual MsgNumber ActiveCount() = 0;
  virtual MsgNumber LastReadOf(std::uint32_t user_key) = 0;
  virtual void PutLastRead(std::uint32_t user_key, MsgNumber number) = 0;
  virtual MsgNumber DisplayNumber();
  virtual std::int32_t TextPos() = 0;
  virtual void SetTextPos(std::int32_t position) = 0;

 protected:
  // The last line from NextLine ended by wrapping.
  bool line_wrapped_ = false;
};

}  // namespace vs::poster
