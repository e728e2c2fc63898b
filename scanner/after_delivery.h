#pragma once
// The sysop's command after a delivery (VOSTRAND.CFG's AfterDelivery): the
// BBS's own import (Synchronet's addfiles, Mystic's mutil, ENiGMA½'s oputil)
// lists the file at once, before the caller is told.
#include <string>
#include <vector>

#include "frame/frame.h"
#include "records/list_entry.h"

namespace vs::scanner {

// The description as one line: the entry's non-empty description lines,
// each without its line end, joined by blanks.
std::string OneLineDescription(const records::ListEntry& entry);

// Runs command (program and its own arguments) with three more: the file's
// host path, its directory's host path (received_dir, DOS text) and the
// description; no shell. Logs what ran and its exit code. True when the
// program ran and ended with code 0.
bool RunAfterDelivery(frame::BatchFrame& frame, const std::vector<std::string>& command,
                      const std::string& received_dir, const records::ListEntry& entry);

}  // namespace vs::scanner
