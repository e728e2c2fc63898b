// The base that a run keeps open for all its text files: a message still
// goes where readers find it when another program has packed the base into
// new files since the last one, and a note of cut text belongs to its own
// message.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "poster/base_factory.h"
#include "poster/poster_run.h"
#include "tests/poster/notice_fixture.h"
#include "tests/poster/poster_test_util.h"

namespace vs::poster {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

// The area switch's value for a base in a directory.
struct Format {
  const char* name;
  std::string (*area)(const std::string& dir);
};

const Format kHeldOpenFormats[] = {
    {"JAM", [](const std::string& dir) { return "J" + dir + "/BASE"; }},
    {"Squish", [](const std::string& dir) { return "S" + dir + "/BASE"; }},
    {"Hudson", [](const std::string& dir) { return "H001" + dir + "/"; }},
    {"Ezycom", [](const std::string& dir) { return "E0001" + dir + "/"; }},
};

PostResult Post(RunArea& area, const std::string& area_spec, const std::string& text_path, std::string_view text,
                std::string* console_text = nullptr) {
  WriteFile(text_path, text);
  PostSettings settings;
  settings.area_spec = area_spec;
  std::ostringstream console;
  const PostResult result = PostTextFile(settings, text_path, area, console);
  if (console_text != nullptr) *console_text = console.str();
  return result;
}

// What a pack does: every file of the base replaced by a new one under its name.
void MoveFilesOver(const std::string& from, const std::string& to) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(from)) {
    const std::filesystem::path target = to / std::filesystem::relative(entry.path(), from);
    if (entry.is_directory()) {
      std::filesystem::create_directories(target);
    } else {
      std::filesystem::rename(entry.path(), target);
    }
  }
}

std::vector<std::string> TextsIn(const std::string& area_spec) {
  std::unique_ptr<MessageArea> base = MakeMessageArea(area_spec[0]);
  base->AttachPath(area_spec.substr(1));
  EXPECT_EQ(base->OpenBase(), 0);
  std::vector<std::string> texts;
  for (base->StepFrom(1); base->StepValid(); base->StepNext()) {
    EXPECT_EQ(base->ReadHeader(), 0);
    const std::vector<std::string> lines = testing::ReadLines(*base, 200);
    texts.push_back(lines.empty() ? std::string() : lines.front());
  }
  base->CloseBase();
  return texts;
}

TEST(RunArea, MessageAfterAPackGoesIntoTheNewFiles) {
  for (const Format& format : kHeldOpenFormats) {
    SCOPED_TRACE(format.name);
    ScratchDir dir;
    std::filesystem::create_directories(dir / "live");
    std::filesystem::create_directories(dir / "packed");
    const std::string live = format.area(dir / "live");
    RunArea area(live);
    ASSERT_EQ(Post(area, live, dir / "A.TMP", "first\r\n"), kPosted);

    RunArea packed(format.area(dir / "packed"));
    ASSERT_NE(packed.Open(), nullptr);
    packed.Close();
    MoveFilesOver(dir / "packed", dir / "live");

    ASSERT_EQ(Post(area, live, dir / "B.TMP", "second\r\n"), kPosted);
    area.Close();
    EXPECT_EQ(TextsIn(live), std::vector<std::string>{"second"});
  }
}

TEST(RunArea, TextCutIsSaidOfItsOwnMessageOnly) {
  ScratchDir dir;
  const std::string hudson = "H001" + dir.path() + "/";  // holds 16,320 characters
  std::string long_text;
  for (int line = 0; line < 200; ++line) long_text += std::string(99, 'x') + "\r\n";
  RunArea area(hudson);
  std::string console;
  ASSERT_EQ(Post(area, hudson, dir / "A.TMP", long_text, &console), kPosted);
  EXPECT_NE(console.find("Message text cut"), std::string::npos);
  ASSERT_EQ(Post(area, hudson, dir / "B.TMP", "short\r\n", &console), kPosted);
  EXPECT_EQ(console, "\n");
}

}  // namespace
}  // namespace vs::poster
