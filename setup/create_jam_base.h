#pragma once
// An empty JAM message base at the place the setup record names, made only
// where no file of a base is yet: an existing base, whole or partial, is
// left exactly as it is.
#include <string>
#include <string_view>
#include <vector>

#include "setup/toolkit/terminal.h"

namespace vs::setup {

// Creates the directory of jam_base_name when needed (parents first), then
// the four files (.jhr with a fresh base header, .jdt, .jdx, .jlr) when none
// of them exists. Progress on the status bar; a key is awaited after
// "Creating Completed". Returns the failures, one readable line each.
std::vector<std::string> CreateJamBase(toolkit::Ui& ui, std::string_view jam_base_name);

// mkdir -p on DOS path text: creates each missing directory, stopping at
// the first that cannot be made. Empty result on success, else the reason.
std::string MakeDirectories(std::string_view dos_dir);

}  // namespace vs::setup
