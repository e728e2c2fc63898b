#pragma once
// BBS drop files: DOOR32.SYS, DOOR.SYS (GAP form), DORINFOn.DEF and
// RemoteAccess EXITINFO.BBS (classic and RA 2 layouts), found in one
// directory without regard to case. Each reader takes exactly the public
// layout's fields; a missing or malformed file is an error, never a guess.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/kit.h"

namespace vs::doorkit {

struct DropData {
  int kind = kDropNone;
  std::string file_path;     // host path of the file read
  std::string name;          // the caller's name by the chosen rule, up to 35 characters
  std::string real_name;     // empty when the file holds only an alias
  std::string alias;         // empty when the file holds none
  std::string bbs_name;      // empty when the file holds none
  std::string bbs_software;  // DOOR32.SYS: the BBS's name for itself ("Synchronet BBS for Linux ...")
  int node = 0;
  std::uint16_t security = 0;
  std::array<std::uint8_t, 4> flags{};
  std::uint32_t credit = 0;
  bool has_credit = false;        // EXITINFO.BBS: credit is written back at exit
  std::size_t credit_offset = 0;  // where the credit was read, and is written back
  int credit_width = 0;           // bytes
  int minutes_left = 0;
  long baud = 0;
  Terminal terminal = Terminal::kAscii;
  int comm_type = -1;  // DOOR32.SYS: 0 local/stdio, 1 serial, 2 telnet
  int comm_handle = -1;
};

struct DropResult {
  bool ok = false;
  DropData data;
  std::string error;  // names the file and what is wrong with it
};

struct DropSearch {
  // The drop-file directory, or the drop file itself (DOS or host path
  // text); empty = the current directory.
  std::string location;
  int kind = kDropNone;  // only this kind is looked for; kDropNone = any
  NameChoice name_choice = NameChoice::kAlias;
  int node = 0;  // from the door's option, 0 = unknown: which DORINFOn.DEF counts (below)
};

// The drop file the BBS wrote last: of the drop files present, the newest.
// A BBS that writes only the kind its door entry names leaves the other
// kinds of earlier calls behind; only files within half a second of the
// newest count as written together (the next caller's files come later),
// and of those the first of EXITINFO.BBS, DOOR32.SYS, DOOR.SYS, DORINFOn.DEF
// is taken. Of the DORINFOn.DEF files, a known node of 1-35 reads its own
// only (the others belong to other nodes sharing the directory); without
// one, DORINFO1.DEF comes before the others.
DropResult ReadDropFile(const DropSearch& search);

// The kind a drop file's name stands for (kDropNone when none); both
// EXITINFO.BBS layouts give kDropExitInfo.
int DropKindOfName(std::string_view file_name);

// Whether DOOR32.SYS's BBS software (line 4) is this BBS: its name as the
// first word ("WWIV 5.9.0", "Magicka 0.15", "Synchronet BBS for Linux").
bool SoftwareIs(std::string_view bbs_software, std::string_view bbs);

// Sets data.name from real_name and alias by the choice; a file holding
// only one of them gives that one.
void ChooseCallerName(DropData& data, NameChoice choice);

// The readers, on the file's bytes (file_name names it in errors). A DOOR.SYS
// alias that is the name cut to 8 characters (Synchronet's chat handle)
// counts as the whole name.
DropResult ParseDoor32Sys(std::string_view bytes, std::string_view file_name);
DropResult ParseDoorSys(std::string_view bytes, std::string_view file_name);
DropResult ParseDorInfo(std::string_view bytes, std::string_view file_name, int node);
DropResult ParseExitInfo(std::string_view bytes, std::string_view file_name);

// EXITINFO.BBS offsets: name (length-prefixed, 35), flags A-D, credit (16-bit
// classic, 32-bit RA 2), security, minutes left; baud at 0 and the ANSI bit
// (0x08) of the user attribute byte in both. RA 2 keeps the alias (handle)
// too. The classic file also has a 32-bit credit in the session data after
// the user record (441); some BBSes (Synchronet) fill only that one and leave
// the user record's 16-bit credit at 0.
struct ExitInfoLayout {
  std::size_t min_size;
  std::size_t attribute;
  std::size_t flags;
  std::size_t credit;
  int credit_width;  // bytes
  std::size_t security;
  std::size_t minutes_left;
};
constexpr std::size_t kExitInfoBaud = 0;
constexpr std::size_t kExitInfoName = 241;
constexpr std::size_t kExitInfoRa2Size = 2363;
constexpr ExitInfoLayout kExitInfoClassic{437, 360, 361, 365, 2, 373, 435};
constexpr ExitInfoLayout kExitInfoRa2{kExitInfoRa2Size, 675, 677, 681, 4, 691, 1293};
constexpr std::size_t kExitInfoRa2Handle = 507;
constexpr std::size_t kExitInfoLongCredit = 441;

// Writes the credit into the EXITINFO.BBS the data came from, in the field it
// was read from (a 16-bit field stores values above 65535 as 65535). Result:
// empty or the error.
std::string WriteBackCredit(const DropData& data, std::uint32_t credit);

}  // namespace vs::doorkit
