// One drop-file reader per build (VS_DROP_READER: 0 DOOR32.SYS, 1 DOOR.SYS,
// 2 DORINFOn.DEF, 3 EXITINFO.BBS). A file that reads must give a name of at
// most 35 characters; EXITINFO.BBS also takes the credit write-back, which
// may change the credit field and nothing else.
#include <cstdint>
#include <cstdlib>

#include "doorkit/drop_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/bytes.h"

using namespace vs;

namespace {

doorkit::DropResult Parse(std::string_view bytes) {
  switch (VS_DROP_READER) {
    case 0: return doorkit::ParseDoor32Sys(bytes, "DOOR32.SYS");
    case 1: return doorkit::ParseDoorSys(bytes, "DOOR.SYS");
    case 2: return doorkit::ParseDorInfo(bytes, "DORINFO1.DEF", 1);
    default: return doorkit::ParseExitInfo(bytes, "EXITINFO.BBS");
  }
}

// The drop data is taken by value, so pointing file_path at the scratch copy leaves the caller's
// result untouched.
void CheckCreditWriteBack(std::string_view bytes, doorkit::DropData data) {
  data.file_path = fuzz::ScratchPath("EXITINFO.BBS");
  fuzz::WriteFile(data.file_path, bytes);
  // XOR with a nonzero mask always gives a different value from the credit that was read, so the
  // write-back really changes the field.
  const std::uint32_t credit = data.credit ^ 0x5A5A5A5Au;
  // A non-empty result from WriteBackCredit is taken as a failure.
  if (!doorkit::WriteBackCredit(data, credit).empty()) std::abort();
  const std::string after = fuzz::ReadFile(data.file_path);
  const std::size_t offset = data.credit_offset;
  const std::size_t width = static_cast<std::size_t>(data.credit_width);
  // The field must be 2 or 4 bytes wide and lie wholly inside the original file; this also keeps
  // the compares below in range.
  if ((width != 2 && width != 4) || offset + width > bytes.size()) std::abort();
  if (after.size() != bytes.size()) std::abort();
  // The bytes before the field and the bytes after it must both be unchanged.
  if (after.compare(0, offset, bytes, 0, offset) != 0) std::abort();
  if (after.compare(offset + width, std::string::npos, bytes, offset + width) != 0) std::abort();
  const auto* field = reinterpret_cast<const platform::Byte*>(after.data() + offset);
  const std::uint32_t stored = width == 4 ? platform::GetU32(field) : platform::GetU16(field);
  // A 4-byte field holds the credit exactly, and a 2-byte field holds it capped at 0xFFFF. For
  // example, 70000 is stored as 65535 and 1200 is stored as 1200.
  if (stored != (width == 4 ? credit : (credit > 0xFFFF ? 0xFFFFu : credit))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::AsText(data, size);
  const doorkit::DropResult result = Parse(bytes);
  // A parse must either succeed with an empty error or fail with a message; ok together with an
  // error, or failure with no message, aborts.
  if (result.ok == !result.error.empty()) std::abort();
  if (!result.ok) return 0;
  doorkit::DropData chosen = result.data;
  // Choosing the real name on a copy must still leave some name to show the caller.
  doorkit::ChooseCallerName(chosen, doorkit::NameChoice::kRealName);
  if (chosen.name.empty()) std::abort();
  if (result.data.name.empty() || result.data.name.size() > 35) std::abort();
  for (const char c : result.data.name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
  }
  // Only files that carry a credit field go through the write-back check.
  if (result.data.has_credit) CheckCreditWriteBack(bytes, result.data);
  return 0;
}
