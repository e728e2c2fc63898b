#pragma once
// DOS path text ("C:\NETMAIL\", "FREQFILE.DAT") to host paths. Records keep
// the DOS text; every file access goes through ToHostPath.
#include <string>
#include <string_view>

namespace vs::platform {

struct HostPath {
  bool ok = false;
  std::string path;   // host path when ok
  std::string error;  // readable reason when not ok (names drive and variable)
};

// Both separators; "X:" replaced by the directory VOSTRAND_DRIVES maps X to
// ("C=/srv/bbs;D=/mnt/d"); each existing component matched without regard to
// case, the rest kept as written. A relative path stays relative.
HostPath ToHostPath(std::string_view dos_path);

// Same, with the drive map given instead of read from the environment.
HostPath ToHostPath(std::string_view dos_path, std::string_view drive_map);

// The DOS form of an absolute host path through the drive map: with
// "C=/srv/bbs", /srv/bbs/netmail/ gives "C:\NETMAIL\" (as written, not upper
// cased); the drive with the longest directory holding the path wins. Empty
// when no mapped drive holds it.
std::string DosFormOfHostPath(std::string_view host_path, std::string_view drive_map);
std::string DosFormOfHostPath(std::string_view host_path);  // map from VOSTRAND_DRIVES

// Splits a DOS path text into directory part (with trailing separator, as
// written) and file name.
std::string_view DosDirPart(std::string_view dos_path);
std::string_view DosNamePart(std::string_view dos_path);

// Appends a backslash to a non-empty path that does not end in "\" or "/".
std::string WithTrailingBackslash(std::string_view dos_path);

}  // namespace vs::platform
