/*
 * Base-class defaults for MessageArea and its create-on-open logic. OpenCreatingMissing checks
 * which of the format's BaseFiles and OptionalFiles exist, and creates the base only when none of
 * them does. It waits while another process may be midway through creating the base, and turns
 * what it finds into problem_ text. Formats without file lists keep plain OpenBase behaviour.
 */
#include "poster/message_area.h"

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "poster/file_access.h"

namespace vs::poster {
namespace {

struct Shape {
  std::vector<std::string> present;
  std::vector<std::string> missing;
};

// Names a file by its host path in messages, keeping the DOS path when it does not convert.
std::string HostName(const std::string& dos_path) {
  const platform::HostPath host = platform::ToHostPath(dos_path);
  return host.ok ? host.path : dos_path;
}

Shape ShapeOf(const std::vector<std::string>& names) {
  Shape shape;
  for (const std::string& name : names) (FileExists(name) ? shape.present : shape.missing).push_back(name);
  return shape;
}

}  // namespace

std::vector<std::string> MessageArea::BaseFiles() const { return {}; }
std::vector<std::string> MessageArea::OptionalFiles() const { return {}; }
std::string MessageArea::Damage() const { return {}; }

std::string MessageArea::ShortHeader(const std::string& dos_path, std::size_t header_size) {
  const std::int64_t size = FileSize(dos_path);
  // A negative size (unknown) gives no message either.
  if (size < 0 || size >= static_cast<std::int64_t>(header_size)) return {};
  return HostName(dos_path) + " is " + std::to_string(size) + " bytes, shorter than its header";
}

MsgError MessageArea::OpenCreatingMissing() {
  problem_.clear();
  const std::vector<std::string> names = BaseFiles();
  MsgError rc = OpenBase();
  if (names.empty()) return rc;
  // Another poster may be creating the same base this moment: its files
  // appear one after the other.
  for (int tries = 0; rc != 0 && tries < kShapeTries; ++tries) {
    const Shape shape = ShapeOf(names);
    // Nothing of the base exists, optional files included, so it is made; kDosFileExists means
    // another poster made it first, and the reopen below picks it up.
    if (shape.present.empty() && ShapeOf(OptionalFiles()).present.empty()) {
      const MsgError created = CreateBase(0, 0);
      if (created != 0 && created != platform::kDosFileExists) {
        const bool no_directory = created == platform::kDosFileNotFound || created == platform::kDosPathNotFound;
        problem_ = "cannot create " + HostName(names.front()) +
                   (no_directory ? ": its directory does not exist" : " (DOS error " + std::to_string(created) + ")");
        return created;
      }
    } else if (shape.missing.empty()) {
      problem_ = Damage();  // whole, and it does not open: not ours to mend
      return rc;
    } else {
      // Part of the base is there: pause so a concurrent creator can finish, then try again.
      platform::SleepMs(kLockPauseMs);
    }
    rc = OpenBase();
  }
  // Still failing after the tries: a base that is still missing files is reported with each
  // missing file named; otherwise the open's own code is returned.
  if (rc != 0) {
    const Shape shape = ShapeOf(names);
    if (!shape.missing.empty()) {
      std::string missing;
      for (const std::string& name : shape.missing) missing += (missing.empty() ? "" : ", ") + HostName(name);
      problem_ = "incomplete message base, not created: " + missing + " missing";
      return kIncompleteBase;
    }
  }
  return rc;
}

}  // namespace vs::poster
