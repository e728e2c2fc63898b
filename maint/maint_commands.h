#pragma once
// vsdmaint's commands: word, arguments, handler and usage lines. Dispatch,
// the usage screen and --help follow this table, so a new command is one
// entry in maint_commands.cpp plus its synopsis and description in
// doc/man/vsdmaint.8.scd (a test holds the manual to the table).
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace vs::maint {

// A coloured piece of the usage screen.
struct UsagePart {
  int colour;
  std::string_view text;
};

inline constexpr std::size_t kAnyCount = std::numeric_limits<std::size_t>::max();

struct MaintCommand {
  std::string_view word;       // upper case; typed in any case
  std::string_view arguments;  // "ADDRESS FILE": names of the arguments after the word
  bool takes_switches;         // "[switches]" may follow the arguments
  std::size_t least_arguments;
  std::size_t most_arguments;  // kAnyCount: no limit
  // arguments[0] is the command word. Result: the exit code.
  int (*run)(frame::BatchFrame& frame, const std::vector<std::string>& arguments);
  // The usage screen: what follows " - "; each '\n' starts a line below it.
  std::string_view screen_text;
  std::span<const UsagePart> screen_details;  // lines after it (CONVERT's switches)
  // --help: the lines beside and below the word, each ending in '\n'.
  std::string_view help_text;
};

std::span<const MaintCommand> MaintCommands();

// The command for word (any case), or nullptr.
const MaintCommand* FindMaintCommand(std::string_view word);

// The usage screen's command lines, after "Incorrect Command Line:".
void PrintCommandUsage(frame::Console& console);

// The --help text.
std::string MaintHelpText();

}  // namespace vs::maint
