#include "tools/polyxarc/extract.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/find_files.h"
#include "platform/replace_file.h"

namespace vs::polyxarc {
namespace {

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

std::string ArchiveError(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown archive error";
}

bool MatchesAny(const std::vector<std::string>& patterns, const std::string& name) {
  for (const auto& pattern : patterns) {
    if (platform::DosPatternMatches(pattern, name)) return true;
  }
  return false;
}

// Copies the current member's data into a fresh temporary file in dir and
// renames it to name when the whole member was read. The temporary file is
// removed on any failure; one left by a killed run goes with the next
// extraction of the same name.
int WriteMember(archive* a, archive_entry* entry, const std::string& dir, const std::string& name,
                const ExtractLimits& limits, std::int64_t* total_written, std::string* error) {
  const std::string target = dir + "/" + name;
  std::string temp;
  int fd = platform::CreateTemporaryFor(target, &temp);
  if (fd < 0) {
    *error = "cannot create a file in " + dir + ": " + std::strerror(errno);
    return kExtractWriteFailed;
  }
  auto fail = [&](int status, std::string why) {
    close(fd);
    unlink(temp.c_str());
    *error = std::move(why);
    return status;
  };
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int r = archive_read_data_block(a, &block, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return fail(kExtractBadArchive, "damaged member " + name + ": " + ArchiveError(a));
    // Limits count the member's extent, holes included: a sparse member
    // fills the disk as soon as anyone copies it.
    const std::int64_t member_end = static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(size);
    const std::int64_t written = *total_written + static_cast<std::int64_t>(size);
    const std::int64_t archive_read = archive_filter_bytes(a, -1);
    if (member_end > limits.member_bytes) {
      return fail(kExtractTooLarge, name + " is larger than " + std::to_string(limits.member_bytes) + " bytes");
    }
    if (written > limits.total_bytes) {
      return fail(kExtractTooLarge, "members larger than " + std::to_string(limits.total_bytes) + " bytes in all");
    }
    if (member_end > limits.ratio_floor && archive_read > 0 && member_end / archive_read > limits.max_ratio) {
      return fail(kExtractTooLarge,
                  name + " inflates more than " + std::to_string(limits.max_ratio) + " times (a compression bomb)");
    }
    *total_written = written;
    // Sparse members give offsets; position there so holes read as zeros.
    if (lseek(fd, offset, SEEK_SET) != offset) {
      return fail(kExtractWriteFailed, "cannot write " + name + ": " + std::strerror(errno));
    }
    const char* p = static_cast<const char*>(block);
    while (size > 0) {
      ssize_t n = write(fd, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return fail(kExtractWriteFailed, "cannot write " + name + ": " + std::strerror(errno));
      p += n;
      size -= static_cast<size_t>(n);
    }
  }
  // A sparse member may end in a hole; its size comes from the header.
  if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > limits.member_bytes) {
    return fail(kExtractTooLarge, name + " is larger than " + std::to_string(limits.member_bytes) + " bytes");
  }
  if (archive_entry_size_is_set(entry) && ftruncate(fd, archive_entry_size(entry)) != 0) {
    return fail(kExtractWriteFailed, "cannot write " + name + ": " + std::strerror(errno));
  }
  if (fchmod(fd, platform::NewFileMode()) != 0) {
    return fail(kExtractWriteFailed, "cannot write " + name + ": " + std::strerror(errno));
  }
  platform::ShareWithDirectoryGroup(fd, target);
  if (fsync(fd) != 0) {
    return fail(kExtractWriteFailed, "cannot write " + name + ": " + std::strerror(errno));
  }
  // Renamed while still held, so that no other run sees it unheld under its
  // temporary name.
  if (rename(temp.c_str(), target.c_str()) != 0) {
    return fail(kExtractWriteFailed, "cannot store " + name + ": " + std::strerror(errno));
  }
  close(fd);
  // A member reported as extracted keeps its name through a crash.
  platform::SyncDirectoryOf(target);
  return kExtractOk;
}

}  // namespace

std::string MemberFileName(const std::string& member_path) {
  std::string::size_type cut = member_path.find_last_of("/\\");
  std::string name = cut == std::string::npos ? member_path : member_path.substr(cut + 1);
  if (name == "." || name == "..") return {};
  return name;
}

ExtractResult ExtractMatching(const std::string& archive_path, const std::vector<std::string>& patterns,
                              const std::string& target_dir, const ExtractLimits& limits) {
  ExtractResult result;
  std::int64_t total_written = 0;
  ArchivePtr a(archive_read_new());
  if (!a) {
    result.status = kExtractBadArchive;
    result.error = "out of memory";
    return result;
  }
  archive_read_support_filter_all(a.get());
  archive_read_support_format_all(a.get());
  if (archive_read_open_filename(a.get(), archive_path.c_str(), 10240) != ARCHIVE_OK) {
    result.status = kExtractBadArchive;
    result.error = "cannot read " + archive_path + ": " + ArchiveError(a.get());
    return result;
  }
  for (;;) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      result.status = kExtractBadArchive;
      result.error = "damaged archive " + archive_path + ": " + ArchiveError(a.get());
      return result;
    }
    const char* raw_name = archive_entry_pathname(entry);
    if (raw_name == nullptr) continue;
    std::string name = MemberFileName(raw_name);
    if (name.empty() || !MatchesAny(patterns, name)) continue;
    // Only plain data leaves the archive: links, devices and directories
    // could redirect a later write or reach outside the directory.
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr) {
      result.skipped.push_back(std::string(raw_name) + " (not a regular file)");
      continue;
    }
    if (archive_entry_is_encrypted(entry)) {
      result.skipped.push_back(std::string(raw_name) + " (encrypted)");
      continue;
    }
    std::string error;
    int status = WriteMember(a.get(), entry, target_dir, name, limits, &total_written, &error);
    if (status == kExtractTooLarge) {
      for (const std::string& done : result.extracted) unlink((target_dir + "/" + done).c_str());
      result.extracted.clear();
    }
    if (status != kExtractOk) {
      result.status = status;
      result.error = error;
      return result;
    }
    result.extracted.push_back(name);
  }
  return result;
}

}  // namespace vs::polyxarc
