/*
 * Builds a ZIP archive in a std::string from name and data pairs, with libarchive writing into a
 * preallocated buffer. Once the archive is closed, the buffer is cut to the byte count libarchive
 * leaves in used.
 */
#pragma once
// A ZIP archive in memory, written with libarchive, for tests that need an
// archived master list.
#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <vector>

namespace vs::testing {

struct ZipMember {
  std::string name;
  std::string data;
};

inline std::string Zip(const std::vector<ZipMember>& members) {
  std::size_t capacity = 4096;
  // The memory buffer cannot grow, so it is sized at twice each member's name and data plus header
  // room.
  for (const ZipMember& m : members) capacity += 2 * (m.name.size() + m.data.size()) + 512;
  std::string buffer(capacity, '\0');
  std::size_t used = 0;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const ZipMember& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
    archive_write_header(a, e);
    archive_write_data(a, m.data.data(), m.data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  buffer.resize(used);
  return buffer;
}

}  // namespace vs::testing
