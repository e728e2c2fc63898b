#pragma once
// Made-up but plausible file lists of remote BBSes, for the demo door
// directory and for benchmarks: shareware-era names, sizes and descriptions,
// the same for the same seed.
#include <cstdint>
#include <string>
#include <string_view>

#include "records/list_entry.h"

namespace vs::demo {

class ListGenerator {
 public:
  explicit ListGenerator(std::uint64_t seed) : state_(seed) {}
  records::ListEntry Next();

 private:
  std::uint64_t Random();
  std::size_t Pick(std::size_t n) { return static_cast<std::size_t>(Random() % n); }
  std::uint64_t state_;
};

// Writes count entries as a list database (DOS path text). Result: 0 or a DosError.
int WriteListDatabase(std::string_view dos_path, std::uint64_t seed, std::size_t count);

}  // namespace vs::demo
