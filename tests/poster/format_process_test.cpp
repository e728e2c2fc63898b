// Two vsdimprt processes posting into one Hudson base, one Squish base and
// one Ezycom area at the same time: every message arrives whole, in each writer's order, and
// the counters match.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "poster/ezycom_base.h"
#include "poster/hudson_base.h"
#include "poster/squish_base.h"
#include "tests/poster/notice_fixture.h"
#include "tests/poster/poster_test_util.h"

namespace vs::poster {
namespace {

using testing::GetU32At;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

constexpr int kEach = 200;
const std::vector<std::string> kWriters = {"one", "two"};

// Writes kEach notices per writer and runs one poster per writer at once.
void PostFromTwoProcesses(const ScratchDir& dir, const std::string& area_switch) {
  for (const std::string& writer : kWriters) {
    std::filesystem::create_directory(dir / writer);
    for (int i = 0; i < kEach; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%04d.TMP", i);
      WriteFile(dir / writer + "/" + name,
                "%T" + writer + "\r\nmessage " + std::to_string(i) + " of " + writer + "\r\n");
    }
  }
  const std::string poster = std::string(VS_BIN_DIR) + "/vsdimprt";
  std::vector<platform::SpawnResult> results(kWriters.size());
  // The posters' console lines (an empty line per file) are not wanted in
  // the test log: their standard output, inherited from ours, goes nowhere.
  std::fflush(stdout);
  const int saved_stdout = ::dup(1);
  const int null_fd = ::open("/dev/null", O_WRONLY);
  ::dup2(null_fd, 1);
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < kWriters.size(); ++w) {
    threads.emplace_back([&, w] {
      results[w] = platform::RunProgram(poster, {area_switch, "*.TMP"}, dir / kWriters[w]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  ::dup2(saved_stdout, 1);
  ::close(saved_stdout);
  ::close(null_fd);
  for (const platform::SpawnResult& result : results) {
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exit_code, 0);
  }
}

// Reads every message of the base through its own reading calls and checks
// numbers, recipients and texts.
void ExpectAllMessages(MessageArea& base, MsgNumber first_number) {
  std::map<std::string, int> next_of_writer;
  MsgNumber expected_number = first_number;
  int count = 0;
  for (base.StepFrom(first_number); base.StepValid(); base.StepNext()) {
    ASSERT_EQ(base.ReadHeader(), 0);
    EXPECT_EQ(base.TakeMsgNumber(), expected_number++);
    const std::string writer = base.TakeTo() == "One" ? "one" : "two";
    const std::vector<std::string> lines = testing::ReadLines(base, 200);
    EXPECT_EQ(lines, std::vector<std::string>{"message " + std::to_string(next_of_writer[writer]++) + " of " + writer});
    ++count;
  }
  EXPECT_EQ(count, 2 * kEach);
  EXPECT_EQ(next_of_writer["one"], kEach);
  EXPECT_EQ(next_of_writer["two"], kEach);
}

TEST(FormatProcess, TwoPostersIntoOneHudsonBaseLoseNothing) {
  ScratchDir dir;  // no base yet: the two posters meet at its creation too
  PostFromTwoProcesses(dir, "/AH001" + dir.path());

  const std::string info = ReadFile(dir / "MSGINFO.BBS");
  EXPECT_EQ(GetU32At(info, 0) & 0xFFFF, 1u) << "LowMsg";
  EXPECT_EQ(GetU32At(info, 2) & 0xFFFF, 2u * kEach) << "HighMsg";
  EXPECT_EQ(GetU32At(info, 4) & 0xFFFF, 2u * kEach) << "TotalMsgs";
  EXPECT_EQ(GetU32At(info, 6) & 0xFFFF, 2u * kEach) << "TotalActive of board 1";
  EXPECT_EQ(std::filesystem::file_size(dir / "MSGHDR.BBS"), 2u * kEach * kHudsonHeaderSize);
  EXPECT_EQ(std::filesystem::file_size(dir / "MSGIDX.BBS"), 2u * kEach * kHudsonIdxSize);
  EXPECT_EQ(std::filesystem::file_size(dir / "MSGTOIDX.BBS"), 2u * kEach * kHudsonToIdxSize);
  EXPECT_EQ(std::filesystem::file_size(dir / "MSGTXT.BBS"), 2u * kEach * kHudsonBlockSize);

  HudsonBase base;
  base.AttachPath("001" + dir.path());
  ASSERT_EQ(base.OpenBase(), 0);
  ExpectAllMessages(base, 1);
}

TEST(FormatProcess, TwoPostersIntoOneSquishBaseLoseNothing) {
  ScratchDir dir;
  {
    SquishBase create;
    create.AttachPath(dir / "BASE");
    ASSERT_EQ(create.CreateBase(0, 0), 0);
  }
  PostFromTwoProcesses(dir, "/AS" + dir / "BASE");

  const std::string sqd = ReadFile(dir / "BASE.sqd");
  EXPECT_EQ(GetU32At(sqd, 4), 2u * kEach) << "message count";
  EXPECT_EQ(GetU32At(sqd, 8), 2u * kEach) << "high message";
  EXPECT_EQ(GetU32At(sqd, 20), 2u * kEach + 1) << "next identifier";
  EXPECT_EQ(GetU32At(sqd, 120), sqd.size()) << "end of file";
  EXPECT_EQ(std::filesystem::file_size(dir / "BASE.sqi"), 2u * kEach * kSquishIndexSize);
  // The frame chain links all messages both ways.
  int chained = 0;
  std::uint32_t previous = 0;
  for (std::uint32_t frame = GetU32At(sqd, 104); frame != 0 && chained <= 2 * kEach; frame = GetU32At(sqd, frame + 4)) {
    EXPECT_EQ(GetU32At(sqd, frame + 8), previous);
    previous = frame;
    ++chained;
  }
  EXPECT_EQ(chained, 2 * kEach);
  EXPECT_EQ(previous, GetU32At(sqd, 108)) << "last frame";

  SquishBase base;
  base.AttachPath(dir / "BASE");
  ASSERT_EQ(base.OpenBase(), 0);
  ExpectAllMessages(base, 1);
}

TEST(FormatProcess, TwoPostersIntoOneEzycomAreaLoseNothing) {
  ScratchDir dir;
  PostFromTwoProcesses(dir, "/AE0001" + dir.path());
  EXPECT_EQ(std::filesystem::file_size(dir / "AREA1/MsgH001.BBS"), 2u * kEach * kEzycomHeaderSize);
  EXPECT_EQ(std::filesystem::file_size(dir / "MsgFast.Bbs"), 2u * kEach * kEzycomFastSize);
  EXPECT_EQ(GetU32At(ReadFile(dir / "MsgCount.Bbs"), 0) & 0xFFFF, 2u * kEach);

  EzycomBase base;
  base.AttachPath("0001" + dir.path());
  ASSERT_EQ(base.OpenBase(), 0);
  ExpectAllMessages(base, 1);
}

}  // namespace
}  // namespace vs::poster
