#pragma once
// Pulls the members of an archive whose names match DOS wildcard patterns
// into one directory. Members come out under their last name component
// only, as regular files, each written under a temporary name and renamed
// when complete, so nothing lands outside the directory and a damaged
// archive leaves no partial file.
#include <cstdint>
#include <string>
#include <vector>

namespace vs::polyxarc {

enum ExtractStatus : int {
  kExtractOk = 0,
  kExtractUsage = 1,
  kExtractBadArchive = 2,  // cannot be opened, is no archive, or is damaged
  kExtractWriteFailed = 3,
  kExtractTooLarge = 4,  // a size limit was reached; nothing of this run is left
};

struct ExtractLimits {
  std::int64_t member_bytes = std::int64_t{16} * 1024 * 1024;  // one member
  std::int64_t total_bytes = std::int64_t{64} * 1024 * 1024;   // all members of one run
  // A member written beyond this many bytes must not have grown more than
  // max_ratio times the archive bytes read so far (a compression bomb).
  std::int64_t ratio_floor = std::int64_t{1024} * 1024;
  std::int64_t max_ratio = 1000;
};

struct ExtractResult {
  int status = kExtractOk;
  std::string error;                   // readable reason when status != 0
  std::vector<std::string> extracted;  // names written, in archive order
  std::vector<std::string> skipped;    // matching members not written, with why
};

// The last component of a member name ("a/b\\C.DIZ" -> "C.DIZ"); empty when
// nothing usable remains ("", ".", "..", "dir/").
std::string MemberFileName(const std::string& member_path);

// Extracts every matching member. When a limit is reached the writing
// stops, the member's temporary file and every member already extracted by
// this call are removed, and the status is kExtractTooLarge.
ExtractResult ExtractMatching(const std::string& archive_path, const std::vector<std::string>& patterns,
                              const std::string& target_dir, const ExtractLimits& limits = {});

}  // namespace vs::polyxarc
