/*
 * Lists a DOS directory by wildcard. FindFiles splits the pattern into directory and name, maps
 * the directory to a host path, reads it, and keeps each entry that DosPatternMatches accepts and
 * the attribute mask allows, sorted by name. DosPatternMatches splits pattern and name at their
 * last dot and compares base and extension separately with the recursive FieldMatches. The
 * existence and size queries stat the mapped host path.
 */
#include "platform/find_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/ascii_text.h"
#include "platform/dos_path.h"

namespace vs::platform {
namespace {

// One field (name or extension): "*" any run, "?" one character or none at
// the end of the field, as DOS's find-first treats it.
bool FieldMatches(std::string_view pattern, std::string_view text) {
  // An empty pattern matches only empty text.
  if (pattern.empty()) return text.empty();
  const char p = pattern.front();
  if (p == '*') {
    // "*" tries every split of the text, including taking all of it; "*X" against "ABX" fails at
    // skip 0 and 1 and matches at skip 2.
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (FieldMatches(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  if (p == '?') {
    // At the end of the text "?" matches nothing, so "AB?" also matches "AB".
    if (text.empty()) return FieldMatches(pattern.substr(1), text);
    return FieldMatches(pattern.substr(1), text.substr(1));
  }
  return !text.empty() && UpperAsciiChar(p) == UpperAsciiChar(text.front()) &&
         FieldMatches(pattern.substr(1), text.substr(1));
}

void SplitName(std::string_view name, std::string_view* base, std::string_view* ext, bool* has_dot) {
  // A leading dot, as in ".profile", is not an extension separator, so the whole name is the base.
  std::size_t dot = name.find_last_of('.');
  *has_dot = dot != std::string_view::npos && dot != 0;
  if (!*has_dot) {
    *base = name;
    *ext = {};
  } else {
    *base = name.substr(0, dot);
    *ext = name.substr(dot + 1);
  }
}

}  // namespace

bool DosPatternMatches(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  std::string_view pbase, pext, nbase, next;
  bool pdot = false, ndot = false;
  SplitName(pattern, &pbase, &pext, &pdot);
  SplitName(name, &nbase, &next, &ndot);
  // A pattern without a dot matches only names without an extension: "READ*" matches "README" but
  // not "README.TXT".
  if (!pdot) return !ndot && FieldMatches(pbase, nbase);
  return FieldMatches(pbase, nbase) && FieldMatches(pext, next);
}

FindResult FindFiles(std::string_view dos_pattern, unsigned attr_mask, FindDetail detail) {
  FindResult result;
  std::string_view dir_text = DosDirPart(dos_pattern);
  std::string_view pattern = DosNamePart(dos_pattern);
  if (pattern.empty()) pattern = "*.*";
  // An empty directory part means the current directory.
  HostPath dir = ToHostPath(dir_text.empty() ? std::string_view("./") : dir_text);
  if (!dir.ok) {
    result.error = dir.error;
    return result;
  }
  std::string host_dir = dir.path;
  if (host_dir.empty()) host_dir = "./";
  if (host_dir.back() != '/') host_dir += '/';
  DIR* d = opendir(host_dir.c_str());
  if (d == nullptr) {
    result.error = "cannot read directory " + host_dir;
    return result;
  }
  result.ok = true;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!DosPatternMatches(pattern, name)) continue;
    FoundFile found{name, host_dir + name, 0, 0, 0};
    bool regular = e->d_type == DT_REG;
    bool directory = e->d_type == DT_DIR;
    // With kFull every entry is stat'ed; otherwise only those whose d_type is neither regular nor
    // directory (unknown, or a symbolic link, which stat follows), to learn the real type. An
    // entry that cannot be stat'ed is skipped.
    if (detail == FindDetail::kFull || (!regular && !directory)) {
      struct stat st;
      if (stat(found.host_path.c_str(), &st) != 0) continue;
      regular = S_ISREG(st.st_mode);
      directory = S_ISDIR(st.st_mode);
      found.size = static_cast<std::int64_t>(st.st_size);
      found.mtime = st.st_mtime;
      if ((st.st_mode & S_IWUSR) == 0) found.attributes |= kAttrReadOnly;
    }
    if (directory) found.attributes |= kAttrDirectory;
    // Unix dot names count as hidden.
    if (name.front() == '.') found.attributes |= kAttrHidden;
    if (directory && !(attr_mask & kAttrDirectory)) continue;
    if ((found.attributes & kAttrHidden) && !(attr_mask & kAttrHidden)) continue;
    // Devices, sockets and other entries that are neither regular files nor directories are never
    // returned; the test comes after the stat, so a link to a file counts as a file.
    if (!regular && !directory) continue;
    // The length test follows the attribute filters, so skipped_long counts only names that would
    // otherwise have been returned.
    if (name.size() > 12) {
      ++result.skipped_long;
      continue;
    }
    result.files.push_back(std::move(found));
  }
  closedir(d);
  // Byte-wise comparison, so uppercase names sort before lowercase ones.
  std::sort(result.files.begin(), result.files.end(),
            [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  return result;
}

namespace {
bool StatDos(std::string_view dos_path, struct stat* st) {
  HostPath p = ToHostPath(dos_path);
  return p.ok && stat(p.path.c_str(), st) == 0;
}
}  // namespace

bool FileExists(std::string_view dos_path) {
  struct stat st;
  return StatDos(dos_path, &st) && S_ISREG(st.st_mode);
}

std::int64_t FileSize(std::string_view dos_path) {
  struct stat st;
  if (!StatDos(dos_path, &st) || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool DirectoryExists(std::string_view dos_path) {
  struct stat st;
  return StatDos(dos_path, &st) && S_ISDIR(st.st_mode);
}

}  // namespace vs::platform
