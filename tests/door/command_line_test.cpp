// The door's command line, word by word.
#include <gtest/gtest.h>

#include "door/command_line.h"

namespace vs::door {
namespace {

TEST(DoorCommandLine, SwitchesLetterOptionsAndIgnoredWords) {
  const DoorOptions options = ParseCommandLine(
      {"-np", "/NO", "-nodate", "NOPAGE", "/l", "-Sc:\\bbs\\node1", "-C200", "/u15", "-dc:\\door", "-X", "-"});
  EXPECT_TRUE(options.no_paging);
  EXPECT_TRUE(options.no_logoff);
  EXPECT_TRUE(options.no_dates);
  EXPECT_TRUE(options.local);
  EXPECT_EQ(options.drop_dir, "C:\\BBS\\NODE1");
  EXPECT_TRUE(options.has_sysop_level);
  EXPECT_EQ(options.sysop_level, 200);
  EXPECT_EQ(options.credit, 15);
  EXPECT_EQ(options.door_dir, "C:\\DOOR");
  EXPECT_EQ(options.unknown, "-X");  // the first unknown option: a usage error

  const DoorOptions plain = ParseCommandLine({"NOPAGE", "LOCAL", "D:\\X", "-NOPAGEX", "-U40000"});
  EXPECT_FALSE(plain.no_paging);
  EXPECT_FALSE(plain.local);
  EXPECT_TRUE(plain.door_dir.empty());
  EXPECT_LT(plain.credit, 0);  // 16-bit: not used, as it is not above 0
  EXPECT_EQ(plain.drop_kind, doorkit::kDropNone);
  EXPECT_EQ(plain.line, doorkit::LineChoice::kAuto);
  EXPECT_FALSE(plain.has_name_choice);

  // Drop file kind, line and name: the last word of each kind counts.
  const DoorOptions chosen =
      ParseCommandLine({"-doorsys", "/Socket", "-stdio", "-realname", "-S/srv/sbbs/node1/door.sys"});
  EXPECT_EQ(chosen.drop_kind, doorkit::kDropDoorSys);
  EXPECT_EQ(chosen.line, doorkit::LineChoice::kStdio);
  EXPECT_TRUE(chosen.has_name_choice);
  EXPECT_EQ(chosen.name_choice, doorkit::NameChoice::kRealName);
  EXPECT_EQ(chosen.drop_dir, "/srv/sbbs/node1/door.sys");
  EXPECT_EQ(ParseCommandLine({"-EXITINFO", "-ALIAS"}).drop_kind, doorkit::kDropExitInfo);
  EXPECT_EQ(plain.unknown, "-NOPAGEX");
}

// -N<node> beside -NP, -NO and -ND, which keep their meaning.
TEST(DoorCommandLine, NodeNumberBesideTheNWords) {
  const DoorOptions options = ParseCommandLine({"-n7", "-np", "/NO", "-nd"});
  EXPECT_EQ(options.node, 7);
  EXPECT_TRUE(options.no_paging);
  EXPECT_TRUE(options.no_logoff);
  EXPECT_TRUE(options.no_dates);
  EXPECT_EQ(options.unknown, "");
  struct Case {
    const char* arg;
    int node;
    const char* unknown;
  } cases[] = {{"/N12", 12, ""}, {"-N65535", 65535, ""}, {"-N0", 0, "-N0"},  {"-N65536", 0, "-N65536"},
               {"-N", 0, "-N"},  {"-N1X", 0, "-N1X"},    {"-N-3", 0, "-N-3"}};
  for (const Case& c : cases) {
    const DoorOptions o = ParseCommandLine({c.arg});
    EXPECT_EQ(o.node, c.node) << c.arg;
    EXPECT_EQ(o.unknown, c.unknown) << c.arg;
  }
}

TEST(DoorCommandLine, HostPathsKeepTheirCaseAndAreNoOptions) {
  const DoorOptions options = ParseCommandLine({"-D/tmp/Door", "/S/tmp/Node1", "/usr/bin/x"});
  EXPECT_EQ(options.door_dir, "/tmp/Door");
  EXPECT_EQ(options.drop_dir, "/tmp/Node1");
  EXPECT_EQ(options.unknown, "");  // /usr/bin/x: a path, no switch
  // Without a second "/" it stays a switch, here an unknown one.
  EXPECT_EQ(ParseCommandLine({"/tmp"}).unknown, "/tmp");
}

TEST(DoorCommandLine, LongValuesAreCutOrRefusedNeverOverrun) {
  const std::string long_dir(70, 'a');
  // Cut to 65 characters first: a -D value of 63 characters is kept.
  DoorOptions options = ParseCommandLine({"-D" + long_dir});
  EXPECT_EQ(options.door_dir, std::string(63, 'A'));
  // A drop-file directory longer than 59 characters names another directory
  // when cut: refused.
  options = ParseCommandLine({"-S" + std::string(60, 'b')});
  EXPECT_TRUE(options.drop_dir.empty());
  options = ParseCommandLine({"-S" + std::string(59, 'b')});
  EXPECT_EQ(options.drop_dir.size(), 59u);
}

}  // namespace
}  // namespace vs::door
