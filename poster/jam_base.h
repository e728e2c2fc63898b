#pragma once
// A message area in the JAM format: base name + ".JHR" (base header and
// message headers), ".JDT" (texts), ".JDX" (index) and ".JLR" (last-read
// pointers), laid out as formats/jam_header.h says. Writers exclude each
// other by a lock on byte 0 of ".JHR".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/jam_header.h"
#include "platform/file.h"
#include "poster/message_area.h"

namespace vs::poster {

// Lower-cased A-Z folded through CRC-32 from 0xFFFFFFFF, not inverted.
std::uint32_t JamCrc(std::string_view text);

namespace jam {
using namespace formats::jam;
inline constexpr std::size_t kMaxKludgeText = 2000;
// The text is built in memory: characters past this many are dropped, so
// that a huge text file cannot exhaust the memory.
inline constexpr std::size_t kMaxText = std::size_t{16} * 1024 * 1024;

// BaseMsgNum negative, or so high that the message numbers pass 32 bits.
inline constexpr MsgError kBadBaseNumber = 501;
}  // namespace jam

class JamBase : public MessageArea {
 public:
  JamBase();
  ~JamBase() override;

  void AttachPath(std::string_view path) override;
  MsgError OpenBase() override;
  MsgError CloseBase() override;
  MsgError CreateBase(std::uint16_t limit1, std::uint16_t limit2) override;
  bool BaseExists() override;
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
  void AddText(std::string_view text) override;
  void AddKludge(std::string_view line) override;
  MsgError SaveNew() override;
  bool TryHoldLock() override;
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
  MsgNumber TakeNextReply() override;
  void PutNextReply(MsgNumber number) override;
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

  // The DOS error of the latest failed read, text or last-read transfer.
  MsgError LastError() const { return last_error_; }

 protected:
  std::vector<std::string> BaseFiles() const override;
  std::vector<std::string> OptionalFiles() const override;
  std::string Damage() const override;

 private:
  std::string FileName(std::string_view extension) const;
  void SetAttribute(std::uint32_t bit, bool on);
  MsgNumber BaseMsgNum() const;
  bool ReadBaseHeader();
  int WriteBaseHeader();
  // LockBase with tries of the byte-range lock.
  bool Lock(int tries);
  std::int64_t IndexRecords() const;
  // The base header image leaves room for the message after index_records.
  bool NumbersFit(std::int64_t index_records) const;
  bool IndexRecord(MsgNumber number, std::uint32_t* to_crc, std::uint32_t* header_offset);
  // Finds the current message's header and takes the base lock; on failure
  // sets the last error and holds no lock.
  bool LockAtCurrentHeader(std::uint32_t* header_offset);
  bool ExistingMessage(MsgNumber number);
  MsgError WriteMessage(formats::JamMessageHeader& header);
  void AppendKludgeText(std::string_view prefix, std::string_view value);

  platform::File jhr_;
  platform::File jdt_;
  platform::File jdx_;
  std::string base_path_;
  formats::JamBaseHeader base_header_;
  // The message under construction (with the subfields of its kludges
  // only: SaveNew adds the others to a copy) or the message read.
  formats::JamMessageHeader header_;
  std::vector<std::uint8_t> index_window_;
  std::vector<std::uint8_t> text_window_;
  std::string text_;         // the text under construction
  std::string kludge_text_;  // control lines of the message read
  NetAddress dest_;
  NetAddress orig_;
  std::string from_;
  std::string to_;
  std::string subject_;
  std::string date_text_;
  std::string time_text_;
  MsgNumber current_ = 0;
  std::string search_names_[2];
  std::uint32_t search_crcs_[2] = {};
  std::int32_t text_pos_ = 0;
  std::int32_t text_start_ = 0;  // the text's offset in ".JDT" while reading
  std::int32_t text_end_ = 0;
  std::int64_t text_window_start_ = 0;
  std::size_t text_window_count_ = 0;
  int area_kind_ = kLocalArea;
  long lock_count_ = 0;
  bool held_across_saves_ = false;    // the outermost lock is TryHoldLock's
  MsgNumber index_window_start_ = 0;  // index position of the window's first record
  std::size_t index_window_count_ = 0;
  MsgError last_error_ = 0;
};

}  // namespace vs::poster
