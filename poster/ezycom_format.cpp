/*
 * Packs and unpacks the 186-byte Ezycom header record at fixed byte offsets, packs the 8-byte
 * MsgFast record, and builds an area's directory and file names. EncodeEzycomHeader and
 * DecodeEzycomHeader mirror each other field for field, so an offset changed in one must be
 * changed in the other. Each network address takes four 16-bit values in 8 bytes.
 */
#include "poster/ezycom_format.h"

namespace vs::poster {

using platform::GetI32;
using platform::GetPascal;
using platform::GetU16;
using platform::GetU32;
using platform::PutI32;
using platform::PutPascal;
using platform::PutU16;
using platform::PutU32;

namespace {

void PutAddress(Byte* out, const EzycomAddress& a) {
  PutU16(out + 0, a.zone);
  PutU16(out + 2, a.net);
  PutU16(out + 4, a.node);
  PutU16(out + 6, a.point);
}

EzycomAddress GetAddress(const Byte* in) {
  return EzycomAddress{GetU16(in + 0), GetU16(in + 2), GetU16(in + 4), GetU16(in + 6)};
}

// Zero-pads to at least three digits and keeps only the first three, so 7 gives "007", 42 gives
// "042" and 1234 gives "123".
std::string AreaDigits(int area) {
  std::string digits = std::to_string(area);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return digits.substr(0, 3);
}

}  // namespace

void EncodeEzycomHeader(const EzycomHeader& h, Byte* out) {
  PutU16(out + 0, h.reply_to);
  PutU16(out + 2, h.see_also);
  PutI32(out + 4, h.text_start);
  PutU32(out + 8, h.text_len);
  PutAddress(out + 12, h.dest);
  PutAddress(out + 20, h.orig);
  PutU16(out + 28, h.cost);
  out[30] = h.msg_attr;
  out[31] = h.net_attr;
  out[32] = h.ext_attr;
  // Fields are packed with no alignment gaps, so the 32-bit dates sit at odd offsets. Each name
  // takes one length byte plus its characters: 41 + 1 + 35 = 77, 77 + 36 = 113, and 113 + 1 + 72 =
  // 186, the whole record.
  PutU32(out + 33, h.post_date);
  PutU32(out + 37, h.recv_date);
  PutPascal(out + 41, 35, h.who_to);
  PutPascal(out + 77, 35, h.who_from);
  PutPascal(out + 113, 72, h.subject);
}

EzycomHeader DecodeEzycomHeader(const Byte* in) {
  EzycomHeader h;
  h.reply_to = GetU16(in + 0);
  h.see_also = GetU16(in + 2);
  h.text_start = GetI32(in + 4);
  h.text_len = GetU32(in + 8);
  h.dest = GetAddress(in + 12);
  h.orig = GetAddress(in + 20);
  h.cost = GetU16(in + 28);
  h.msg_attr = in[30];
  h.net_attr = in[31];
  h.ext_attr = in[32];
  h.post_date = GetU32(in + 33);
  h.recv_date = GetU32(in + 37);
  h.who_to = GetPascal(in + 41, 35);
  h.who_from = GetPascal(in + 77, 35);
  h.subject = GetPascal(in + 113, 72);
  return h;
}

void EncodeEzycomFast(const EzycomFast& f, Byte* out) {
  PutU32(out + 0, f.to_crc);
  PutU16(out + 4, f.area);
  PutU16(out + 6, f.msg_num);
}

// Groups areas by hundreds: area 100 gives (99 / 100) + 1 = "AREA1", 101 gives "AREA2" and 999
// gives "AREA10".
std::string EzycomAreaDirName(int area) { return "AREA" + std::to_string((area - 1) / 100 + 1); }

std::string EzycomHeaderFileName(int area) { return "MsgH" + AreaDigits(area) + ".BBS"; }

std::string EzycomTextFileName(int area) { return "MsgT" + AreaDigits(area) + ".BBS"; }

}  // namespace vs::poster
