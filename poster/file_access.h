#pragma once
// File access of the message-base formats: every base file is opened shared
// (deny none) and may be open in other programs at the same time; writers of
// JAM, Hudson and Squish exclude each other only by byte-range locks. Results
// are 0 or a DOS error number (platform/dos_error.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace vs::poster {

inline constexpr int kRetryCount = platform::kOpenRetryCount;  // tries of an open or a lock
inline constexpr int kLockPauseMs = 100;                       // pause after a refused lock
inline constexpr int kNoSuchFile = 8888;                       // ReadWholeBlock on a missing file
// A base that another program is creating this moment looks incomplete for
// an instant: its shape is looked at this many times, kLockPauseMs apart.
inline constexpr int kShapeTries = 5;

// Open an existing file deny-none, read only (mode 0x40) or read and write
// (mode 0x42), retrying kRetryCount times, platform::kRetryOpenPauseMs apart,
// while access is denied. The three find a file's host path once per run
// (per thread) and open that from then on, while the file is there.
int OpenForReading(platform::File& file, std::string_view dos_path);
int OpenForWriting(platform::File& file, std::string_view dos_path);
// Read and write, deny none, created when missing.
int OpenOrCreate(platform::File& file, std::string_view dos_path);
// As OpenForReading, for a host path as a directory search found it.
int OpenHostForReading(platform::File& file, const std::string& host_path, int tries = kRetryCount);

// Exactly size bytes at offset; a short read is kDosReadFault.
int ReadAt(platform::File& file, std::int64_t offset, void* buffer, std::size_t size);
// Up to size bytes at offset: the count read, or -1 on error.
long ReadUpTo(platform::File& file, std::int64_t offset, void* buffer, std::size_t size);
int WriteAt(platform::File& file, std::int64_t offset, const void* buffer, std::size_t size);
// Writes at the current end of the file; *offset gets where it went.
int Append(platform::File& file, const void* buffer, std::size_t size, std::int64_t* offset = nullptr);

// Byte-range lock with up to 150 tries 100 ms apart; then kDosLockViolation.
int LockRange(platform::File& file, std::int64_t offset, std::int64_t length);
int UnlockRange(platform::File& file, std::int64_t offset, std::int64_t length);
// Makes what was written durable (the DOS directory-entry commit).
void FlushHandle(platform::File& file);

// Whole-file transfers: open, seek, transfer, close.
int ReadWholeBlock(std::string_view dos_path, void* buffer, std::size_t size, std::int64_t offset);
// Creates the file when missing; size 0 at offset 0 only makes sure it exists.
int WriteWholeBlock(std::string_view dos_path, const void* buffer, std::size_t size, std::int64_t offset);
// Appends zero bytes until the file (created when missing) has size bytes.
int ExtendWithZeros(std::string_view dos_path, std::int64_t size);

bool FileExists(std::string_view dos_path);
std::int64_t FileSize(std::string_view dos_path);  // -1 when not found
bool DeleteFile(std::string_view dos_path);

// Creates an empty temporary file beside dos_path, to be renamed to it (or
// to a name beside it), and returns its host path; empty when that fails.
// One that a killed run leaves is removed by a later run.
std::string MakeTempFile(std::string_view dos_path);

// Creates dos_path holding size bytes, made whole and synced under a
// temporary name and renamed into place, never over a file that exists.
// Result: 0, kDosFileExists when it exists, or another DOS error.
int CreateWholeFile(std::string_view dos_path, const void* buffer, std::size_t size);

// Creates a missing directory (its parent must exist); an existing one, in
// any case, is kept. Result: 0 or kDosPathNotFound.
int MakeDirectory(std::string_view dos_dir);

// Puts a finished temporary file (MakeTempFile) in place as a new file,
// durably and without ever replacing an existing target. Result: 0,
// kDosFileExists when the target exists, or another DOS error.
int RenameNoReplace(const std::string& host_from, const std::string& host_to);

// The ordinary files (read-only and archive mask) that a name or wildcard
// matches, each as a full host path (relative patterns are taken from the
// current directory), in directory-search order. ok is false when the
// pattern's directory cannot be read.
struct FullNames {
  bool ok = false;
  std::vector<std::string> paths;
};
FullNames FindFullNames(std::string_view dos_pattern);

}  // namespace vs::poster
