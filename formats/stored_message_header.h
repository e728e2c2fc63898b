#pragma once
// The 190-byte header of a FidoNet stored message (FTS-0001, "*.MSG"),
// little-endian, text fields NUL-terminated:
//   0 fromUserName (36) | 36 toUserName (36) | 72 subject (72)
//   144 DateTime (20) | 164 timesRead | 166 destNode | 168 origNode | 170 cost
//   172 origNet | 174 destNet | 176-183 see below | 184 replyTo
//   186 Attribute | 188 nextReply
// Bytes 176-183 are read two ways by FidoNet software: destZone, origZone,
// destPoint, origPoint (netmail writers) or the DOS time and date words of
// the moment written and the moment arrived (message areas).
#include <cstddef>
#include <cstdint>
#include <string>

namespace vs::formats {

namespace stored_message {
inline constexpr std::size_t kHeaderSize = 190;

enum Attribute : std::uint16_t {
  kPrivate = 0x0001,
  kCrash = 0x0002,
  kReceived = 0x0004,
  kSent = 0x0008,
  kFileAttach = 0x0010,
  kKillSent = 0x0080,
  kLocal = 0x0100,
  kHold = 0x0200,
  kFileRequest = 0x0800,
  kReceiptRequest = 0x1000,
  kReturnReceipt = 0x2000,
  kAuditRequest = 0x4000,
};
}  // namespace stored_message

struct StoredMessageHeader {
  std::string from;       // at most 35 characters are kept
  std::string to;         // at most 35
  std::string subject;    // at most 71
  std::string date_time;  // at most 19
  std::uint16_t times_read = 0;
  std::uint16_t dest_node = 0;
  std::uint16_t orig_node = 0;
  std::uint16_t cost = 0;
  std::uint16_t orig_net = 0;
  std::uint16_t dest_net = 0;
  // Offsets 176, 178, 180 and 182.
  std::uint16_t dest_zone = 0;
  std::uint16_t orig_zone = 0;
  std::uint16_t dest_point = 0;
  std::uint16_t orig_point = 0;
  std::uint16_t reply_to = 0;
  std::uint16_t attribute = 0;
  std::uint16_t next_reply = 0;

  // The same bytes 176-183 as DOS packed stamps, time word first.
  void SetStamps(std::uint32_t written, std::uint32_t arrived);
  std::uint32_t StampWritten() const;

  // out holds stored_message::kHeaderSize bytes.
  void Encode(std::uint8_t* out) const;
  static StoredMessageHeader Decode(const std::uint8_t* in);
};

}  // namespace vs::formats
