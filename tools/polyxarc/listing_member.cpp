/*
 * Picks which archive member holds a master file listing by reading the member headers in archive
 * order. Members without a usable name, with wildcards in the name, that are not regular files, or
 * that are encrypted are skipped. When a name is wanted, the first case-insensitive match is
 * returned at once. Otherwise up to kSniffSize bytes of each member are read, and the largest
 * member that looks like text is kept. The statuses are the ExtractStatus values shared with
 * extraction.
 */
#include "tools/polyxarc/listing_member.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include "platform/ascii_text.h"
#include "tools/polyxarc/extract.h"

namespace vs::polyxarc {
namespace {

constexpr std::size_t kSniffSize = 4096;

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

std::string ArchiveError(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown archive error";
}

}  // namespace

ListingChoice ChooseListingMember(const std::string& archive_path, const std::string& wanted) {
  ListingChoice choice;
  std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
  archive_read_support_filter_all(a.get());
  archive_read_support_format_all(a.get());
  if (archive_read_open_filename(a.get(), archive_path.c_str(), 10240) != ARCHIVE_OK) {
    choice.status = kExtractBadArchive;
    choice.error = "cannot read " + archive_path + ": " + ArchiveError(a.get());
    return choice;
  }
  long long best_size = -1;
  char sniff[kSniffSize];
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      choice.status = kExtractBadArchive;
      choice.error = "damaged archive " + archive_path + ": " + ArchiveError(a.get());
      return choice;
    }
    const char* raw_name = archive_entry_pathname(entry);
    const std::string name = raw_name != nullptr ? MemberFileName(raw_name) : std::string();
    // The chosen name is later passed to ExtractMatching as a pattern, where * or ? would also
    // match other members.
    if (name.empty() || name.find_first_of("*?") != std::string::npos) continue;
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_is_encrypted(entry)) continue;
    if (!wanted.empty()) {
      if (platform::UpperAscii(name) == platform::UpperAscii(wanted)) {
        choice.name = name;
        return choice;
      }
      continue;
    }
    // Only the start of a member is read; its data is never read in full.
    const la_ssize_t got = archive_read_data(a.get(), sniff, sizeof sniff);
    if (got < 0) {
      choice.status = kExtractBadArchive;
      choice.error = "damaged member " + name + ": " + ArchiveError(a.get());
      return choice;
    }
    if (!platform::LooksLikeText(std::string_view(sniff, static_cast<std::size_t>(got)))) continue;
    // The size comes from the header when it is set, else from the bytes sniffed. The strict >
    // keeps the earlier member when two sizes are equal.
    const long long size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : got;
    if (size > best_size) {
      best_size = size;
      choice.name = name;
    }
  }
  // Finding nothing leaves status at 0 with an empty name; only error is set.
  if (choice.name.empty())
    choice.error = wanted.empty() ? "no text member in " + archive_path : wanted + " is not in " + archive_path;
  return choice;
}

}  // namespace vs::polyxarc
