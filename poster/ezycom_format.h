#pragma once
// Ezycom message base records: the 186-byte header record, the MsgFast
// record, the shared files' sizes and the area file names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace vs::poster {

using platform::Byte;

constexpr std::size_t kEzycomHeaderSize = 186;
constexpr std::size_t kEzycomFastSize = 8;
constexpr std::size_t kEzycomExportSize = 1024;
constexpr std::size_t kEzycomCountSize = 2048;
constexpr std::size_t kEzycomMaxText = 16001;
constexpr std::size_t kEzycomReadText = 16000;
constexpr int kEzycomMaxArea = 999;  // the file names hold three digits

// MsgAttr bits.
constexpr Byte kEzycomDeleted = 0x01;
constexpr Byte kEzycomNetExport = 0x02;
constexpr Byte kEzycomPrivate = 0x08;
constexpr Byte kEzycomReceived = 0x10;
constexpr Byte kEzycomEchoExport = 0x20;
constexpr Byte kEzycomLocal = 0x40;
// NetAttr bits.
constexpr Byte kEzycomKillSent = 0x01;
constexpr Byte kEzycomSent = 0x02;
constexpr Byte kEzycomFileAttach = 0x04;
constexpr Byte kEzycomCrash = 0x08;
constexpr Byte kEzycomFileRequest = 0x10;
constexpr Byte kEzycomReceiptRequest = 0x20;
constexpr Byte kEzycomReturnReceipt = 0x80;

struct EzycomAddress {
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
};

// Header file record; record i (from 1) is message i.
struct EzycomHeader {
  std::uint16_t reply_to = 0;   // 0
  std::uint16_t see_also = 0;   // 2
  std::int32_t text_start = 0;  // 4
  std::uint32_t text_len = 0;   // 8
  EzycomAddress dest;           // 12
  EzycomAddress orig;           // 20
  std::uint16_t cost = 0;       // 28
  Byte msg_attr = 0;            // 30
  Byte net_attr = 0;            // 31
  Byte ext_attr = 0;            // 32
  std::uint32_t post_date = 0;  // 33, packed DOS date-time (time low)
  std::uint32_t recv_date = 0;  // 37
  std::string who_to;           // 41, 35 chars length-prefixed
  std::string who_from;         // 77, 35 chars
  std::string subject;          // 113, 72 chars
};
void EncodeEzycomHeader(const EzycomHeader& header, Byte* out);
EzycomHeader DecodeEzycomHeader(const Byte* in);

// "MsgFast.Bbs" record: CRC of the upper-cased recipient, area, number.
struct EzycomFast {
  std::uint32_t to_crc = 0;
  std::uint16_t area = 0;
  std::uint16_t msg_num = 0;
};
void EncodeEzycomFast(const EzycomFast& fast, Byte* out);

// The area's sub-directory name, "AREA" + ((area - 1) div 100 + 1).
std::string EzycomAreaDirName(int area);
// "MsgH001.BBS" / "MsgT001.BBS": three digits, a longer number cut to its first three.
std::string EzycomHeaderFileName(int area);
std::string EzycomTextFileName(int area);

}  // namespace vs::poster
