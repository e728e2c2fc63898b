#pragma once
// Loading VSDSETUP.CFG: the door's, the batch programs' and the setup
// program's way, and the seeding of a new record.
#include <functional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "records/setup_record.h"

namespace vs::records {

inline constexpr std::string_view kSetupFileName = "VSDSETUP.CFG";

enum class SetupLoad {
  kLoaded,
  kCannotOpen,  // missing or not readable
  kShortRead,   // fewer than 1018 bytes (batch programs only)
};

// Door: opens dos_path read-only without denying anyone; a short file leaves
// the missing bytes zero (never kShortRead).
SetupLoad LoadSetupForDoor(std::string_view dos_path, SetupRecord& out);

// "VSDSETUP.CFG" in start_dir.
std::string SetupFilePath(std::string_view start_dir);

// Scanner and maintenance: "VSDSETUP.CFG" in start_dir; the whole record
// must be there.
SetupLoad LoadSetupForBatch(std::string_view start_dir, SetupRecord& out);

// The batch programs' door directory: DoorDir when not empty, else the start
// directory with a backslash.
std::string BatchDoorDirectory(const SetupRecord& setup, std::string_view start_dir);

// Empty when every drive the record's paths name is mapped; otherwise the
// drive-map message with the field it comes from. The swap directory, which
// nothing on Linux uses, is not checked.
std::string SetupDriveError(const SetupRecord& setup);

// A new record's daily request limit per caller.
inline constexpr std::int16_t kDefaultMaxFreqs = 10;

// A new record for door directory door_dir (DOS form), seeded from the
// mailer named by "IM" or "FD" when its configuration can be read. Nothing
// else is made up: the mailer's paths, names and address stay empty for the
// sysop to give.
SetupRecord NewSetupRecord(std::string_view door_dir);

// The mailer part of seeding: copies the fields out of the first 14699 bytes
// of a SETUP.FD / FD.SYS image (shorter images read as zero beyond their end).
void SeedFromMailer(std::string_view config_bytes, std::string_view semaphore_name, SetupRecord& record);

// True when the 7 raw LockedBps bytes hold only NUL, blanks and digits.
bool LockedBpsValid(const platform::Byte* raw);

// The setup program's record file: open from start-up to the end of the run.
class SetupFile {
 public:
  // Opens "VSDSETUP.CFG" in start_dir for reading and writing; when it does
  // not exist, creates it with NewSetupRecord(start_dir). Then loads it: a
  // short file reads zeros, a LockedBps holding anything but digits, blanks
  // and NULs is cleared. created tells whether the file was made now.
  // Result: 0 or a DosError.
  int OpenOrCreate(std::string_view start_dir, SetupRecord& out, bool& created);
  // Replaces the file with the record, whole or not at all: a failed write
  // leaves the old record. Result: 0 or a DosError.
  int Save(const SetupRecord& record);

 private:
  platform::File file_;
  std::string path_;
};

}  // namespace vs::records
