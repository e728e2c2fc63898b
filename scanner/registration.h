#pragma once
// Entering an arrived file into the BBS's file area: the RemoteAccess file
// database (index, header, long description), ProBoard's PVTFILE.PRO or a
// FILES.BBS line.
#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "records/list_entry.h"
#include "records/queued_request.h"
#include "frame/frame.h"

namespace vs::scanner {

// 4 to 8 characters of A-Z and 1-9, from the system's random source.
std::string MakeDownloadPassword();

// FDBn.HDR record (194 bytes):
//   0 name[1+12]  13 size u32  17 crc u32  21 uploader[1+35]  57 upload date
//  61 file date  65 last download date  69 downloads u16  71 attributes u8
//  72 password[1+15]  88 keywords 5x[1+15]  168 cost u16  170 desc offset u32
// 174 spare[20]
// FDBn.IDX record (41 bytes):
//   0 name[1+12]  13 upload date  17 keyword crcs 5x u32  37 desc offset u32
// Dates are DOS packed date-times, date in the high word.
inline constexpr std::size_t kFdbHeaderSize = 194;
inline constexpr std::size_t kFdbIndexSize = 41;

struct FdbFile {
  std::string name;
  std::uint32_t size = 0;
  std::uint32_t upload_date = 0;  // packed, now
  std::uint32_t file_date = 0;    // packed, the file's modification time
  std::string password;
  std::uint32_t desc_offset = 0;
};

std::array<platform::Byte, kFdbHeaderSize> EncodeFdbHeader(const FdbFile& file);
std::array<platform::Byte, kFdbIndexSize> EncodeFdbIndex(const FdbFile& file);

// PVTFILE.PRO record (88 bytes):
//  0 month u8  1 day u8  2 year-1900 u8  3 name[13]  16 recipient[36]  52 sender[36]
inline constexpr std::size_t kPvtFileSize = 88;
std::array<platform::Byte, kPvtFileSize> EncodePvtFile(const std::tm& today, std::string_view file_name,
                                                       std::string_view recipient);

// The two FILES.BBS forms. One line: "NAME.EXT Desc one Desc two\n", the
// entry's name and its description lines that are not blank, without the
// blanks around them, one blank between each. Multi-line, as BBS importers read it
// (the description from a fixed column, further lines after "|"):
//   "NAME.EXT      Desc one\n"
//   "              | Desc two\n"
enum class FilesBbsForm { kOneLine, kMultiLine };
std::string FilesBbsEntry(const records::ListEntry& entry, FilesBbsForm form);

// Adds the entry to path's FILES.BBS unless a line already names the file
// (in either form). False when the file cannot be opened or written, with
// the file and the reason in failure.
bool AddToFilesBbs(std::string_view path, const records::ListEntry& entry, FilesBbsForm form, std::string* failure);

// The password in the header of a file that area file_area already lists
// (empty when it has none); nullopt when the index does not name the file or
// its header deletes, unlists or misses it.
// A file delivered again must be announced with the password its header
// keeps, since registering it again changes nothing.
std::optional<std::string> RegisteredPassword(std::string_view file_area_path, int file_area,
                                              std::string_view file_name);

// Registers entry in RemoteAccess file area file_area under file_area_path;
// the file itself lies in received_dir. True when the file is in the index
// afterwards; else failure gets the file (with its host path) and the reason.
bool RegisterRemoteAccess(frame::BatchFrame& frame, std::string_view password, std::string_view file_area_path,
                          std::string_view received_dir, int file_area, const records::ListEntry& entry,
                          std::string* failure);

enum class ProBoardMode { kPersonalFile, kFilesBbs };

// Personal file: adds a PVTFILE.PRO record in path for the requester,
// unless one for him and the file is there. FILES.BBS: AddToFilesBbs.
// failure as there.
bool RegisterProBoard(frame::BatchFrame& frame, ProBoardMode mode, std::string_view path, std::string_view requester,
                      const records::ListEntry& entry, FilesBbsForm form, std::string* failure);

// A delivered file entered once into the file area of the setup's BBS type,
// with the outcome printed and logged (a failure with the file and the
// reason). requester: the caller of the request that moved it (ProBoard's
// personal files). False when the file area does not list it: its callers
// must be neither told nor charged yet.
bool RegisterDelivered(frame::BatchFrame& frame, const records::ListEntry& entry, std::string_view password,
                       std::string_view requester, FilesBbsForm form);

}  // namespace vs::scanner
