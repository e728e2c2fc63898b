#pragma once
// vsdsetup --check: every file and directory the suite reads or writes,
// tried as the user who runs it (the BBS's user, binkd's ftn), with one line
// per problem that names the host path, its owner, group and mode, and the
// command that mends it. The suite runs as several users sharing one group,
// so a file the group cannot use in a group-writable directory is a problem
// even for its owner.
#include <ostream>
#include <string>

namespace vs::setup {

// Checks the door directory of the setup record in start_dir (as
// FindStartDirectory gives it), printing each problem and a closing line on
// out. Result: 0 when the user can use everything, else kExitCheckFailed.
int CheckDoorTree(const std::string& start_dir, std::ostream& out);

}  // namespace vs::setup
