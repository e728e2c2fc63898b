// LIMITS.VSD: choosing the caller's row from a damaged file. Input: the
// caller's security level and flags (6 bytes), then the file.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "fuzz/record_checks.h"
#include "records/limits.h"

using namespace vs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const std::uint16_t level = platform::GetU16(data);
  const records::CallerFlags flags{data[2], data[3], data[4], data[5]};
  const std::string_view bytes = fuzz::AsText(data + 6, size - 6);
  for (std::size_t at = 0; at < bytes.size(); at += records::LimitRule::kSize)
    fuzz::CheckRecordRoundTrip<records::LimitRule>(bytes.substr(at));
  const std::string path = fuzz::ScratchPath("LIMITS.VSD");
  fuzz::WriteFile(path, bytes);
  const records::LimitChoice choice = records::ChooseLimit(path, level, flags, 0);
  if (choice.matched && !records::RuleFits(choice.rule, level, flags)) std::abort();
  if (choice.daily_limit == 0) std::abort();
  return 0;
}
