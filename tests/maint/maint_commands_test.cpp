// vsdmaint's command table: it alone decides what runs, and the usage
// texts and the manual list what it holds.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "maint/maint_commands.h"
#include "tests/maint/maint_site.h"
#include "tests/text_checks.h"

namespace vs::testing {
namespace {

std::string ManualPage() {
  std::ifstream in(std::string(VS_SOURCE_DIR) + "/doc/man/vsdmaint.8.scd");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(MaintCommands, ManualAndHelpListEveryCommand) {
  const std::string manual = ManualPage();
  ASSERT_FALSE(manual.empty());
  const std::string help = maint::MaintHelpText();
  for (const maint::MaintCommand& command : maint::MaintCommands()) {
    const std::string word(command.word);
    SCOPED_TRACE(word);
    EXPECT_TRUE(Has(manual, "\n*vsdmaint* *" + word + "*"));  // synopsis
    EXPECT_TRUE(Has(manual, "\n*" + word + "*"));             // description
    EXPECT_TRUE(Has(help, "vsdmaint [-q] " + word));
    EXPECT_TRUE(Has(help, "\n" + word + " "));
  }
}

TEST(MaintCommands, WordsAreFoundInAnyCaseAndOnlyWhole) {
  for (const char* word : {"PACK", "freq", "Convert", "arrived"}) {
    EXPECT_NE(maint::FindMaintCommand(word), nullptr) << word;
  }
  for (const char* word : {"", "PAC", "CONVERTX", "CONVERT ", "HELP"}) {
    EXPECT_EQ(maint::FindMaintCommand(word), nullptr) << word;
  }
}

// An unknown word with CONVERT's arguments is refused and converts nothing.
TEST(MaintCommands, UnknownCommandNeverConverts) {
  MaintSite site;
  site.Write("WORK/LIST.TXT", "FOO.ZIP      1234 A file\n");
  ProcessResult r = site.Run({"CONVERTS", "LIST.TXT", "OUT"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Has(r.output, "Incorrect Command Line: CONVERTSLIST.TXTOUT"));
  EXPECT_FALSE(site.Exists("DOOR/OUT.DAT"));
}

}  // namespace
}  // namespace vs::testing
