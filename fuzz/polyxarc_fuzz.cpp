// polyxarc's member handling over any archive libarchive can read: names,
// types and data of hostile members. Whatever comes out must be a regular
// file named by a matching member's last name component, directly in the
// target directory, and no temporary file may stay behind.
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "tools/polyxarc/extract.h"

using namespace vs;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Decompression bombs are the size-limit code's business; here a write
  // past 16 MiB fails (EFBIG) instead of filling the scratch file system.
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{16 << 20, 16 << 20};
  setrlimit(RLIMIT_FSIZE, &limit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ClearScratch();
  const std::string archive = fuzz::ScratchPath("INPUT.ARC");
  const std::string target = fuzz::ScratchPath("out");
  fuzz::WriteFile(archive, fuzz::AsText(data, size));
  std::filesystem::create_directory(target);

  const polyxarc::ExtractResult result = polyxarc::ExtractMatching(archive, {"*.DIZ", "*.TXT", "*.*", "*"}, target);
  if ((result.status == polyxarc::kExtractOk) != result.error.empty()) std::abort();
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(target)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || entry.is_symlink()) std::abort();
    bool listed = false;
    for (const std::string& extracted : result.extracted) listed = listed || extracted == name;
    if (!listed) std::abort();
    ++files;
  }
  if (files > result.extracted.size()) std::abort();
  for (const std::string& extracted : result.extracted) {
    if (extracted.empty() || extracted.find('/') != std::string::npos ||
        polyxarc::MemberFileName(extracted) != extracted)
      std::abort();
  }
  return 0;
}
