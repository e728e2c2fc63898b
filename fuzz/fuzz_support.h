#pragma once
// Shared pieces of the fuzz targets: one scratch directory per process (in
// /dev/shm when there is one, so file-based parsers stay fast), whole-file
// writes, and the split of one input into the several files of a format.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vs::fuzz {

// Marks the border between the files of a multi-file input. Kept in the
// dictionaries so that mutations can add and move borders.
inline constexpr std::string_view kFileSeparator = "\n==VSFUZZ==\n";

// The process's scratch directory (created on first use, removed at exit),
// with no trailing slash.
const std::string& ScratchDir();
// ScratchDir() + "/" + name.
std::string ScratchPath(std::string_view name);
// Removes everything inside the scratch directory.
void ClearScratch();

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

// The input's parts between separators; always `count` parts, the missing
// ones empty, the rest beyond count kept in the last part.
std::vector<std::string_view> SplitParts(std::string_view input, std::size_t count);
std::string JoinParts(const std::vector<std::string>& parts);

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace vs::fuzz
