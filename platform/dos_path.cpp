/*
 * Translates between DOS path text and host paths. ToHostPath resolves a leading drive letter
 * through the VOSTRAND_DRIVES map and splits the rest on either separator. It then walks the host
 * directories and replaces each existing component with its spelling on disk. DosFormOfHostPath
 * runs the map the other way, while the split helpers work on the DOS text alone and touch no
 * file.
 */
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "platform/ascii_text.h"

namespace vs::platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Looks up drive letter in "C=/srv/bbs;D=/mnt/d".
bool LookUpDrive(char drive, std::string_view drive_map, std::string* dir) {
  // Entries are split on ';', may start with spaces, and the letter matches in either case. The
  // first entry for the letter decides: for "c=/srv/bbs; D=/mnt/d", 'd' finds "/mnt/d".
  const char wanted = UpperAsciiChar(drive);
  std::size_t pos = 0;
  // Using pos <= size also visits an empty final entry once without reading past the end.
  while (pos <= drive_map.size()) {
    std::size_t end = drive_map.find(';', pos);
    if (end == std::string_view::npos) end = drive_map.size();
    std::string_view entry = drive_map.substr(pos, end - pos);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    if (entry.size() >= 2 && entry[1] == '=' && UpperAsciiChar(entry[0]) == wanted) {
      *dir = std::string(entry.substr(2));
      // An entry such as "C=" maps to nothing and counts as unmapped.
      return !dir->empty();
    }
    pos = end + 1;
  }
  return false;
}

// The entry of dir whose name equals component without regard to case;
// an exact match wins.
std::string MatchComponent(const std::string& dir, const std::string& component) {
  struct stat st;
  std::string exact = dir + component;
  // An existing exact spelling is used without reading the directory. lstat is used so that a
  // symlink is taken as named.
  if (lstat(exact.c_str(), &st) == 0) return component;
  // An empty dir is the current directory, which is what a relative path starts from.
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  // An unreadable directory, or one with no case-insensitive hit, leaves the component as written.
  if (d == nullptr) return component;
  std::string found = component;
  while (dirent* e = readdir(d)) {
    if (EqualsIgnoreCase(e->d_name, component)) {
      found = e->d_name;
      // Among names that differ only in case, the first one readdir lists wins.
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

HostPath ToHostPath(std::string_view dos_path) {
  const char* map = std::getenv("VOSTRAND_DRIVES");
  return ToHostPath(dos_path, map != nullptr ? map : "");
}

HostPath ToHostPath(std::string_view dos_path, std::string_view drive_map) {
  HostPath result;
  std::string prefix;  // host directory the components hang from, with "/"
  std::string_view rest = dos_path;
  // Only a letter followed by ':' is a drive, so "1:X" stays relative text.
  if (rest.size() >= 2 && rest[1] == ':' && IsAsciiLetter(rest[0])) {
    std::string dir;
    if (!LookUpDrive(rest[0], drive_map, &dir)) {
      result.error = std::string("drive ") + UpperAsciiChar(rest[0]) +
                     ": is not mapped; set VOSTRAND_DRIVES (for example \"C=/srv/bbs\")";
      return result;
    }
    // dir cannot be empty here, because LookUpDrive refuses an empty mapping, so back() is valid.
    if (dir.back() != '/') dir += '/';
    prefix = dir;
    rest.remove_prefix(2);
    while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  } else if (!rest.empty() && IsSeparator(rest.front())) {
    // A leading separator with no drive is taken from the host root.
    prefix = "/";
    while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  }

  std::vector<std::string> components;
  std::string current;
  // Repeated separators yield no empty components: "A\\B" gives A and B.
  for (char c : rest) {
    if (IsSeparator(c)) {
      if (!current.empty()) components.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // A trailing separator is remembered, so "C:\NETMAIL\" maps to a host path ending in "/".
  const bool trailing = !rest.empty() && IsSeparator(rest.back());
  if (!current.empty()) components.push_back(current);

  std::string path = prefix;
  bool still_exists = true;  // once a component is missing, the rest cannot exist
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    // "." and ".." are kept literally and never matched.
    if (component == "." || component == "..") {
      path += component;
    } else {
      // Once a component is missing, later ones are neither looked up nor matched and keep their
      // spelling. With C=/srv/bbs and /srv/bbs/netmail on disk, "C:\NETMAIL\NEW" gives
      // "/srv/bbs/netmail/NEW" when no entry matches NEW.
      path += still_exists ? MatchComponent(path, component) : component;
      struct stat st;
      if (still_exists && lstat(path.c_str(), &st) != 0) still_exists = false;
    }
    // A "/" goes between components, and after the last one only when the input ended in a
    // separator.
    if (i + 1 < components.size() || trailing) path += '/';
  }
  result.ok = true;
  result.path = path;
  return result;
}

std::string DosFormOfHostPath(std::string_view host_path) {
  const char* map = std::getenv("VOSTRAND_DRIVES");
  return DosFormOfHostPath(host_path, map != nullptr ? map : "");
}

std::string DosFormOfHostPath(std::string_view host_path, std::string_view drive_map) {
  std::string best;
  std::size_t best_length = 0;
  // Every mapped letter is tried in turn. Only a strictly longer directory replaces the best so
  // far, so on a tie the earlier letter stays.
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    std::string dir;
    if (!LookUpDrive(drive, drive_map, &dir)) continue;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // The path must begin with dir at a component boundary. With C=/srv/bbs, "/srv/bbs" and
    // "/srv/bbs/a" are held, but "/srv/bbsx" is not.
    const bool holds = host_path.substr(0, dir.size()) == dir &&
                       (host_path.size() == dir.size() || host_path[dir.size()] == '/' || dir == "/");
    if (!holds || (!best.empty() && dir.size() <= best_length)) continue;
    // For a drive mapped to "/", only the leading slash is skipped; otherwise the whole directory
    // prefix is.
    std::string rest(host_path.substr(dir == "/" ? 1 : dir.size()));
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    for (char& c : rest) {
      if (c == '/') c = '\\';
    }
    // The drive letter is uppercase from the loop, whatever case the map used, and the rest keeps
    // its host spelling.
    best = std::string(1, drive) + ":\\" + rest;
    best_length = dir.size();
  }
  return best;
}

std::string_view DosDirPart(std::string_view dos_path) {
  std::size_t pos = dos_path.find_last_of("\\/");
  if (pos == std::string_view::npos) {
    // With no separator, "C:FILE" has the directory part "C:" and "FILE" has none.
    return dos_path.size() >= 2 && dos_path[1] == ':' ? dos_path.substr(0, 2) : std::string_view();
  }
  // The separator is kept: "C:\NETMAIL\A.PKT" gives "C:\NETMAIL\".
  return dos_path.substr(0, pos + 1);
}

// The name is whatever follows the directory part, and it is empty when the path ends in a
// separator.
std::string_view DosNamePart(std::string_view dos_path) { return dos_path.substr(DosDirPart(dos_path).size()); }

std::string WithTrailingBackslash(std::string_view dos_path) {
  std::string out(dos_path);
  if (!out.empty() && !IsSeparator(out.back())) out += '\\';
  return out;
}

}  // namespace vs::platform
