/*
 * Converts the Squish records between their structs and the fixed byte layouts at the offsets
 * listed in squish_format.h, using the platform Put/Get helpers. Each Encode/Decode pair uses the
 * same offsets, so a field moved in one must be moved in the other. The file also holds the
 * date-word swap and the recipient name hash kept in the index.
 */
#include "poster/squish_format.h"

#include <cstring>

namespace vs::poster {

using platform::GetText;
using platform::GetU16;
using platform::GetU32;
using platform::PutText;
using platform::PutU16;
using platform::PutU32;

// Bytes 2–3 and 132–255 are not written, so the caller must pass a buffer that already holds the
// previous header if those bytes are to survive.
void EncodeSquishBaseHeader(const SquishBaseHeader& h, Byte* out) {
  PutU16(out + 0, h.length);
  PutU32(out + 4, h.message_count);
  PutU32(out + 8, h.high_message);
  PutU32(out + 12, h.skip_count);
  PutU32(out + 16, h.high_water);
  PutU32(out + 20, h.next_id);
  PutText(out + 24, 80, h.base_name);
  PutU32(out + 104, h.first_frame);
  PutU32(out + 108, h.last_frame);
  PutU32(out + 112, h.first_free);
  PutU32(out + 116, h.last_free);
  PutU32(out + 120, h.end_of_file);
  PutU32(out + 124, h.message_limit);
  PutU16(out + 128, h.keep_days);
  PutU16(out + 130, h.frame_header_length);
}

SquishBaseHeader DecodeSquishBaseHeader(const Byte* in) {
  SquishBaseHeader h;
  h.length = GetU16(in + 0);
  h.message_count = GetU32(in + 4);
  h.high_message = GetU32(in + 8);
  h.skip_count = GetU32(in + 12);
  h.high_water = GetU32(in + 16);
  h.next_id = GetU32(in + 20);
  h.base_name = GetText(in + 24, 80);
  h.first_frame = GetU32(in + 104);
  h.last_frame = GetU32(in + 108);
  h.first_free = GetU32(in + 112);
  h.last_free = GetU32(in + 116);
  h.end_of_file = GetU32(in + 120);
  h.message_limit = GetU32(in + 124);
  h.keep_days = GetU16(in + 128);
  h.frame_header_length = GetU16(in + 130);
  return h;
}

void EncodeSquishFrameHeader(const SquishFrameHeader& f, Byte* out) {
  PutU32(out + 0, f.signature);
  PutU32(out + 4, f.next);
  PutU32(out + 8, f.previous);
  PutU32(out + 12, f.frame_length);
  PutU32(out + 16, f.message_length);
  PutU32(out + 20, f.control_length);
  PutU16(out + 24, f.frame_type);
  // Bytes 26–27 are always written as zero; DecodeSquishFrameHeader does not read them.
  PutU16(out + 26, 0);
}

SquishFrameHeader DecodeSquishFrameHeader(const Byte* in) {
  SquishFrameHeader f;
  f.signature = GetU32(in + 0);
  f.next = GetU32(in + 4);
  f.previous = GetU32(in + 8);
  f.frame_length = GetU32(in + 12);
  f.message_length = GetU32(in + 16);
  f.control_length = GetU32(in + 20);
  f.frame_type = GetU16(in + 24);
  return f;
}

namespace {

void PutAddress(Byte* out, const SquishAddress& a) {
  PutU16(out + 0, a.zone);
  PutU16(out + 2, a.net);
  PutU16(out + 4, a.node);
  PutU16(out + 6, a.point);
}

SquishAddress GetAddress(const Byte* in) {
  return SquishAddress{GetU16(in + 0), GetU16(in + 2), GetU16(in + 4), GetU16(in + 6)};
}

}  // namespace

void EncodeSquishMsgHeader(const SquishMsgHeader& h, Byte* out) {
  // Zeroing the whole 238 bytes first leaves every unused tail of the text fields, and any byte no
  // field covers, as zero.
  std::memset(out, 0, kSquishMsgHeaderSize);
  PutU32(out + 0, h.attributes);
  // Names are cut to 34 characters in their 36-byte fields and the subject to 71 in 72, which
  // leaves spare zero bytes after the text.
  PutText(out + 4, 36, h.from.substr(0, 34));
  PutText(out + 40, 36, h.to.substr(0, 34));
  PutText(out + 76, 72, h.subject.substr(0, 71));
  PutAddress(out + 148, h.orig);
  PutAddress(out + 156, h.dest);
  PutU32(out + 164, h.date_written);
  PutU32(out + 168, h.date_arrived);
  PutU16(out + 172, h.utc_offset);
  PutU32(out + 174, h.reply_to);
  // Nine reply identifiers of 4 bytes each fill offsets 178 to 213, ending just before the
  // identifier at 214.
  for (int i = 0; i < 9; ++i) PutU32(out + 178 + std::ptrdiff_t{4} * i, h.replies[i]);
  PutU32(out + 214, h.identifier);
  PutText(out + 218, 20, h.fts_date);
}

SquishMsgHeader DecodeSquishMsgHeader(const Byte* in) {
  SquishMsgHeader h;
  h.attributes = GetU32(in + 0);
  h.from = GetText(in + 4, 36);
  h.to = GetText(in + 40, 36);
  h.subject = GetText(in + 76, 72);
  h.orig = GetAddress(in + 148);
  h.dest = GetAddress(in + 156);
  h.date_written = GetU32(in + 164);
  h.date_arrived = GetU32(in + 168);
  h.utc_offset = GetU16(in + 172);
  h.reply_to = GetU32(in + 174);
  for (int i = 0; i < 9; ++i) h.replies[i] = GetU32(in + 178 + std::ptrdiff_t{4} * i);
  h.identifier = GetU32(in + 214);
  h.fts_date = GetText(in + 218, 20);
  return h;
}

// Swaps the two 16-bit halves; for example, 0x12345678 becomes 0x56781234. Applying it twice gives
// the input back.
std::uint32_t SquishStamp(std::uint32_t dos_date_time) { return (dos_date_time >> 16) | (dos_date_time << 16); }

void EncodeSquishIndex(const SquishIndexEntry& e, Byte* out) {
  PutU32(out + 0, e.frame);
  PutU32(out + 4, e.id);
  PutU32(out + 8, e.hash);
}

SquishIndexEntry DecodeSquishIndex(const Byte* in) {
  return SquishIndexEntry{GetU32(in + 0), GetU32(in + 4), GetU32(in + 8)};
}

// Only ASCII A–Z are lower-cased, and every other byte is used as it is. For example, "Ab": 'A'
// becomes 97, so h = 97; then h = 97·16 + 98 = 1650; the final mask keeps the low 31 bits, giving
// 1650.
std::uint32_t SquishNameHash(std::string_view name) {
  std::uint32_t h = 0;
  for (char ch : name) {
    auto c = static_cast<Byte>(ch);
    if (c >= 'A' && c <= 'Z') c = static_cast<Byte>(c + 32);
    h = (h << 4) + c;
    std::uint32_t g = h & 0xF0000000u;
    if (g != 0) h = h | (g >> 24) | g;
  }
  return h & 0x7FFFFFFFu;
}

}  // namespace vs::poster
