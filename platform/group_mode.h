#pragma once
// The file-mode rule of a suite run by several Unix users sharing one group
// (the BBS's user, the mailer's ftn): what a program creates or replaces
// inside a group-writable directory is readable and writable by that
// directory's group whatever the umask, as git does with
// core.sharedRepository=group. Only group bits are ever added, never world
// bits; elsewhere the umask alone decides.
#include <sys/types.h>

#include <string>

namespace vs::platform {

// The mode a plain create gives a file under the process's umask (0664
// under umask 002).
mode_t NewFileMode();

// The rule as arithmetic: made is the new file's or directory's mode, dir_mode
// its directory's. A group-writable directory adds group read and write (and
// search, for a directory or an executable), and a setgid directory passes
// its setgid bit on to a new directory.
mode_t GroupSharedMode(mode_t made, mode_t dir_mode, bool is_directory);

// Applies the rule to the file or directory just made (or about to replace
// another) that fd holds, named host_path: its directory's group and mode
// bits. A step the system refuses (another user's file, a group this user
// is not in) is skipped: the file stays as the umask made it.
void ShareWithDirectoryGroup(int fd, const std::string& host_path);
// The same by name, for files another library creates (SQLite's -wal and
// -shm); a missing file is skipped.
void ShareWithDirectoryGroup(const std::string& host_path);

// open(2) that creates a missing file (O_CREAT is implied; O_EXCL in oflags
// still refuses an existing one): the rule is applied when this call made
// the file, and an existing file keeps its mode. Result: the descriptor, or
// -1 with errno set.
int OpenCreatingShared(const std::string& host_path, int oflags);

// mkdir(2) with the rule applied. Result: 0 or the errno (EEXIST when the
// name exists).
int MakeSharedDirectory(const std::string& host_path);
// Each missing directory of host_path in turn, as mkdir -p does. Result: 0
// or the errno; failed_part gets the directory that could not be made.
int MakeSharedDirectories(const std::string& host_path, std::string* failed_part = nullptr);

}  // namespace vs::platform
