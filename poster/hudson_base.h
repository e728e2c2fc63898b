#pragma once
// The Hudson message base: five files in one directory hold boards 1 to 200
// (MSGINFO.BBS counters, MSGIDX.BBS number and board, MSGTOIDX.BBS
// recipients, MSGHDR.BBS headers, MSGTXT.BBS 256-byte text blocks), plus
// LASTREAD.BBS and the mail processor's ECHOMAIL.BBS / NETMAIL.BBS lists.
// Writers exclude each other by a lock on bytes 0-405 of MSGINFO.BBS. Record
// layouts: hudson_format.h.
//
// The area text is three characters of board number, then the directory.
// The current message is a MSGHDR record index (from 0).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "poster/hudson_format.h"
#include "poster/message_area.h"

namespace vs::poster {

namespace hudson {
inline constexpr MsgError kBaseFull = 99;  // MSGTXT full, or numbers used up
inline constexpr MsgError kNotLocked = 5;
inline constexpr MsgError kInconsistent = 5000;  // the five files do not match
inline constexpr MsgError kInfoUnreadable = 1;
inline constexpr MsgError kBlocksShort = 1111;  // fewer text blocks than the header says
inline constexpr MsgError kBlockSeek = 2222;
inline constexpr MsgError kBadArea = 87;  // board outside 1-200, or directory too long
inline constexpr std::size_t kMaxDirectory = 50;
}  // namespace hudson

class HudsonBase : public MessageArea {
 public:
  HudsonBase();
  ~HudsonBase() override;

  void AttachPath(std::string_view path) override;
  MsgError OpenBase() override;
  MsgError CloseBase() override;
  MsgError CreateBase(std::uint16_t limit1, std::uint16_t limit2) override;
  bool LockBase() override;
  bool UnlockBase() override;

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
  void MarkExport(bool on) override;
  MsgNumber ActiveCount() override;
  MsgNumber LastReadOf(std::uint32_t user_key) override;
  void PutLastRead(std::uint32_t user_key, MsgNumber number) override;
  std::int32_t TextPos() override;
  void SetTextPos(std::int32_t position) override;

  MsgError LastError() const { return last_error_; }

 private:
  enum class Shape { kNone, kConsistent, kInconsistent };

  std::string FilePath(std::string_view name) const { return directory_ + std::string(name); }
  MsgError CreateFiles(bool truncate);
  MsgError TryOpen();
  Shape CheckShape();
  std::array<platform::File*, 5> Files() { return {&info_, &txt_, &hdr_, &toidx_, &idx_}; }
  MsgError CloseFiles();  // the first error
  bool FilesReplaced();
  // Lets go of the lock; writes the counters back only when asked.
  bool ReleaseLock(bool write_info);
  // Message-number walk over MSGIDX for this board, direction +1 or -1.
  void Step(int direction);
  bool LoadIdx(long record, HudsonIdx* idx);
  MsgError WriteRecordAt(long record);

  std::string directory_;
  long board_ = 0;
  bool path_fits_ = true;
  platform::File info_, txt_, hdr_, toidx_, idx_;
  bool is_open_ = false;
  bool is_locked_ = false;
  MsgError last_error_ = 0;

  HudsonHeader header_;
  HudsonInfo info_image_;
  HudsonTextBlocks text_;
  bool line_closed_ = true;
  bool export_ = false;
  int area_kind_ = kLocalArea;
  std::uint16_t orig_point_ = 0;
  std::uint16_t dest_point_ = 0;

  long current_ = -1;  // MSGHDR record index
  bool found_ = false;
  long last_number_ = 0;          // of the step walk
  std::vector<Byte> idx_window_;  // 250 MSGIDX records
  long idx_window_start_ = -1;
  long idx_window_count_ = 0;
  std::string search_[2];
  long search_record_ = 0;
};

}  // namespace vs::poster
