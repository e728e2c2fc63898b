// Each program's exit codes are named in its one header; its manual page's
// EXIT STATUS table lists exactly those codes (rows that are ranges, such
// as "18-19", are codes kept free and name none).
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "door/vostrand_exit_codes.h"
#include "maint/vsdmaint_exit_codes.h"
#include "poster/poster_run.h"
#include "scanner/vsdscan_exit_codes.h"
#include "setup/vsdsetup_exit_codes.h"
#include "tools/polyxarc/extract.h"

namespace {

// Reads doc/man/<page> from the source tree and returns the codes in its EXIT STATUS section, from
// that heading up to the next "# " heading. Only a row that is exactly a bar, two spaces and
// digits counts, so a range row such as "18-19" is left out because the regex needs a newline
// straight after the digits.
std::set<int> ManualCodes(const std::string& page) {
  std::ifstream in(std::string(VS_SOURCE_DIR) + "/doc/man/" + page);
  std::stringstream text;
  text << in.rdbuf();
  const std::string manual = text.str();
  const std::size_t start = manual.find("\n# EXIT STATUS\n");
  EXPECT_NE(start, std::string::npos) << page;
  // The search starts one past the heading's own leading newline so it finds the next heading;
  // with no later heading, end is npos and substr takes the rest of the page.
  const std::size_t end = manual.find("\n# ", start + 1);
  const std::string table = manual.substr(start, end - start);
  std::set<int> codes;
  // For example, a row "|  18" gives 18, while "|  18-19" does not match.
  const std::regex row("\n\\|  ([0-9]+)\n");
  for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it)
    codes.insert(std::stoi((*it)[1]));
  return codes;
}

TEST(ExitCodes, EachManualListsTheCodesOfItsProgram) {
  namespace scan = vs::scanner;
  namespace maint = vs::maint;
  namespace door = vs::door;
  namespace setup = vs::setup;
  namespace poster = vs::poster;
  namespace arc = vs::polyxarc;
  // Each page is paired with the codes named in its program's header. Some sets add 0 literally,
  // while others take every value from constants. Constants that share a value become one element
  // of the set.
  const struct {
    const char* page;
    std::set<int> codes;
  } kPrograms[] = {
      {"vsdscan.8.scd",
       {0, scan::kExitSystemsMissing, scan::kExitUsage, scan::kExitProgramMissing, scan::kExitSetupUnreadable,
        scan::kExitLogUnavailable, scan::kExitDriveUnmapped, scan::kExitQueueUnavailable, scan::kExitWorkKept,
        scan::kExitMoveFailed, scan::kExitDirectoryUnusable, scan::kExitAfterDeliveryFailed}},
      {"vsdmaint.8.scd",
       {0,
        maint::kExitUsage,
        maint::kExitConvertCannotOpen,
        maint::kExitProgramMissing,
        maint::kExitSetupUnreadable,
        maint::kExitLogUnavailable,
        maint::kExitDriveUnmapped,
        maint::kExitQueueUnavailable,
        maint::kExitWorkKept,
        maint::kExitConvertEmptyListing,
        maint::kExitNotAMasterList,
        maint::kExitArrivalRefused,
        maint::kExitListUnreadable,
        maint::kExitListEmpty,
        maint::kExitListNotConverted,
        maint::kExitNoSystems,
        maint::kExitListNotKept,
        maint::kExitListRequestFailed,
        maint::kExitListingRefused,
        maint::kExitRequestDirectoryUnusable,
        maint::kExitStatsNotWritten,
        maint::kExitHistoryUnreadable}},
      {"vostrand.1.scd",
       {door::kExitAccountsUnusable, door::kExitUsage, door::kExitCarrierLost, door::kExitTimeLimit,
        door::kExitInactivity, door::kExitNoDropFile, door::kExitQuit, door::kExitLogOff, door::kExitNotSetUp,
        door::kExitOutOfMemory}},
      {"vsdsetup.8.scd",
       {0, setup::kExitCannotStart, setup::kExitUsage, setup::kExitLayoutRefused, setup::kExitLayoutFailed,
        setup::kExitCheckFailed}},
      {"vsdimprt.1.scd",
       {poster::kPosted, poster::kExitNoParameter, poster::kExitUsage, poster::kTextUnreadable,
        poster::kBaseUnavailable, poster::kSaveFailed, poster::kExitDriveUnmapped}},
      {"polyxarc.1.scd",
       {arc::kExtractOk, arc::kExtractUsage, arc::kExtractBadArchive, arc::kExtractWriteFailed, arc::kExtractTooLarge}},
  };
  // Set equality fails both for a header code the manual lacks and for a manual row no constant
  // names; the page name tells which manual differs.
  for (const auto& program : kPrograms) EXPECT_EQ(ManualCodes(program.page), program.codes) << program.page;
}

}  // namespace
