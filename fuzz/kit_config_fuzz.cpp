// VOSTRAND.CFG: every value read must be one the door can use as it is.
#include <cstdint>
#include <cstdlib>

#include "doorkit/kit_config.h"
#include "fuzz/fuzz_support.h"

using namespace vs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const doorkit::ConfigResult result = doorkit::ParseKitConfig(fuzz::AsText(data, size));
  const doorkit::KitConfig& config = result.config;
  // The durations must be non-negative.
  if (config.page_duration < 0 || config.maximum_door_time < 0 || config.inactivity_timeout < 0) std::abort();
  for (const doorkit::PagingHours& hours : config.paging) {
    // Paging hours are minutes of the day, and 24*60 itself is allowed as an end.
    if (hours.start < 0 || hours.start > 24 * 60 || hours.end < 0 || hours.end > 24 * 60) std::abort();
    // A step of 97 samples 15 minutes from 0 to 1358. The answers are ignored; only a crash
    // counts.
    for (int minute = 0; minute < 24 * 60; minute += 97) doorkit::WithinPagingHours(hours, minute);
  }
  // Both chat colours must have bit 7 clear.
  if ((config.chat_user_colour & 0x80) != 0 || (config.chat_sysop_colour & 0x80) != 0) std::abort();
  return 0;
}
