#pragma once
// DOS directory search by wildcard pattern, on host directories.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace vs::platform {

enum FileAttr : unsigned {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

struct FoundFile {
  std::string name;       // the name as it is on disk
  std::string host_path;  // directory + name, ready to open
  std::int64_t size = 0;
  std::time_t mtime = 0;
  unsigned attributes = 0;
};

// DOS 8.3 wildcard rule without regard to case: "*.*" matches every name, a
// pattern without "." matches names without extension, "?" one character.
bool DosPatternMatches(std::string_view pattern, std::string_view name);

// Finds the entries of a directory that match the pattern part of dos_pattern
// ("C:\IN\*.MSG"). Directories and hidden names come only when attr_mask asks
// for them, as with DOS find-first. Names longer than 12 characters are never
// returned (they cannot stand in a DOS field); skipped_long counts them.
struct FindResult {
  bool ok = false;  // the directory could be read
  std::string error;
  std::vector<FoundFile> files;  // in name order
  int skipped_long = 0;
};
// kNamesOnly leaves size, mtime and the read-only attribute unset and spares
// a stat of each entry where the directory tells its type.
enum class FindDetail { kFull, kNamesOnly };
FindResult FindFiles(std::string_view dos_pattern, unsigned attr_mask = 0, FindDetail detail = FindDetail::kFull);

// Existence and size of a file by DOS path text; size -1 when not found.
bool FileExists(std::string_view dos_path);
std::int64_t FileSize(std::string_view dos_path);
bool DirectoryExists(std::string_view dos_path);

}  // namespace vs::platform
