// The BBS's own file-area files that vsdscan reads before it adds a file:
// RemoteAccess's FDBn.IDX and FDBn.HDR (is the file there, with which
// password) and FILES.BBS (is a line naming it there). Input parts: the
// file's name, the index, the headers, FILES.BBS. The FILES.BBS a run adds
// to keeps every byte it had, and gains nothing when it named the file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/ascii_text.h"
#include "records/list_entry.h"
#include "scanner/registration.h"

using namespace vs;

namespace {

bool NamesFile(std::string_view listing, std::string_view name) {
  for (std::size_t start = 0; start < listing.size();) {
    std::size_t end = listing.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = listing.size();
    const std::string_view line = listing.substr(start, end - start);
    if (platform::EqualsIgnoreCase(line.substr(0, line.find_first_of(" \t")), name)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = fuzz::SplitParts(fuzz::AsText(data, size), 4);
  const std::string area = fuzz::ScratchDir() + "/";
  std::filesystem::create_directories(area + "IDX");
  std::filesystem::create_directories(area + "HDR");
  fuzz::WriteFile(area + "IDX/FDB1.IDX", parts[1]);
  fuzz::WriteFile(area + "HDR/FDB1.HDR", parts[2]);
  fuzz::WriteFile(area + "FILES.BBS", parts[3]);

  records::ListEntry entry;
  entry.FileName = std::string(parts[0].substr(0, 12));
  entry.DescLine1 = "A file";
  const std::optional<std::string> password = scanner::RegisteredPassword(area, 1, entry.FileName);
  if (password && password->size() > 15) std::abort();

  const bool listed = NamesFile(parts[3], entry.FileName);
  std::string failure;
  if (!scanner::AddToFilesBbs(area, entry, scanner::FilesBbsForm::kMultiLine, &failure)) std::abort();
  const std::string after = fuzz::ReadFile(area + "FILES.BBS");
  if (after.compare(0, parts[3].size(), parts[3]) != 0 || (listed && after.size() != parts[3].size())) std::abort();
  return 0;
}
