#pragma once
// A message area in the Squish format: ".SQD" (base header and a chain of
// message frames, with a chain of free frames), ".SQI" (index: frame,
// identifier, recipient hash) and ".SQL" (last-read identifiers). Writers
// exclude each other by a lock on byte 0 of ".SQD". Record layouts:
// squish_format.h. OpenBase does not create a missing base.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "poster/message_area.h"
#include "poster/squish_format.h"

namespace vs::poster {

namespace squish {
inline constexpr MsgError kNotLocked = 5;
inline constexpr MsgError kBaseFull = 99;       // the index already holds 5200 messages
inline constexpr MsgError kNoIndexFile = 100;   // ".SQI" cannot be opened
inline constexpr MsgError kNoMessage = 999;     // no index entry with that identifier
inline constexpr MsgError kBadHeader = 1001;    // base header length 357 or more
inline constexpr MsgError kPathTooLong = 1002;  // full path longer than 80 characters
inline constexpr MsgError kBaseOpen = 176;      // CreateBase on an open base
inline constexpr MsgError kIndexSeek = 300;
inline constexpr std::size_t kMaxPath = 80;
inline constexpr std::size_t kMaxText = 34000;
inline constexpr std::size_t kMaxFreeFrames = 500;
}  // namespace squish

class SquishBase : public MessageArea {
 public:
  SquishBase();
  ~SquishBase() override;

  void AttachPath(std::string_view path) override;
  MsgError OpenBase() override;
  MsgError CloseBase() override;
  MsgError CreateBase(std::uint16_t message_limit, std::uint16_t keep_days) override;
  bool BaseExists() override;
  bool LockBase() override;
  bool UnlockBase() override;

  void PutDest(const NetAddress& address) override;
  void PutOrig(const NetAddress& address) override;
  void PutFrom(std::string_view name) override;
  void PutTo(std::string_view name) override;
  void PutSubject(std::string_view subject) override;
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
  void MarkExport(bool on) override;
  MsgNumber ActiveCount() override;
  MsgNumber LastReadOf(std::uint32_t user_key) override;
  void PutLastRead(std::uint32_t user_key, MsgNumber number) override;
  MsgNumber DisplayNumber() override;
  std::int32_t TextPos() override;
  void SetTextPos(std::int32_t position) override;

  MsgError LastError() const { return last_error_; }
  // Deletes the message with this identifier; the lock is taken when not held.
  MsgError DeleteMessage(std::uint32_t identifier);

 protected:
  std::vector<std::string> BaseFiles() const override;
  std::vector<std::string> OptionalFiles() const override;
  std::string Damage() const override;

 private:
  struct FreeFrame {
    std::uint32_t offset;
    std::uint32_t length;
  };

  std::string FilePath(const char* extension) const { return path_ + extension; }
  // Lets go of the lock without writing the header and index back.
  void DropLock();
  bool FilesReplaced() const;
  MsgError ReadBaseHeader();
  MsgError WriteBaseHeader();
  MsgError ReadIndex();
  MsgError WriteIndex();
  MsgError ReadFrame(std::uint32_t offset, SquishFrameHeader* frame);
  MsgError WriteFrame(std::uint32_t offset, const SquishFrameHeader& frame);
  void BuildFreeList();
  // A free frame longer than needed, taken out of the free chain; 0 when none.
  std::uint32_t TakeFreeFrame(std::uint32_t needed, std::uint32_t* frame_length);
  MsgError Delete(std::size_t position);
  bool ValidPosition() const { return position_ >= 1 && position_ <= index_.size(); }

  std::string path_;
  bool path_fits_ = true;
  platform::File sqd_, sqi_;
  bool is_locked_ = false;
  bool free_list_built_ = false;
  MsgError last_error_ = 0;
  std::uint16_t base_header_length_ = kSquishBaseHeaderSize;
  std::uint16_t frame_header_length_ = kSquishFrameHeaderSize;

  std::vector<Byte> base_raw_;  // the base header as read, reserved bytes kept
  SquishBaseHeader base_;
  std::vector<SquishIndexEntry> index_;
  std::vector<FreeFrame> free_list_;

  SquishFrameHeader frame_;
  SquishMsgHeader msg_;
  std::string date_text_, time_text_;
  std::string text_;
  std::size_t read_pos_ = 0;
  std::size_t read_end_ = 0;

  std::size_t position_ = 0;  // index position, 1 for the oldest message
  std::string search_[2];
  std::uint32_t search_hash_[2] = {};
};

}  // namespace vs::poster
