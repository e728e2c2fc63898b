// Opening and reading a damaged base, and posting into it.
#include "fuzz/message_base_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vs::fuzz::FuzzMessageBase(vs::fuzz::StoredMsgLayout(), data, size);
}
