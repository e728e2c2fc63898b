#pragma once
// Telling the sysop why a record file could not be used.
#include <string>
#include <string_view>

#include "setup/toolkit/terminal.h"

namespace vs::setup {

// A readable reason for a DosError on the path (an unmapped drive names the
// drive and the variable).
std::string DescribeError(std::string_view dos_path, int dos_error);

// Message box: what failed on which file, and why; waits for a key.
void ReportFileError(toolkit::Ui& ui, std::string_view what, std::string_view dos_path, std::string_view reason);

}  // namespace vs::setup
