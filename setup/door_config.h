#pragma once
// VOSTRAND.CFG: the door kit's keyword file, written from the setup record
// on every save.
#include <string>
#include <string_view>

#include "records/setup_record.h"

namespace vs::setup {

inline constexpr std::string_view kDoorConfigName = "VOSTRAND.CFG";

// The file's bytes: each line ends with CR LF, the last one too. The lines of
// the door's own keywords (CallerName, FilesBbs, Charset, BbsTakesCreditBack,
// AfterDelivery), which the record does not
// hold, are carried over from old_file so that a save keeps the sysop's
// choice.
std::string BuildDoorConfig(const records::SetupRecord& setup, std::string_view old_file = {});

// Replaces "VOSTRAND.CFG" in the start directory as a whole; on failure
// the old file stays and error says why.
bool WriteDoorConfig(std::string_view start_dir, const records::SetupRecord& setup, std::string* error);

}  // namespace vs::setup
