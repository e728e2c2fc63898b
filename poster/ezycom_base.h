#pragma once
// The Ezycom message base: area n keeps "MsgH" + n + ".BBS" (186-byte headers,
// record i is message i) and "MsgT" + n + ".BBS" (texts back to back) in the
// sub-directory "AREA" + ((n - 1) div 100 + 1); "MsgFast.Bbs" (recipient
// index), "MsgExprt.Bbs" (areas to export) and "MsgCount.Bbs" (messages per
// area) lie in the message-base directory and are shared by all areas. No
// lock: the text file is held deny-write while a message is appended.
// Record layouts: ezycom_format.h.
//
// The area text is four characters of area number, then the directory.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "poster/ezycom_format.h"
#include "poster/message_area.h"

namespace vs::poster {

namespace ezycom {
inline constexpr MsgError kTextLocked = 5;  // the text file could not be opened for writing
inline constexpr MsgError kBadArea = 87;    // area outside 1-999, or directory too long
inline constexpr MsgError kBadTextStart = 400;
inline constexpr std::size_t kMaxDirectory = 110;
}  // namespace ezycom

class EzycomBase : public MessageArea {
 public:
  EzycomBase();
  ~EzycomBase() override;

  // Last-read pointers live in "LastComb.Bbs" of the Ezycom system directory,
  // one record of record_size bytes per user; the poster never sets this.
  void SetLastReadFile(std::string dos_path, std::uint32_t record_size);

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
  void MarkExport(bool on) override;
  MsgNumber ActiveCount() override;
  MsgNumber LastReadOf(std::uint32_t user_key) override;
  void PutLastRead(std::uint32_t user_key, MsgNumber number) override;
  std::int32_t TextPos() override;
  void SetTextPos(std::int32_t position) override;

  MsgError LastError() const { return last_error_; }
  // Host-independent names of the area's files (DOS path text).
  std::string HeaderFilePath() const { return area_dir_ + EzycomHeaderFileName(static_cast<int>(area_)); }
  std::string TextFilePath() const { return area_dir_ + EzycomTextFileName(static_cast<int>(area_)); }

 private:
  MsgError CreateFiles(bool truncate);
  bool AreaValid() const { return area_ >= 1 && area_ <= kEzycomMaxArea && path_fits_; }
  Byte ExportBit() const;
  long Records();
  void UpdateSharedFiles(std::uint16_t msg_num);

  std::string base_dir_;
  std::string area_dir_;
  long area_ = 0;
  bool path_fits_ = true;
  platform::File hdr_, txt_read_, txt_write_;
  MsgError last_error_ = 0;

  EzycomHeader header_;
  std::string text_;
  std::size_t read_pos_ = 0;
  std::size_t read_end_ = 0;
  std::string date_text_, time_text_;
  bool line_closed_ = false;
  int area_kind_ = kLocalArea;

  long current_ = 0;
  bool found_ = false;
  std::string search_[2];

  std::string last_read_file_;
  std::uint32_t last_read_record_ = 0;
};

}  // namespace vs::poster
