#pragma once
// An empty JAM base (".jhr" with a fresh base header, empty ".jdt", ".jdx"
// and ".jlr") made only where none of its files exists: no file of a base,
// whole or partial, is ever truncated or written over.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vs::formats {

// Lower case, as JAM software on Linux names them.
inline constexpr const char* kJamExtensions[] = {".jhr", ".jdt", ".jdx", ".jlr"};

struct JamBaseFiles {
  std::vector<std::string> present;  // DOS names of the files found
  std::vector<std::string> missing;  // DOS names of those not found
};

// Which of the four files exist for the base name (DOS path text without
// extension; existing names are matched without regard to case).
JamBaseFiles FindJamBaseFiles(std::string_view base_name);

// Creates the four files, ".jhr" last and whole (so a base that is there at
// all has its header). Result: 0; kDosFileExists when one of them exists
// (nothing is written then); or the DOS error of the first failure, with
// the files made by this call removed again.
int CreateJamBaseFiles(std::string_view base_name, std::uint32_t date_created);

}  // namespace vs::formats
