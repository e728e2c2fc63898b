#pragma once
// Hudson message base records (MSGINFO, MSGHDR, MSGIDX, MSGTOIDX, MSGTXT
// blocks) with their byte offsets. Length-prefixed fields of n characters
// take n + 1 bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace vs::poster {

using platform::Byte;

constexpr int kHudsonBoards = 200;
constexpr std::size_t kHudsonInfoSize = 406;
constexpr std::size_t kHudsonHeaderSize = 187;
constexpr std::size_t kHudsonIdxSize = 3;
constexpr std::size_t kHudsonToIdxSize = 36;
constexpr std::size_t kHudsonBlockSize = 256;
constexpr std::size_t kHudsonBlockChars = 255;
constexpr int kHudsonBufferBlocks = 64;
constexpr long kHudsonMaxBlocks = 65280;  // MSGTXT beyond this is full
constexpr std::uint16_t kHudsonDeletedNumber = 0xFFFF;

// MsgAttr bits.
constexpr Byte kHudsonDeleted = 0x01;
constexpr Byte kHudsonNetExport = 0x02;
constexpr Byte kHudsonNetmail = 0x04;
constexpr Byte kHudsonPrivate = 0x08;
constexpr Byte kHudsonReceived = 0x10;
constexpr Byte kHudsonEchoExport = 0x20;
constexpr Byte kHudsonLocal = 0x40;
// NetAttr bits.
constexpr Byte kHudsonKillSent = 0x01;
constexpr Byte kHudsonSent = 0x02;
constexpr Byte kHudsonFileAttach = 0x04;
constexpr Byte kHudsonCrash = 0x08;
constexpr Byte kHudsonReceiptRequest = 0x10;
constexpr Byte kHudsonAuditRequest = 0x20;
constexpr Byte kHudsonReturnReceipt = 0x40;
constexpr Byte kHudsonFileRequest = 0x80;

// MSGINFO.BBS: 0 LowMsg, 2 HighMsg, 4 TotalMsgs, 6 TotalActive[200].
struct HudsonInfo {
  std::uint16_t low_msg = 1;
  std::uint16_t high_msg = 0;
  std::uint16_t total_msgs = 0;
  std::array<std::uint16_t, kHudsonBoards> total_active{};  // board 1 at [0]
};
void EncodeHudsonInfo(const HudsonInfo& info, Byte* out);
HudsonInfo DecodeHudsonInfo(const Byte* in);

// MSGHDR.BBS, 187 bytes.
struct HudsonHeader {
  std::uint16_t msg_num = 0;      // 0
  std::uint16_t prev_reply = 0;   // 2
  std::uint16_t next_reply = 0;   // 4
  std::uint16_t times_read = 0;   // 6
  std::uint16_t start_block = 0;  // 8
  std::uint16_t num_blocks = 0;   // 10
  std::uint16_t dest_net = 0;     // 12
  std::uint16_t dest_node = 0;    // 14
  std::uint16_t orig_net = 0;     // 16
  std::uint16_t orig_node = 0;    // 18
  Byte dest_zone = 0;             // 20
  Byte orig_zone = 0;             // 21
  std::uint16_t cost = 0;         // 22
  Byte msg_attr = 0;              // 24
  Byte net_attr = 0;              // 25
  Byte board = 0;                 // 26
  std::string post_time;          // 27, 5 chars
  std::string post_date;          // 33, 8 chars
  std::string who_to;             // 42, 35 chars
  std::string who_from;           // 78, 35 chars
  std::string subject;            // 114, 72 chars
};
void EncodeHudsonHeader(const HudsonHeader& header, Byte* out);
HudsonHeader DecodeHudsonHeader(const Byte* in);

// MSGIDX.BBS, 3 bytes: number (0xFFFF deleted), board.
struct HudsonIdx {
  std::uint16_t msg_num = 0;
  Byte board = 0;
};
void EncodeHudsonIdx(const HudsonIdx& idx, Byte* out);
HudsonIdx DecodeHudsonIdx(const Byte* in);

// MSGTOIDX.BBS, 36 bytes: the recipient, length-prefixed.
void EncodeHudsonToIdx(const std::string& name, Byte* out);
std::string DecodeHudsonToIdx(const Byte* in);

// A message text in 256-byte MSGTXT blocks: a length byte and 255 character
// positions; every block but the last is full. Holds at most 64 blocks.
class HudsonTextBlocks {
 public:
  HudsonTextBlocks() : data_(kHudsonBufferBlocks * kHudsonBlockSize, 0) {}

  void Clear();
  // Adds one character; characters past the 64th full block are dropped
  // (false).
  bool Add(Byte c);
  // Stores the current block's length byte; the blocks are then complete.
  void Finish();
  int BlockCount() const { return block_ + 1; }

  // Raw block bytes, for writing and for filling from MSGTXT when reading.
  Byte* Data() { return data_.data(); }
  const Byte* Data() const { return data_.data(); }

  // Reading position: block from 0, character position in it from 0.
  int block() const { return block_; }
  int position() const { return position_; }
  // Starts reading blocks that were loaded, count of them given.
  void StartRead(int blocks);
  bool Ended() const;
  Byte Next();  // 0 when ended
  void SetPos(int block, int position);

 private:
  std::vector<Byte> data_;
  int block_ = 0;
  int position_ = 0;     // characters in the block (writing) or read so far
  int read_blocks_ = 0;  // blocks loaded for reading
};

}  // namespace vs::poster
