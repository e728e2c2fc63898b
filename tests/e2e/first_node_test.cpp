// A sysop's first node, from the installed docs: the build is installed
// into a scratch root as the package lays it out, and the blocks of the
// installed guide's "First node in ten minutes" that the BBS's user runs
// are run as they stand, under env -i, with /srv/bbs, /etc/default/vostrand
// and /var/lib/vostrand moved into the scratch root: the door directory is
// laid out, the door visited on a pty, the arrived file delivered, the
// queue packed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/bytes.h"
#include "tests/door/door_fixture.h"
#include "tests/scanner/scan_fixture.h"
#include "tests/text_checks.h"

namespace vs::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The code blocks of the guide section (list-item blocks, indented by
// eight), dedented, in order.
std::vector<std::string> SectionBlocks(const std::string& guide, const std::string& heading) {
  std::vector<std::string> blocks;
  const std::size_t start = guide.find("\n" + heading + "\n");
  if (start == std::string::npos) return blocks;
  const std::size_t end = guide.find("\n## ", start + 1);
  std::istringstream section(guide.substr(start, end - start));
  std::string line, block;
  while (std::getline(section, line)) {
    if (line.rfind("        ", 0) == 0) {
      block += line.substr(8) + "\n";
    } else if (!block.empty()) {
      blocks.push_back(block);
      block.clear();
    }
  }
  if (!block.empty()) blocks.push_back(block);
  return blocks;
}

TEST(FirstNode, TheInstalledGuideStepsGiveANodeThatDelivers) {
  DoorFixture scratch;  // only for its directory and helpers
  const std::string root = scratch.Host("root");
  const std::string prefix = root + "/usr";
  ProcessResult install =
      RunProcess("/usr/bin/cmake", {"--install", std::string(VS_BIN_DIR) + "/..", "--prefix", prefix},
                 {"PATH=/usr/bin:/bin"}, scratch.path(), scratch.Host("install.txt"));
  ASSERT_EQ(install.exit_code, 0) << install.output;

  const std::string guide = ReadText(prefix + "/share/doc/vostrand/guide.md");
  std::vector<std::string> steps;
  for (const std::string& block : SectionBlocks(guide, "## First node in ten minutes")) {
    if (block.rfind("# as bbs", 0) == 0) steps.push_back(block);
  }
  ASSERT_EQ(steps.size(), 3u) << "the BBS user's blocks: lay out, door, delivery";

  // What the root block does, in the scratch root.
  const std::string bbs = root + "/srv/bbs", work = root + "/var/lib/vostrand",
                    env_file = root + "/etc/default/vostrand";
  auto moved = [&](const std::string& text) {
    return ReplaceAll(ReplaceAll(ReplaceAll(text, "/srv/bbs", bbs), "/etc/default/vostrand", env_file),
                      "/var/lib/vostrand", work);
  };
  fs::create_directories(bbs);
  fs::create_directories(work);
  WriteText(env_file, moved(ReadText(prefix + "/share/doc/vostrand/examples/vostrand.env")));
  // The remote's file listing, as the sysop got it.
  WriteText(bbs + "/NODEB.TXT",
            "HELLO.ZIP        1000  01-02-26  Greetings from node B\r\n"
            "OTHER.ZIP        2000  01-02-26  Something else\r\n");
  const std::vector<std::string> clean_env = {"PATH=" + prefix + "/bin:/usr/bin:/bin", "HOME=" + bbs};
  auto run_step = [&](int index) {
    const std::string script = scratch.Host("step" + std::to_string(index) + ".sh");
    WriteText(script, moved(steps[index]));
    return RunProcess("/usr/bin/env", {"-i", clean_env[0], clean_env[1], "/bin/sh", "-e", script}, {}, bbs,
                      scratch.Host("step" + std::to_string(index) + ".txt"));
  };

  // 2. The door directory and the remote's list.
  const ProcessResult layout = run_step(0);
  ASSERT_EQ(layout.exit_code, 0) << layout.output;
  EXPECT_TRUE(fs::exists(bbs + "/vostrand/VSDSETUP.CFG"));
  EXPECT_TRUE(fs::exists(bbs + "/vostrand/NODEB.DAT")) << layout.output;

  // 4. The door at the sysop's terminal: a pty, a clean environment.
  const std::string door_script = scratch.Host("door.sh");
  WriteText(door_script, moved(steps[1]));
  {
    DoorProcess door(
        bbs,
        {"-qfec", "exec /usr/bin/env -i " + clean_env[0] + " " + clean_env[1] + " TERM=vt100 /bin/sh -e " + door_script,
         "/dev/null"},
        {}, "/usr/bin/script");
    ASSERT_TRUE(door.Expect("Enter to Sysop] > "));
    door.Send("\r");
    ASSERT_TRUE(door.Expect("Online File Requests for FidoNet"));  // the installed logon screen
    door.Send("\r");
    ToMenu(door);
    EXPECT_EQ(RequestFirstFileAndQuit(door), 10) << door.output();
  }
  EXPECT_EQ(ReadText(bbs + "/binkd/outbound/00fa00c8.req"), "HELLO.ZIP\r\n");
  EXPECT_FALSE(Has(ReadText(bbs + "/vostrand/VSD000.LOG"), "Unable to locate Vostrand logon screen file"));

  // binkd brings the file; 5. delivery and PACK.
  WriteText(bbs + "/binkd/inbound/HELLO.ZIP", "the requested file\n");
  const ProcessResult delivery = run_step(2);
  ASSERT_EQ(delivery.exit_code, 0) << delivery.output;
  EXPECT_EQ(ReadText(bbs + "/vostrand/RECEIVED/HELLO.ZIP"), "the requested file\n");
  const std::string jhr = ReadText(bbs + "/msg/FREQ.jhr");
  ASSERT_GE(jhr.size(), 16u);
  EXPECT_EQ(platform::GetU32(reinterpret_cast<const platform::Byte*>(jhr.data()) + 12), 1u);  // one notice
  EXPECT_TRUE(Has(ReadText(bbs + "/msg/FREQ.jdt"), "HELLO.ZIP"));
  // Under env -i (the C locale) the console is ASCII, and the log's last
  // line is whole.
  for (char c : delivery.output) EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << delivery.output;
  const std::string log = ReadText(bbs + "/vostrand/VSD001.LOG");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n');
}

}  // namespace
}  // namespace vs::testing
