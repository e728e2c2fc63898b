// The notice run through the poster: its exit status decides, and a notice
// longer than the base holds is known to be cut.
#include "notice/caller_notice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/platform/temp_dir.h"

namespace vs::notice {
namespace {

class CallerNoticeTest : public ::testing::Test {
 protected:
  CallerNoticeTest() : old_cwd_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
    console_ = std::fopen((dir_ / "console.txt").c_str(), "wb");
  }
  ~CallerNoticeTest() override {
    std::fclose(console_);
    std::filesystem::current_path(old_cwd_);
  }

  // Runs PostToCaller with a poster that keeps what it was given and ends
  // with exit_code (or is not started when exit_code < 0).
  PosterRun Post(std::uint16_t base_type, const std::string& text, int exit_code) {
    frame::BatchFrame frame(frame::BatchProgram::kScanner, frame::Console(console_, false, frame::ConsoleText::kCp437));
    frame.setup.MessageBaseType = base_type;
    frame.run_program = [&](const std::string&, const std::vector<std::string>&) {
      platform::SpawnResult run;
      if (exit_code < 0) {
        run.error = ENOENT;
        return run;
      }
      run.started = true;
      run.exit_code = exit_code;
      // A failing poster keeps the text beside it.
      if (exit_code != 0) std::filesystem::rename(kNoticeFile, std::string(kNoticeFile) + ".unposted");
      return run;
    };
    return PostToCaller(frame, "vsdimprt", text, "Ann Able");
  }

  testing::TempDir dir_;
  std::filesystem::path old_cwd_;
  std::FILE* console_ = nullptr;
};

TEST_F(CallerNoticeTest, OnlyExitCodeZeroCountsAsPostedAndNoCopyIsLeft) {
  struct Case {
    int exit_code;
    bool posted;
  };
  for (const Case& c : {Case{0, true}, Case{4, false}, Case{5, false}, Case{-1, false}}) {
    const PosterRun run = Post(records::kBaseJam, "\n Ann Able:\n text", c.exit_code);
    EXPECT_EQ(run.posted(), c.posted) << c.exit_code;
    EXPECT_TRUE(run.written);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "VOSTRAND.TMP"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "VOSTRAND.TMP.unposted")) << c.exit_code;
  }
  EXPECT_EQ(PosterFailureText(Post(records::kBaseJam, "x", 4).run),
            "exit code 4: the message base could not be opened");
}

TEST_F(CallerNoticeTest, NoticeLongerThanTheBaseHoldsIsKnownToBeCut) {
  const std::string long_notice(20000, 'x');
  EXPECT_TRUE(Post(0, long_notice, 0).cut());                      // Hudson: 16,320 characters
  EXPECT_TRUE(Post(records::kBaseEzycom, long_notice, 0).cut());   // 16,001
  EXPECT_FALSE(Post(records::kBaseSquish, long_notice, 0).cut());  // 34,000
  EXPECT_FALSE(Post(records::kBaseJam, long_notice, 0).cut());
}

}  // namespace
}  // namespace vs::notice
