#pragma once
// The CONVERT command: a remote system's text listing into its list
// database (door directory, OUTFNAME, ".DAT"), with the console lines, the
// log entries and the report.
#include <string>

#include "maint/convert_settings.h"
#include "frame/frame.h"
#include "maint/vsdmaint_exit_codes.h"

namespace vs::maint {

// Result: the exit code (0 after a normal run).
int ConvertListing(frame::BatchFrame& frame, const std::string& listing_name, const std::string& out_name,
                   const ConvertSettings& settings);

struct ConvertOutcome {
  int exit_code = 0;
  long converted = 0;  // entries written
};

// The same; with keep_old_when_empty a run that converts no entry leaves the
// old database as it was and ends with kExitConvertEmptyListing, so a broken
// listing from outside never takes the place of a working database.
ConvertOutcome ConvertListingChecked(frame::BatchFrame& frame, const std::string& listing_name,
                                     const std::string& out_name, const ConvertSettings& settings,
                                     bool keep_old_when_empty);

}  // namespace vs::maint
