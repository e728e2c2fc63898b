#pragma once
// A directory on a tmpfs of a few kilobytes, for disk-full tests: mounting
// needs root, so a test asks available() and skips with a message without.
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vs::testing {

class SmallDisk {
 public:
  SmallDisk(const std::string& dir, int kilobytes) : dir_(dir) {
    std::filesystem::create_directories(dir_);
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    mounted_ = geteuid() == 0 && mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool available() const { return mounted_; }
  static const char* SkipReason() { return "disk-full cases need root to mount a small tmpfs"; }

  // Fills the disk to the last byte with a file of that name.
  void Fill(const std::string& name = "FILLER") const {
    std::ofstream out(dir_ + "/" + name, std::ios::binary);
    const std::string block(4096, 'F');
    while (out.write(block.data(), block.size())) {
    }
    out.close();
    std::ofstream tail(dir_ + "/" + name, std::ios::binary | std::ios::app);
    while (tail.put('F')) tail.flush();
  }

 private:
  std::string dir_;
  bool mounted_ = false;
};

}  // namespace vs::testing
