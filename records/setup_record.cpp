/*
 * Converts between SetupRecord and its 1018-byte little-endian image. ForEachText names each text
 * field's offset and width once, and Encode and Decode both pass it a lambda, so the two
 * directions share one text layout. Numeric fields are placed by explicit offsets in each method,
 * and these must be kept in step by hand. Encode zeroes the whole buffer first, so the reserved
 * ranges and the unused tail of each text field are written as zeros.
 */
#include "records/setup_record.h"

namespace vs::records {

using platform::Byte;
using platform::GetI16;
using platform::GetI32;
using platform::GetText;
using platform::GetU16;
using platform::PutI16;
using platform::PutI32;
using platform::PutText;
using platform::PutU16;

namespace {

// Each day's time is 7 bytes: day d of PagingStart sits at 898 + 7d, so day 6 covers 940..946, and
// day 6 of PagingEnd covers 989..995, just before PageDuration at 996.
constexpr std::size_t kPagingWidth = 7;

// The text fields at their offsets, for both directions.
template <class Record, class Visit>
void ForEachText(Record& r, Visit visit) {
  constexpr std::size_t w = SetupRecord::kPathWidth;
  visit(0, w, r.HudsonPath);
  visit(42, w, r.JamBaseName);
  visit(84, w, r.NetmailDir);
  visit(126, w, r.DoorDir);
  visit(168, w, r.SwapDir);
  visit(210, w, r.LogFileName);
  visit(252, w, r.InboundDir);
  visit(294, w, r.SecureInboundDir);
  visit(336, w, r.ReceivedDir);
  visit(378, w, r.RescanSemaphore);
  visit(420, w, r.FileAreaPath);
  visit(462, w, r.RaSemaphoreDir);
  visit(504, w, r.OutboundDir);
  visit(546, w, r.ReceivedListsDir);
  visit(672, w, r.SystemName);
  visit(714, w, r.SysopName);
  visit(756, 27, r.Phone);
  visit(783, 20, r.SiteAddress);
  visit(809, 7, r.LockedBps);
  for (int d = 0; d < kWeekDays; ++d) {
    visit(898 + d * kPagingWidth, kPagingWidth, r.PagingStart[d]);
    visit(947 + d * kPagingWidth, kPagingWidth, r.PagingEnd[d]);
  }
}

}  // namespace

void SetupRecord::Encode(Byte* out) const {
  // Clears all kSize bytes, including the reserved ranges at 588, 826 and 1004, which nothing
  // below writes.
  for (std::size_t i = 0; i < kSize; ++i) out[i] = 0;
  ForEachText(*this, [out](std::size_t offset, std::size_t width, const std::string& text) {
    PutText(out + offset, width, text);
  });
  PutU16(out + 803, OptionFlags);
  PutU16(out + 805, MessageBaseType);
  PutU16(out + 807, BbsType);
  PutI16(out + 816, MaxFreqsPerDay);
  PutI32(out + 818, CoSysopSecurity);
  PutI16(out + 822, MessageArea);
  PutI16(out + 824, FileArea);
  PutI16(out + 996, PageDuration);
  PutI16(out + 998, MaxDoorTime);
  PutI16(out + 1000, InactivityTimeout);
  PutI16(out + 1002, KeepDays);
  PutI32(out + 1006, CostPer100K);
  PutI16(out + 1010, ChatUserFg);
  PutI16(out + 1012, ChatSysopFg);
  PutI16(out + 1014, ChatUserBg);
  PutI16(out + 1016, ChatSysopBg);
}

SetupRecord SetupRecord::Decode(const Byte* in) {
  SetupRecord r;
  ForEachText(r,
              [in](std::size_t offset, std::size_t width, std::string& text) { text = GetText(in + offset, width); });
  r.OptionFlags = GetU16(in + 803);
  r.MessageBaseType = GetU16(in + 805);
  r.BbsType = GetU16(in + 807);
  r.MaxFreqsPerDay = GetI16(in + 816);
  r.CoSysopSecurity = GetI32(in + 818);
  r.MessageArea = GetI16(in + 822);
  r.FileArea = GetI16(in + 824);
  r.PageDuration = GetI16(in + 996);
  r.MaxDoorTime = GetI16(in + 998);
  r.InactivityTimeout = GetI16(in + 1000);
  r.KeepDays = GetI16(in + 1002);
  r.CostPer100K = GetI32(in + 1006);
  r.ChatUserFg = GetI16(in + 1010);
  r.ChatSysopFg = GetI16(in + 1012);
  r.ChatUserBg = GetI16(in + 1014);
  r.ChatSysopBg = GetI16(in + 1016);
  return r;
}

}  // namespace vs::records
