#include "fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vs::fuzz {
namespace {

std::string MakeScratchDir() {
  std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
  std::string pattern = base + "/vsfuzzXXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("vsfuzz: cannot create a scratch directory");
    std::abort();
  }
  return pattern;
}

}  // namespace

const std::string& ScratchDir() {
  static const std::string dir = MakeScratchDir();
  // Registered after dir is made, so it runs before dir is destroyed.
  static const bool removed_at_exit = std::atexit([] {
                                        std::error_code ignored;
                                        std::filesystem::remove_all(ScratchDir(), ignored);
                                      }) == 0;
  (void)removed_at_exit;
  return dir;
}

std::string ScratchPath(std::string_view name) { return ScratchDir() + "/" + std::string(name); }

void ClearScratch() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchDir(), ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string_view> SplitParts(std::string_view input, std::size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const std::size_t cut = input.find(kFileSeparator);
    if (cut == std::string_view::npos) break;
    parts.push_back(input.substr(0, cut));
    input.remove_prefix(cut + kFileSeparator.size());
  }
  parts.push_back(input);
  parts.resize(count);
  return parts;
}

std::string JoinParts(const std::vector<std::string>& parts) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += kFileSeparator;
    joined += parts[i];
  }
  return joined;
}

}  // namespace vs::fuzz

// The targets link with --wrap for the platform's sleep: the pauses between
// retries wait for other processes, and a fuzz target has none, so a damaged
// base that looks half-made would cost a fuzzing run seconds per input.
extern "C" void __wrap__ZN2vs8platform7SleepMsEi(int) {}
