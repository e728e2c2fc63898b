// DOS names and CP437 words fold by the ASCII rule whatever the locale.
// Under Turkish the C library's toupper makes "i" a dotted capital
// (ISO-8859-9) or leaves it alone (UTF-8), and Latin-1-like locales count
// 0xC4 as a letter; none of that may reach a name comparison.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/dos_path.h"
#include "platform/find_files.h"
#include "tests/platform/temp_dir.h"

namespace vs::testing {
namespace {

using platform::EqualsIgnoreCase;
using platform::UpperAscii;

class TurkishLocales : public ::testing::Test {
 protected:
  // Made with localedef in the test's own directory: the machine needs only
  // the locale sources (Debian's locales package), not generated locales.
  static void SetUpTestSuite() {
    locales_ = new TempDir;
    for (const char* charset : {"ISO-8859-9", "UTF-8"}) {
      const std::string name = std::string("tr_TR.") + charset;
      const std::string command =
          "localedef -i tr_TR -f " + std::string(charset) + " '" + (*locales_ / name) + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) == 0) made_.push_back(name);
    }
  }
  static void TearDownTestSuite() {
    delete locales_;
    locales_ = nullptr;
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
  }

  // Switches the process to each Turkish locale that could be made.
  std::vector<std::string> UsableLocales() {
    setenv("LOCPATH", locales_->path().c_str(), 1);
    std::vector<std::string> usable;
    for (const std::string& name : made_) {
      if (std::setlocale(LC_ALL, name.c_str()) != nullptr) usable.push_back(name);
    }
    return usable;
  }

  static TempDir* locales_;
  static std::vector<std::string> made_;
};

TempDir* TurkishLocales::locales_ = nullptr;
std::vector<std::string> TurkishLocales::made_;

TEST_F(TurkishLocales, NamesFoldByTheAsciiRule) {
  TempDir site;
  site.Write("bbs/dorinfo1.def", "x");
  site.Write("bbs/list.zip", "x");
  const std::vector<std::string> usable = UsableLocales();
  if (usable.empty()) GTEST_SKIP() << "no Turkish locale can be made here (localedef, locales)";
  for (const std::string& name : usable) {
    SCOPED_TRACE(name);
    ASSERT_NE(std::setlocale(LC_ALL, name.c_str()), nullptr);
    EXPECT_EQ(UpperAscii("dorinfo1.def"), "DORINFO1.DEF");
    EXPECT_EQ(platform::LowerAscii("LIST.ZIP"), "list.zip");
    EXPECT_TRUE(EqualsIgnoreCase("list.zip", "LIST.ZIP"));
    EXPECT_TRUE(EqualsIgnoreCase("bright white", "BRIGHT WHITE"));
    // Dotted and dotless i of ISO-8859-9 are no ASCII letters: left alone.
    EXPECT_FALSE(EqualsIgnoreCase("\xDD", "i"));
    EXPECT_FALSE(EqualsIgnoreCase("\xFD", "I"));
    EXPECT_EQ(UpperAscii("\xFD\xDD"), "\xFD\xDD");
    EXPECT_FALSE(platform::IsAsciiLetter('\xC4'));
    EXPECT_TRUE(platform::DosPatternMatches("DORINFO?.DEF", "dorinfo1.def"));

    const platform::FindResult found = platform::FindFiles(site.path() + "BBS\\DORINFO?.DEF");
    ASSERT_TRUE(found.ok);
    ASSERT_EQ(found.files.size(), 1u);
    EXPECT_EQ(found.files[0].name, "dorinfo1.def");
    const platform::HostPath host = platform::ToHostPath(site.path() + "BBS\\LIST.ZIP");
    ASSERT_TRUE(host.ok) << host.error;
    EXPECT_EQ(host.path, site.path() + "bbs/list.zip");
  }
}

}  // namespace
}  // namespace vs::testing
