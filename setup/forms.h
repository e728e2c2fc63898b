#pragma once
// The five forms over the setup record in memory: System Paths, System
// Infos, System Setup, Color Setup and Paging Info.
#include <string>

#include "records/setup_record.h"
#include "setup/toolkit/terminal.h"

namespace vs::setup {

// A typed host path ("/srv/bbs/netmail") in its DOS form through the drive
// map; other text as typed. A host path outside every mapped drive keeps
// old_value and says why in refusal.
std::string DosFormOfTypedPath(const std::string& typed, const std::string& old_value, std::string* refusal);

// Path text as stored: upper case, a trailing backslash on a non-empty
// directory; names_file strips a trailing separator again.
std::string NormalizePath(std::string value, bool names_file);

void RunPathsForm(toolkit::Ui& ui, records::SetupRecord& setup);
void RunSiteForm(toolkit::Ui& ui, records::SetupRecord& setup);
void RunSystemForm(toolkit::Ui& ui, records::SetupRecord& setup);
void RunColourForm(toolkit::Ui& ui, records::SetupRecord& setup);
void RunPagingForm(toolkit::Ui& ui, records::SetupRecord& setup);

}  // namespace vs::setup
