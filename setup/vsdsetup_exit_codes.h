#pragma once
// Every exit code of vsdsetup, as vsdsetup(8) lists them: the one list to
// read and to add to.

namespace vs::setup {

inline constexpr int kExitCannotStart = 1;    // no setup record and none can be made, or no terminal
inline constexpr int kExitUsage = 2;          // an unknown argument, or --init without what it needs
inline constexpr int kExitLayoutRefused = 3;  // --init: a setup record is there already, or a path is outside the map
inline constexpr int kExitLayoutFailed = 4;   // --init: a directory or file could not be made
inline constexpr int kExitCheckFailed = 5;    // --check: some file or directory cannot be used (each one listed)

}  // namespace vs::setup
