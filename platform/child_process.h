#pragma once
// Child programs: found beside the running program, then the DOS way
// (current directory, then PATH; name matched without regard to case, ".EXE"
// optional) and started with their
// arguments as separate words, never through a shell.
#include <string>
#include <string_view>
#include <vector>

namespace vs::platform {

// The directory of the running program, so that programs installed side by
// side find each other (and their shared files) whatever the current
// directory and PATH.
std::string OwnDirectory();

// Host path of the program, or empty when not found.
std::string FindProgram(std::string_view dos_name);

struct SpawnResult {
  bool started = false;
  int error = 0;       // errno when not started
  int exit_code = -1;  // when started and exited normally
  int signal = 0;      // when killed by a signal
};

// Starts the program, waits for it. cwd empty: the current directory.
SpawnResult RunProgram(const std::string& host_program, const std::vector<std::string>& args,
                       const std::string& cwd = {});

}  // namespace vs::platform
