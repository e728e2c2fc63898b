#pragma once
// An empty JAM message base at the place the setup record names.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "setup/toolkit/terminal.h"

namespace vs::setup {

// The 1024-byte base header: "JAM\0", DateCreated, ModCounter 0,
// ActiveMsgs 0, PasswordCRC 0xFFFFFFFF, BaseMsgNum 1, reserved zero.
std::string JamBaseHeader(std::time_t created);

// Creates the directory of jam_base_name when needed (parents first), then
// creates or empties the four files (.jhr with the header, .jdt, .jdx,
// .jlr). Progress on the status bar; a key is awaited after "Creating
// Completed". Returns the failures, one readable line each.
std::vector<std::string> CreateJamBase(toolkit::Ui& ui, std::string_view jam_base_name);

// The four files alone, without the screen: created or emptied. Returns the
// failures, one readable line each.
std::vector<std::string> CreateJamBaseFiles(std::string_view jam_base_name);

// mkdir -p on DOS path text: creates each missing directory, stopping at
// the first that cannot be made. Empty result on success, else the reason.
std::string MakeDirectories(std::string_view dos_dir);

}  // namespace vs::setup
