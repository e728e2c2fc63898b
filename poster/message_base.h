#pragma once
// One message base of any format, reached through one polymorphic type. A
// caller makes the variant for the area letter (base_factory.h), hands it
// the format's path text, opens the base, builds one message through the
// setters and text operations, saves it and closes the base. The virtual
// operations stand in their fixed slot order; a variant's own extra
// operations follow the last slot in that variant only.
//
// Errors are 16-bit codes: 0 success, otherwise a DOS error number or a code
// of the variant. Message numbers are 32-bit signed. Texts handed in are cut
// by each variant to its field's width.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "poster/net_address.h"

namespace vs::poster {

using MsgError = std::uint16_t;
using MsgNumber = std::int32_t;

enum AreaKind : int { kLocalArea = 0, kEchomailArea = 1, kNetmailArea = 2 };

inline constexpr std::uint8_t kCarriageReturn = 13;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kSoftLineEnd = 141;
inline constexpr std::uint8_t kKludgeMark = 1;

class MessageBase {
 public:
  MessageBase() = default;
  MessageBase(const MessageBase&) = delete;
  MessageBase& operator=(const MessageBase&) = delete;

  // 0 Destroy: releases the work areas (files left open are closed).
  virtual ~MessageBase() = default;
  // 1-7: the base.
  virtual void AttachPath(std::string_view path) = 0;
  virtual MsgError OpenBase() = 0;
  virtual MsgError CloseBase() = 0;
  virtual MsgError CreateBase(std::uint16_t limit1, std::uint16_t limit2) = 0;
  virtual bool BaseExists();
  virtual bool LockBase();
  virtual bool UnlockBase();
  // 8-28: the header of the message under construction.
  virtual void PutDest(const NetAddress& address) = 0;
  virtual void PutOrig(const NetAddress& address) = 0;
  virtual void PutFrom(std::string_view name) = 0;
  virtual void PutTo(std::string_view name) = 0;
  virtual void PutSubject(std::string_view subject) = 0;
  virtual void PutCost(std::uint16_t cost);
  virtual void PutReplyTo(MsgNumber number) = 0;
  virtual void PutFirstReply(MsgNumber number) = 0;
  virtual void PutDate(std::string_view date_text) = 0;  // "MM-DD-YY"
  virtual void PutTime(std::string_view time_text) = 0;  // "HH:MM" or longer
  virtual void MarkLocal(bool on) = 0;
  virtual void MarkReceived(bool on) = 0;
  virtual void MarkPrivate(bool on) = 0;
  virtual void MarkCrash(bool on) = 0;
  virtual void MarkKillSent(bool on) = 0;
  virtual void MarkSent(bool on) = 0;
  virtual void MarkFileAttach(bool on) = 0;
  virtual void MarkReceiptRequest(bool on) = 0;
  virtual void MarkAuditRequest(bool on) = 0;
  virtual void MarkReturnReceipt(bool on) = 0;
  virtual void MarkFileRequest(bool on) = 0;
  // 29-33: the text, and saving.
  virtual void AddText(std::string_view text);  // AddChar for each character
  virtual void AddChar(std::uint8_t c) = 0;
  virtual void AddLine(std::string_view text);  // AddText, then a carriage return
  virtual void AddKludge(std::string_view line);  // the line starts with character 1
  virtual MsgError SaveNew() = 0;
  // 34-37: reading the current message's text.
  virtual std::uint8_t NextChar() = 0;
  virtual bool TextEnded() = 0;
  // The next line of at most max_length characters, wrapped at the last blank.
  virtual std::string NextLine(std::size_t max_length);
  virtual bool LineWrapped();
  // 38-63: the current message's header.
  virtual std::string TakeFrom() = 0;
  virtual std::string TakeTo() = 0;
  virtual std::string TakeSubject() = 0;
  virtual std::uint16_t TakeCost();
  virtual std::string TakeDate() = 0;  // "MM-DD-YY"
  virtual std::string TakeTime() = 0;  // "HH:MM"
  virtual MsgNumber TakeReplyTo() = 0;
  virtual MsgNumber TakeFirstReply() = 0;
  virtual MsgNumber TakeNextReply();
  virtual void PutNextReply(MsgNumber number);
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
  // 64-76: moving through the base.
  virtual MsgNumber CurrentNumber() = 0;
  virtual void SetCurrent(MsgNumber number) = 0;
  virtual MsgError ReadHeader() = 0;
  virtual void StartTextRead() = 0;
  virtual void StartNew() = 0;
  virtual void StepFrom(MsgNumber number) = 0;
  virtual void StepNext() = 0;
  virtual void StepPrevious() = 0;
  virtual bool StepValid() = 0;
  virtual void FindAddressedFirst(std::string_view name, std::string_view second_name) = 0;
  virtual void FindAddressedNext() = 0;
  virtual bool AddressedFound() = 0;
  virtual MsgNumber HighNumber() = 0;
  // 77-87: area, maintenance, last-read pointers, text positions.
  virtual void SetAreaKind(int kind) = 0;
  virtual std::uint16_t SubAreaNumber() = 0;
  virtual void RewriteHeader() = 0;
  virtual void DeleteCurrent() = 0;
  virtual void MarkExport(bool on);
  virtual MsgNumber ActiveCount() = 0;
  virtual MsgNumber LastReadOf(std::uint32_t user_key) = 0;
  virtual void PutLastRead(std::uint32_t user_key, MsgNumber number) = 0;
  virtual MsgNumber DisplayNumber();
  virtual std::int32_t TextPos() = 0;
  virtual void SetTextPos(std::int32_t position) = 0;

  // Characters of the message under construction were dropped because the
  // format holds no more.
  bool text_cut() const { return text_cut_; }

 protected:
  bool text_cut_ = false;
  // Writing: the current line has no line end yet. Reading: the last line
  // from NextLine ended by wrapping.
  bool line_open_ = false;
};

}  // namespace vs::poster
