/*
 * Converts JAM base and message headers between their structs and the little-endian byte layout,
 * putting fields at fixed offsets through the platform byte helpers. Encode writes the full 4-byte
 * signature, while Decode checks only its first three letters. A message header carries a variable
 * list of subfields after its 76 fixed bytes. AddSubfield keeps their total length in
 * subfield_length, and Decode rebuilds the list from possibly truncated or inconsistent input.
 */
#include "formats/jam_header.h"

#include <algorithm>

#include "platform/bytes.h"

namespace vs::formats {

using platform::GetI32;
using platform::GetU16;
using platform::GetU32;
using platform::PutI32;
using platform::PutU16;
using platform::PutU32;

namespace {

constexpr std::uint8_t kSignature[4] = {'J', 'A', 'M', 0};

// Readers have always looked at the three letters only.
bool HasSignature(const std::uint8_t* p) { return std::equal(kSignature, kSignature + 3, p); }

}  // namespace

void JamBaseHeader::Encode(std::uint8_t* out) const {
  // reserved is written back as stored, so a decoded header re-encodes its 1000 reserved bytes
  // unchanged.
  std::copy(kSignature, kSignature + 4, out);
  PutU32(out + 4, date_created);
  PutU32(out + 8, mod_counter);
  PutU32(out + 12, active_msgs);
  PutU32(out + 16, password_crc);
  PutU32(out + 20, base_msg_num);
  std::copy(reserved.begin(), reserved.end(), out + 24);
}

bool JamBaseHeader::Decode(const std::uint8_t* in, JamBaseHeader& out) {
  out.date_created = GetU32(in + 4);
  out.mod_counter = GetU32(in + 8);
  out.active_msgs = GetU32(in + 12);
  out.password_crc = GetU32(in + 16);
  out.base_msg_num = GetU32(in + 20);
  std::copy(in + 24, in + jam::kBaseHeaderSize, out.reserved.begin());
  // The fields are filled before the signature is checked, so out holds the decoded bytes even
  // when the result is false.
  return HasSignature(in);
}

bool JamMessageHeader::AddSubfield(std::uint16_t id, std::string_view data) {
  // Each subfield costs 8 head bytes plus its data; with subfield_length at 3980, a 12-byte
  // subfield would reach 4000 and is refused.
  if (subfield_length + 8 + data.size() >= jam::kSubfieldRoom) return false;
  subfields.push_back({id, std::string(data)});
  subfield_length += static_cast<std::uint32_t>(8 + data.size());
  return true;
}

std::vector<std::uint8_t> JamMessageHeader::Encode() const {
  // Zero-filled, so the reserved bytes at offsets 6 and 7 are written as 0.
  std::vector<std::uint8_t> out(jam::kFixedHeaderSize, 0);
  std::uint8_t* p = out.data();
  std::copy(kSignature, kSignature + 4, p);
  PutU16(p + 4, revision);
  // subfield_length is written as stored, not recomputed from the subfields vector.
  PutU32(p + 8, subfield_length);
  PutU32(p + 12, times_read);
  PutU32(p + 16, msgid_crc);
  PutU32(p + 20, reply_crc);
  PutI32(p + 24, reply_to);
  PutI32(p + 28, reply_first);
  PutI32(p + 32, reply_next);
  PutU32(p + 36, date_written);
  PutU32(p + 40, date_received);
  PutU32(p + 44, date_processed);
  PutI32(p + 48, message_number);
  PutU32(p + 52, attribute);
  PutU32(p + 56, attribute2);
  PutU32(p + 60, text_offset);
  PutU32(p + 64, text_length);
  PutU32(p + 68, password_crc);
  PutU32(p + 72, cost);
  for (const JamSubfield& subfield : subfields) {
    std::uint8_t head[8];
    PutU16(head, subfield.id);
    // HiID is always written as 0, so the id is held in LoID only.
    PutU16(head + 2, 0);
    PutU32(head + 4, static_cast<std::uint32_t>(subfield.data.size()));
    out.insert(out.end(), head, head + 8);
    out.insert(out.end(), subfield.data.begin(), subfield.data.end());
  }
  return out;
}

bool JamMessageHeader::Decode(const std::uint8_t* in, std::size_t size, JamMessageHeader& out) {
  // Reset first, so a failed decode leaves a default header rather than fields from earlier
  // content.
  out = JamMessageHeader{};
  if (size < jam::kFixedHeaderSize || !HasSignature(in)) return false;
  out.revision = GetU16(in + 4);
  out.subfield_length = GetU32(in + 8);
  out.times_read = GetU32(in + 12);
  out.msgid_crc = GetU32(in + 16);
  out.reply_crc = GetU32(in + 20);
  out.reply_to = GetI32(in + 24);
  out.reply_first = GetI32(in + 28);
  out.reply_next = GetI32(in + 32);
  out.date_written = GetU32(in + 36);
  out.date_received = GetU32(in + 40);
  out.date_processed = GetU32(in + 44);
  out.message_number = GetI32(in + 48);
  out.attribute = GetU32(in + 52);
  out.attribute2 = GetU32(in + 56);
  out.text_offset = GetU32(in + 60);
  out.text_length = GetU32(in + 64);
  out.password_crc = GetU32(in + 68);
  out.cost = GetU32(in + 72);
  // Never beyond the bytes at hand, whatever SubfieldLen claims.
  const std::size_t end =
      std::min(size, jam::kFixedHeaderSize + std::min<std::size_t>(out.subfield_length, jam::kSubfieldRoom));
  // For size 100 and SubfieldLen 50, end is min(100, 126) = 100, so only the 24 bytes at hand are
  // scanned.
  std::size_t at = jam::kFixedHeaderSize;
  // A leftover of fewer than 8 bytes cannot hold a subfield head and is ignored.
  while (at + 8 <= end) {
    const std::uint16_t id = GetU16(in + at);
    const std::uint32_t length = GetU32(in + at + 4);
    // Comparing against end minus the position avoids overflow from a huge DatLen; the first
    // subfield that would run past end stops the scan.
    if (length > end - at - 8) break;
    out.subfields.push_back({id, std::string(reinterpret_cast<const char*>(in + at + 8), length)});
    at += 8 + length;
  }
  // True even when subfields were cut short; only the size and signature checks give false.
  return true;
}

}  // namespace vs::formats
