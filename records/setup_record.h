#pragma once
// VSDSETUP.CFG: one 1018-byte configuration record, little-endian.
//
//   0 HudsonPath[42]        42 JamBaseName[42]     84 NetmailDir[42]
// 126 DoorDir[42]          168 SwapDir[42]        210 LogFileName[42]
// 252 InboundDir[42]       294 SecureInboundDir[42] 336 ReceivedDir[42]
// 378 RescanSemaphore[42]  420 FileAreaPath[42]   462 RaSemaphoreDir[42]
// 504 OutboundDir[42]      546 ReceivedListsDir[42] 588 reserved[84]
// 672 SystemName[42]       714 SysopName[42]      756 Phone[27]
// 783 SiteAddress[20]      803 OptionFlags u16    805 MessageBaseType u16
// 807 BbsType u16          809 LockedBps[7]       816 MaxFreqsPerDay i16
// 818 CoSysopSecurity i32  822 MessageArea i16    824 FileArea i16
// 826 reserved[72]         898 PagingStart 7x[7]  947 PagingEnd 7x[7]
// 996 PageDuration i16     998 MaxDoorTime i16   1000 InactivityTimeout i16
// 1002 KeepDays i16       1004 reserved[2]       1006 CostPer100K i32
// 1010 ChatUserFg i16     1012 ChatSysopFg i16   1014 ChatUserBg i16
// 1016 ChatSysopBg i16
//
// OutboundDir and ReceivedListsDir live in what older versions left reserved
// (zero there reads as empty): a mailer outbound directory for request files
// (empty = netmail), and where arrived master lists are kept (empty = the
// LISTS directory in the door directory).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace vs::records {

// OptionFlags bits.
inline constexpr std::uint16_t kNoFossil = 0x0001;
inline constexpr std::uint16_t kNoPaging = 0x0002;
inline constexpr std::uint16_t kNoLogoff = 0x0004;
inline constexpr std::uint16_t kNoProtect = 0x0010;

// MessageBaseType values.
inline constexpr std::uint16_t kBaseHudson = 1;
inline constexpr std::uint16_t kBaseJam = 2;
inline constexpr std::uint16_t kBaseSquish = 4;
inline constexpr std::uint16_t kBaseEzycom = 8;

// BbsType bits.
inline constexpr std::uint16_t kBbsRemoteAccess = 0x0001;
inline constexpr std::uint16_t kBbsProBoard = 0x0002;
inline constexpr std::uint16_t kBbsOthers = 0x8000;

inline constexpr int kWeekDays = 7;

struct SetupRecord {
  static constexpr std::size_t kSize = 1018;
  static constexpr std::size_t kPathWidth = 42;

  std::string HudsonPath;
  std::string JamBaseName;
  std::string NetmailDir;
  std::string DoorDir;
  std::string SwapDir;
  std::string LogFileName;
  std::string InboundDir;
  std::string SecureInboundDir;
  std::string ReceivedDir;
  std::string RescanSemaphore;
  std::string FileAreaPath;
  std::string RaSemaphoreDir;
  std::string OutboundDir;
  std::string ReceivedListsDir;
  std::string SystemName;
  std::string SysopName;
  std::string Phone;
  std::string SiteAddress;
  std::uint16_t OptionFlags = 0;
  std::uint16_t MessageBaseType = 0;
  std::uint16_t BbsType = 0;
  std::string LockedBps;
  std::int16_t MaxFreqsPerDay = 0;
  std::int32_t CoSysopSecurity = 0;
  std::int16_t MessageArea = 0;
  std::int16_t FileArea = 0;
  std::array<std::string, kWeekDays> PagingStart;
  std::array<std::string, kWeekDays> PagingEnd;
  std::int16_t PageDuration = 0;
  std::int16_t MaxDoorTime = 0;
  std::int16_t InactivityTimeout = 0;
  std::int16_t KeepDays = 0;
  std::int32_t CostPer100K = 0;
  std::int16_t ChatUserFg = 0;
  std::int16_t ChatSysopFg = 0;
  std::int16_t ChatUserBg = 0;
  std::int16_t ChatSysopBg = 0;

  void Encode(platform::Byte* out) const;  // writes kSize bytes
  static SetupRecord Decode(const platform::Byte* in);

  friend bool operator==(const SetupRecord&, const SetupRecord&) = default;
};

}  // namespace vs::records
