#include "platform/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>

namespace vs::platform {
namespace {

// The mapped ranges the SIGBUS handler may repair; the handler reads them
// without locks, so each field is atomic.
struct Guard {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> hit{false};
};
constexpr int kGuards = 8;
Guard guards[kGuards];
std::atomic<bool> guards_taken[kGuards];
struct sigaction previous_action;
std::uintptr_t page_size = 4096;

// A fault inside a guarded range gets a page of zeros in place of the one
// the file lost; any other fault goes to the handler that was there before.
void OnBusError(int signal, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Guard& guard : guards) {
    if (address < guard.begin.load() || address >= guard.end.load()) continue;
    void* page = reinterpret_cast<void*>(address & ~(page_size - 1));
    if (mmap(page, page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) break;
    guard.hit.store(true);
    return;
  }
  // Returning re-runs the faulting access, which now meets the old handler.
  sigaction(signal, &previous_action, nullptr);
}

void InstallHandler() {
  page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &previous_action);
}

int TakeGuard(const char* data, std::size_t size) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandler);
  for (int i = 0; i < kGuards; ++i) {
    if (guards_taken[i].exchange(true)) continue;
    guards[i].hit.store(false);
    guards[i].end.store(reinterpret_cast<std::uintptr_t>(data) + size);
    guards[i].begin.store(reinterpret_cast<std::uintptr_t>(data));
    return i;
  }
  return -1;
}

void ReleaseGuard(int i) {
  guards[i].begin.store(0);
  guards[i].end.store(0);
  guards_taken[i].store(false);
}

}  // namespace

MappedFile::~MappedFile() { Unmap(); }

int MappedFile::Map(int fd) {
  Unmap();
  struct stat status {};
  if (fstat(fd, &status) != 0) return errno;
  if (!S_ISREG(status.st_mode)) return S_ISDIR(status.st_mode) ? EISDIR : ENODEV;
  if (status.st_size == 0) return 0;
  const auto size = static_cast<std::size_t>(status.st_size);
  void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (data == MAP_FAILED) return errno;
  const int guard = TakeGuard(static_cast<const char*>(data), size);
  if (guard < 0) {
    munmap(data, size);
    return ENOMEM;
  }
  data_ = static_cast<const char*>(data);
  size_ = size;
  guard_ = guard;
  return 0;
}

void MappedFile::Unmap() {
  if (data_ == nullptr) return;
  ReleaseGuard(guard_);
  munmap(const_cast<char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  guard_ = -1;
}

bool MappedFile::truncated() const { return guard_ >= 0 && guards[guard_].hit.load(); }

}  // namespace vs::platform
