/*
 * Converts a StoredMessageHeader to and from its fixed 190-byte record, one field at a time at
 * fixed offsets. Text goes through PutText and GetText with the field's width, and numbers go
 * through PutU16 and GetU16. SetStamps and StampWritten treat the four zone and point fields as
 * two 32-bit stamps, so setting stamps overwrites those addresses.
 */
#include "formats/stored_message_header.h"

#include "platform/bytes.h"

namespace vs::formats {

using platform::GetText;
using platform::GetU16;
using platform::PutText;
using platform::PutU16;

// Each stamp is split with its low half first. For example, written 0x12345678 gives dest_zone
// 0x5678 and orig_zone 0x1234.
void StoredMessageHeader::SetStamps(std::uint32_t written, std::uint32_t arrived) {
  dest_zone = static_cast<std::uint16_t>(written);
  orig_zone = static_cast<std::uint16_t>(written >> 16);
  dest_point = static_cast<std::uint16_t>(arrived);
  orig_point = static_cast<std::uint16_t>(arrived >> 16);
}

std::uint32_t StoredMessageHeader::StampWritten() const {
  // Joins the two halves again, so the example above gives back 0x12345678.
  return static_cast<std::uint32_t>(dest_zone) | (static_cast<std::uint32_t>(orig_zone) << 16);
}

void StoredMessageHeader::Encode(std::uint8_t* out) const {
  // Decode uses the same offsets and widths, so a header survives a round trip as long as its
  // texts fit their widths.
  PutText(out + 0, 36, from);
  PutText(out + 36, 36, to);
  PutText(out + 72, 72, subject);
  PutText(out + 144, 20, date_time);
  PutU16(out + 164, times_read);
  PutU16(out + 166, dest_node);
  PutU16(out + 168, orig_node);
  PutU16(out + 170, cost);
  PutU16(out + 172, orig_net);
  PutU16(out + 174, dest_net);
  PutU16(out + 176, dest_zone);
  PutU16(out + 178, orig_zone);
  PutU16(out + 180, dest_point);
  PutU16(out + 182, orig_point);
  PutU16(out + 184, reply_to);
  PutU16(out + 186, attribute);
  PutU16(out + 188, next_reply);
}

StoredMessageHeader StoredMessageHeader::Decode(const std::uint8_t* in) {
  StoredMessageHeader header;
  header.from = GetText(in + 0, 36);
  header.to = GetText(in + 36, 36);
  header.subject = GetText(in + 72, 72);
  header.date_time = GetText(in + 144, 20);
  header.times_read = GetU16(in + 164);
  header.dest_node = GetU16(in + 166);
  header.orig_node = GetU16(in + 168);
  header.cost = GetU16(in + 170);
  header.orig_net = GetU16(in + 172);
  header.dest_net = GetU16(in + 174);
  header.dest_zone = GetU16(in + 176);
  header.orig_zone = GetU16(in + 178);
  header.dest_point = GetU16(in + 180);
  header.orig_point = GetU16(in + 182);
  header.reply_to = GetU16(in + 184);
  header.attribute = GetU16(in + 186);
  header.next_reply = GetU16(in + 188);
  return header;
}

}  // namespace vs::formats
