#pragma once
// Squish message base records: the ".SQD" base header, frame header and
// message header, the ".SQI" index record, and the recipient name hash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace vs::poster {

using platform::Byte;

constexpr std::size_t kSquishBaseHeaderSize = 256;
constexpr std::size_t kSquishMaxBaseHeaderSize = 357;  // this length or more is refused
constexpr std::size_t kSquishFrameHeaderSize = 28;
constexpr std::size_t kSquishMsgHeaderSize = 238;
constexpr std::size_t kSquishIndexSize = 12;
constexpr std::uint32_t kSquishFrameSignature = 0xAFAE4453;
constexpr std::uint16_t kSquishFrameMessage = 0;
constexpr std::uint16_t kSquishFrameFree = 1;
constexpr int kSquishMaxIndex = 5200;

// Attribute bits.
constexpr std::uint32_t kSquishPrivate = 0x00000001;
constexpr std::uint32_t kSquishCrash = 0x00000002;
constexpr std::uint32_t kSquishReceived = 0x00000004;
constexpr std::uint32_t kSquishSent = 0x00000008;
constexpr std::uint32_t kSquishFileAttach = 0x00000010;
constexpr std::uint32_t kSquishKillSent = 0x00000080;
constexpr std::uint32_t kSquishLocal = 0x00000100;
constexpr std::uint32_t kSquishFileRequest = 0x00000800;
constexpr std::uint32_t kSquishReceiptRequest = 0x00001000;
constexpr std::uint32_t kSquishReturnReceipt = 0x00002000;
constexpr std::uint32_t kSquishAuditRequest = 0x00004000;
constexpr std::uint32_t kSquishScanned = 0x00010000;

// Base header at offset 0 of ".SQD".
struct SquishBaseHeader {
  std::uint16_t length = kSquishBaseHeaderSize;                // 0
  std::uint32_t message_count = 0;                             // 4
  std::uint32_t high_message = 0;                              // 8
  std::uint32_t skip_count = 0;                                // 12
  std::uint32_t high_water = 0;                                // 16
  std::uint32_t next_id = 1;                                   // 20
  std::string base_name;                                       // 24, 80 bytes NUL-terminated
  std::uint32_t first_frame = 0;                               // 104
  std::uint32_t last_frame = 0;                                // 108
  std::uint32_t first_free = 0;                                // 112
  std::uint32_t last_free = 0;                                 // 116
  std::uint32_t end_of_file = kSquishBaseHeaderSize;           // 120
  std::uint32_t message_limit = 0;                             // 124
  std::uint16_t keep_days = 0;                                 // 128
  std::uint16_t frame_header_length = kSquishFrameHeaderSize;  // 130
};
// Writes the fields into a 256-byte header; reserved bytes are left as they are.
void EncodeSquishBaseHeader(const SquishBaseHeader& header, Byte* out);
SquishBaseHeader DecodeSquishBaseHeader(const Byte* in);

struct SquishFrameHeader {
  std::uint32_t signature = kSquishFrameSignature;  // 0
  std::uint32_t next = 0;                           // 4
  std::uint32_t previous = 0;                       // 8
  std::uint32_t frame_length = 0;                   // 12
  std::uint32_t message_length = 0;                 // 16
  std::uint32_t control_length = 0;                 // 20
  std::uint16_t frame_type = kSquishFrameMessage;   // 24
};
void EncodeSquishFrameHeader(const SquishFrameHeader& frame, Byte* out);
SquishFrameHeader DecodeSquishFrameHeader(const Byte* in);

struct SquishAddress {
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
};

struct SquishMsgHeader {
  std::uint32_t attributes = 0;    // 0
  std::string from;                // 4, 36 bytes
  std::string to;                  // 40, 36 bytes
  std::string subject;             // 76, 72 bytes
  SquishAddress orig;              // 148
  SquishAddress dest;              // 156
  std::uint32_t date_written = 0;  // 164, DOS date in the low word, time in the high
  std::uint32_t date_arrived = 0;  // 168
  std::uint16_t utc_offset = 0;    // 172
  std::uint32_t reply_to = 0;      // 174
  std::uint32_t replies[9] = {};   // 178
  std::uint32_t identifier = 0;    // 214
  std::string fts_date;            // 218, 20 bytes
};
void EncodeSquishMsgHeader(const SquishMsgHeader& header, Byte* out);
SquishMsgHeader DecodeSquishMsgHeader(const Byte* in);

// Squish stores the date word first: a packed DOS date-time (date in the high
// word) becomes date | time << 16.
std::uint32_t SquishStamp(std::uint32_t dos_date_time);

struct SquishIndexEntry {
  std::uint32_t frame = 0;
  std::uint32_t id = 0;
  std::uint32_t hash = 0;
};
void EncodeSquishIndex(const SquishIndexEntry& entry, Byte* out);
SquishIndexEntry DecodeSquishIndex(const Byte* in);

// The recipient hash of the index (A-Z lower-cased, 31 bits).
std::uint32_t SquishNameHash(std::string_view name);

}  // namespace vs::poster
