#pragma once
// The JAM message base's headers: the base header at offset 0 of ".JHR" and
// the message headers appended after it. Little-endian throughout.
//
// Base header (1024 bytes):
//   0 signature "JAM\0" | 4 DateCreated | 8 ModCounter | 12 ActiveMsgs
//   16 PasswordCRC | 20 BaseMsgNum | 24 reserved (1000)
// Message header (76 bytes, then SubfieldLen bytes of subfields):
//   0 signature | 4 Revision (2) | 6 reserved (2) | 8 SubfieldLen | 12 TimesRead
//   16 MSGIDcrc | 20 REPLYcrc | 24 ReplyTo | 28 Reply1st | 32 ReplyNext
//   36 DateWritten | 40 DateReceived | 44 DateProcessed | 48 MessageNumber
//   52 Attribute | 56 Attribute2 | 60 Offset | 64 TxtLen | 68 PasswordCRC
//   72 Cost
// Subfield: 0 LoID (2) | 2 HiID (2) | 4 DatLen (4) | 8 data.
// Index record (8 bytes): 0 ToCRC | 4 HdrOffset.
// Last-read record (16 bytes): user CRC, user key, last read, highest read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vs::formats {

namespace jam {
inline constexpr std::size_t kBaseHeaderSize = 1024;
inline constexpr std::size_t kFixedHeaderSize = 76;
// Subfields beyond this many bytes are dropped, as JAM readers expect.
inline constexpr std::size_t kSubfieldRoom = 4000;
inline constexpr std::size_t kIndexRecordSize = 8;
inline constexpr std::size_t kLastReadRecordSize = 16;
inline constexpr std::uint32_t kNoCrc = 0xFFFFFFFF;

enum Subfield : std::uint16_t {
  kOAddress = 0,
  kDAddress = 1,
  kSenderName = 2,
  kReceiverName = 3,
  kMsgId = 4,
  kReplyId = 5,
  kSubject = 6,
  kPid = 7,
  kTrace = 8,
  kEnclosedFile = 9,
  kFileRequestSubject = 11,
  kFtsKludge = 2000,
  kSeenBy2D = 2001,
  kPath2D = 2002,
  kFlags = 2003,
};

enum Attribute : std::uint32_t {
  kLocal = 0x00000001,
  kPrivate = 0x00000004,
  kReceived = 0x00000008,
  kSent = 0x00000010,
  kKillSent = 0x00000020,
  kCrash = 0x00000100,
  kFileRequest = 0x00001000,
  kFileAttach = 0x00002000,
  kReceiptRequest = 0x00010000,
  kAuditRequest = 0x00020000,
  kTypeLocal = 0x00800000,
  kTypeEcho = 0x01000000,
  kTypeNet = 0x02000000,
  kDeleted = 0x80000000,
};
}  // namespace jam

struct JamBaseHeader {
  std::uint32_t date_created = 0;
  std::uint32_t mod_counter = 0;
  std::uint32_t active_msgs = 0;
  std::uint32_t password_crc = jam::kNoCrc;
  std::uint32_t base_msg_num = 1;
  std::array<std::uint8_t, 1000> reserved{};  // kept as found

  // out holds jam::kBaseHeaderSize bytes.
  void Encode(std::uint8_t* out) const;
  // False when the bytes do not begin with the signature.
  static bool Decode(const std::uint8_t* in, JamBaseHeader& out);
};

struct JamSubfield {
  std::uint16_t id = 0;
  std::string data;
};

struct JamMessageHeader {
  std::uint16_t revision = 1;
  std::uint32_t subfield_length = 0;  // bytes of the subfields on disk
  std::uint32_t times_read = 0;
  std::uint32_t msgid_crc = jam::kNoCrc;
  std::uint32_t reply_crc = jam::kNoCrc;
  std::int32_t reply_to = 0;
  std::int32_t reply_first = 0;
  std::int32_t reply_next = 0;
  std::uint32_t date_written = 0;
  std::uint32_t date_received = 0;
  std::uint32_t date_processed = 0;
  std::int32_t message_number = 0;
  std::uint32_t attribute = 0;
  std::uint32_t attribute2 = 0;
  std::uint32_t text_offset = 0;
  std::uint32_t text_length = 0;
  std::uint32_t password_crc = jam::kNoCrc;
  std::uint32_t cost = 0;
  std::vector<JamSubfield> subfields;

  // Appends a subfield and counts it in subfield_length; one that would
  // bring the subfields to kSubfieldRoom or beyond is dropped (false).
  bool AddSubfield(std::uint16_t id, std::string_view data);

  // The fixed header followed by the subfields.
  std::vector<std::uint8_t> Encode() const;
  // The fixed header and the whole subfields among the size bytes, never
  // beyond SubfieldLen or kSubfieldRoom. False when the bytes are shorter
  // than the fixed header or lack the signature.
  static bool Decode(const std::uint8_t* in, std::size_t size, JamMessageHeader& out);
};

}  // namespace vs::formats
