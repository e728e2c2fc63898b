#pragma once
// Pulls the members of an archive whose names match DOS wildcard patterns
// into one directory. Members come out under their last name component
// only, as regular files, each written under a temporary name and renamed
// when complete, so nothing lands outside the directory and a damaged
// archive leaves no partial file.
#include <string>
#include <vector>

namespace vs::polyxarc {

enum ExtractStatus : int {
  kExtractOk = 0,
  kExtractUsage = 1,
  kExtractBadArchive = 2,  // cannot be opened, is no archive, or is damaged
  kExtractWriteFailed = 3,
};

struct ExtractResult {
  int status = kExtractOk;
  std::string error;                    // readable reason when status != 0
  std::vector<std::string> extracted;   // names written, in archive order
  std::vector<std::string> skipped;     // matching members not written, with why
};

// The last component of a member name ("a/b\\C.DIZ" -> "C.DIZ"); empty when
// nothing usable remains ("", ".", "..", "dir/").
std::string MemberFileName(const std::string& member_path);

ExtractResult ExtractMatching(const std::string& archive_path, const std::vector<std::string>& patterns,
                              const std::string& target_dir);

}  // namespace vs::polyxarc
