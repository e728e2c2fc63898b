/*
 * Converts Hudson message base records between structs and their fixed byte layouts, and buffers
 * one message's text as 256-byte MSGTXT blocks. Each Encode/Decode pair reads or writes every
 * field at a fixed offset through the platform byte helpers. HudsonTextBlocks has a writing mode
 * (Clear, then Add for each character, then Finish) and a reading mode (the caller fills Data,
 * then StartRead, then Next or Ended). Both modes share block_ and position_, so each mode must
 * start with Clear or StartRead.
 */
#include "poster/hudson_format.h"

namespace vs::poster {

using platform::GetPascal;
using platform::GetU16;
using platform::PutPascal;
using platform::PutU16;

void EncodeHudsonInfo(const HudsonInfo& info, Byte* out) {
  PutU16(out + 0, info.low_msg);
  PutU16(out + 2, info.high_msg);
  PutU16(out + 4, info.total_msgs);
  // Board i's counter sits at 6 + 2 * i, so the 200 boards end at byte 406, which is
  // kHudsonInfoSize.
  for (int i = 0; i < kHudsonBoards; ++i) PutU16(out + 6 + std::ptrdiff_t{2} * i, info.total_active[i]);
}

HudsonInfo DecodeHudsonInfo(const Byte* in) {
  HudsonInfo info;
  info.low_msg = GetU16(in + 0);
  info.high_msg = GetU16(in + 2);
  info.total_msgs = GetU16(in + 4);
  for (int i = 0; i < kHudsonBoards; ++i) info.total_active[i] = GetU16(in + 6 + std::ptrdiff_t{2} * i);
  return info;
}

void EncodeHudsonHeader(const HudsonHeader& h, Byte* out) {
  PutU16(out + 0, h.msg_num);
  PutU16(out + 2, h.prev_reply);
  PutU16(out + 4, h.next_reply);
  PutU16(out + 6, h.times_read);
  PutU16(out + 8, h.start_block);
  PutU16(out + 10, h.num_blocks);
  PutU16(out + 12, h.dest_net);
  PutU16(out + 14, h.dest_node);
  PutU16(out + 16, h.orig_net);
  PutU16(out + 18, h.orig_node);
  out[20] = h.dest_zone;
  out[21] = h.orig_zone;
  PutU16(out + 22, h.cost);
  out[24] = h.msg_attr;
  out[25] = h.net_attr;
  out[26] = h.board;
  // Each field takes its length plus one byte: 27 + 6 = 33, 33 + 9 = 42, 42 + 36 = 78, 78 + 36 =
  // 114, and 114 + 73 = 187, the header size.
  PutPascal(out + 27, 5, h.post_time);
  PutPascal(out + 33, 8, h.post_date);
  PutPascal(out + 42, 35, h.who_to);
  PutPascal(out + 78, 35, h.who_from);
  PutPascal(out + 114, 72, h.subject);
}

HudsonHeader DecodeHudsonHeader(const Byte* in) {
  HudsonHeader h;
  h.msg_num = GetU16(in + 0);
  h.prev_reply = GetU16(in + 2);
  h.next_reply = GetU16(in + 4);
  h.times_read = GetU16(in + 6);
  h.start_block = GetU16(in + 8);
  h.num_blocks = GetU16(in + 10);
  h.dest_net = GetU16(in + 12);
  h.dest_node = GetU16(in + 14);
  h.orig_net = GetU16(in + 16);
  h.orig_node = GetU16(in + 18);
  h.dest_zone = in[20];
  h.orig_zone = in[21];
  h.cost = GetU16(in + 22);
  h.msg_attr = in[24];
  h.net_attr = in[25];
  h.board = in[26];
  h.post_time = GetPascal(in + 27, 5);
  h.post_date = GetPascal(in + 33, 8);
  h.who_to = GetPascal(in + 42, 35);
  h.who_from = GetPascal(in + 78, 35);
  h.subject = GetPascal(in + 114, 72);
  return h;
}

void EncodeHudsonIdx(const HudsonIdx& idx, Byte* out) {
  PutU16(out, idx.msg_num);
  out[2] = idx.board;
}

HudsonIdx DecodeHudsonIdx(const Byte* in) { return HudsonIdx{GetU16(in), in[2]}; }

void EncodeHudsonToIdx(const std::string& name, Byte* out) { PutPascal(out, 35, name); }

std::string DecodeHudsonToIdx(const Byte* in) { return GetPascal(in, 35); }

void HudsonTextBlocks::Clear() {
  block_ = 0;
  position_ = 0;
  read_blocks_ = 0;
  data_[0] = 0;
}

bool HudsonTextBlocks::Add(Byte c) {
  // A full block is closed lazily, on the next character, so text that fills a block exactly does
  // not open an empty one. On the 64th block the character is refused, which caps the text at 64 *
  // 255 = 16320 characters.
  if (position_ == static_cast<int>(kHudsonBlockChars)) {
    if (block_ + 1 >= kHudsonBufferBlocks) return false;
    data_[block_ * kHudsonBlockSize] = static_cast<Byte>(kHudsonBlockChars);
    ++block_;
    position_ = 0;
  }
  data_[block_ * kHudsonBlockSize + 1 + position_] = c;
  ++position_;
  return true;
}

void HudsonTextBlocks::Finish() {
  Byte* block = data_.data() + block_ * kHudsonBlockSize;
  block[0] = static_cast<Byte>(position_);
  // The buffer is reused between messages, so the tail of the last block is zeroed to keep an
  // earlier text's bytes out of the write.
  for (std::size_t i = 1 + position_; i < kHudsonBlockSize; ++i) block[i] = 0;
}

void HudsonTextBlocks::StartRead(int blocks) {
  // Counts above the buffer are cut to 64. A zero or negative count leaves Ended true at once.
  read_blocks_ = blocks < kHudsonBufferBlocks ? blocks : kHudsonBufferBlocks;
  block_ = 0;
  position_ = 0;
}

bool HudsonTextBlocks::Ended() const {
  // Skips over blocks whose characters are used up, then asks whether any is left.
  int block = block_;
  int position = position_;
  // Each block's first byte is its character count, so a block with length 0 is passed over just
  // like a used-up one.
  while (block < read_blocks_ && position >= data_[block * kHudsonBlockSize]) {
    ++block;
    position = 0;
  }
  return block >= read_blocks_;
}

Byte HudsonTextBlocks::Next() {
  while (block_ < read_blocks_ && position_ >= data_[block_ * kHudsonBlockSize]) {
    ++block_;
    position_ = 0;
  }
  if (block_ >= read_blocks_) return 0;
  return data_[block_ * kHudsonBlockSize + 1 + position_++];
}

void HudsonTextBlocks::SetPos(int block, int position) {
  // Only negative values are clamped. A position past a block's length makes the next Next skip to
  // the following block.
  block_ = block < 0 ? 0 : block;
  position_ = position < 0 ? 0 : position;
}

}  // namespace vs::poster
