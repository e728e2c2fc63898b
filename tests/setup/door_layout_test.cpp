// vsdsetup --init: the start directory in either form, and a door directory
// laid out from a few answers without touching what is there.
#include <gtest/gtest.h>

#include <sstream>

#include "records/setup_file.h"
#include "records/systems_file.h"
#include "setup/app.h"
#include "setup/door_layout.h"
#include "setup_test_util.h"

namespace vs::setup {
namespace {

// The drive map and Vostr for one test, put back afterwards.
class Environment {
 public:
  // Sets VOSTRAND_DRIVES and Vostr for one test, or unsets Vostr when given nullptr, and also
  // unsets IM, FD and RA. The destructor unsets both variables rather than restoring earlier
  // values, so code that needs Vostr later must set it again.
  Environment(const std::string& drives, const char* vostr) {
    ::setenv("VOSTRAND_DRIVES", drives.c_str(), 1);
    if (vostr != nullptr) {
      ::setenv("Vostr", vostr, 1);
    } else {
      ::unsetenv("Vostr");
    }
    for (const char* name : {"IM", "FD", "RA"}) ::unsetenv(name);
  }
  ~Environment() {
    ::unsetenv("VOSTRAND_DRIVES");
    ::unsetenv("Vostr");
  }
};

// With the map C=/srv/bbs, a host path under /srv/bbs becomes C: plus the rest in upper case with
// backslashes, and the map root alone becomes C:\. A DOS path is upper-cased, and a host path
// outside the map comes back unchanged.
TEST(StartDirectory, EitherFormOfVostrGivesTheDosForm) {
  struct Case {
    const char* vostr;
    const char* start;
  } cases[] = {
      {"/srv/bbs/vostrand", "C:\\VOSTRAND"},
      {"/srv/bbs", "C:\\"},
      {"c:\\vostrand", "C:\\VOSTRAND"},
      {"/opt/door", "/opt/door"},  // outside the map: as given
  };
  for (const Case& c : cases) {
    Environment environment("C=/srv/bbs", c.vostr);
    EXPECT_EQ(FindStartDirectory(), c.start) << c.vostr;
    // NewSetupRecord fed the found directory must give the same LogFileName as when fed the
    // expected form directly, so both spellings lead to one record.
    EXPECT_EQ(records::NewSetupRecord(FindStartDirectory()).LogFileName, records::NewSetupRecord(c.start).LogFileName);
  }
  Environment environment("C=/srv/bbs", "/srv/bbs/vostrand");
  const records::SetupRecord r = records::NewSetupRecord(FindStartDirectory());
  // Both names are the start directory joined with VSD%.LOG and FREQ.
  EXPECT_EQ(r.LogFileName, "C:\\VOSTRAND\\VSD%.LOG");
  EXPECT_EQ(r.JamBaseName, "C:\\VOSTRAND\\FREQ");
}

struct LayoutRun {
  int exit_code;
  std::string out, err;
};

// door_dir: as Vostr would give it.
LayoutRun LayOut(const std::string& door_dir, const std::vector<std::string>& args) {
  LayoutAnswers answers;
  std::string error;
  EXPECT_TRUE(ParseLayoutAnswers(args, answers, &error)) << error;
  std::ostringstream out, err;
  ::setenv("Vostr", door_dir.c_str(), 1);
  const int exit_code = LayOutDoorDirectory(FindStartDirectory(), door_dir, answers, out, err);
  ::unsetenv("Vostr");
  return {exit_code, out.str(), err.str()};
}

TEST(DoorLayout, LaysOutAWorkingDoorDirectoryFromAFewAnswers) {
  testing::TempDir root;
  // The drive map points C at the temporary root, so every host path below it has a C: form and
  // every C: path lands inside it.
  Environment environment("C=" + root.path(), nullptr);
  // Outbound is given without netmail; the usage cases accept exactly one of the two, so
  // NetmailDir stays empty in the saved record.
  const LayoutRun run = LayOut(root / "vostrand", {"--address=2:250/100", "--inbound=" + root / "binkd/inbound",
                                                   "--outbound=" + root / "binkd/outbound", "--sysop=Jane Sysop",
                                                   "--file-area=12", "--remote=nodeb,2:250/200,Node B,ALLFILES.ZIP"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* dir : {"vostrand", "vostrand/RECEIVED", "binkd/inbound", "binkd/outbound"}) {
    EXPECT_TRUE(std::filesystem::is_directory(root / dir)) << dir;
  }
  // The report names the JAM base by its DOS form and, in parentheses, by its host path under the
  // root.
  EXPECT_NE(run.out.find("created the JAM message base C:\\VOSTRAND\\FREQ (" + root / "vostrand/FREQ)"),
            std::string::npos)
      << run.out;

  records::SetupRecord r;
  // The saved record is read back through the DOS form of the door directory, which the drive map
  // places at root/vostrand.
  ASSERT_EQ(records::LoadSetupForBatch("C:\\VOSTRAND", r), records::SetupLoad::kLoaded);
  EXPECT_EQ(r.DoorDir, "C:\\VOSTRAND\\");
  EXPECT_EQ(r.SiteAddress, "2:250/100");
  // Host directories given as answers are stored in DOS form, upper-cased with a trailing
  // backslash.
  EXPECT_EQ(r.InboundDir, "C:\\BINKD\\INBOUND\\");
  EXPECT_EQ(r.OutboundDir, "C:\\BINKD\\OUTBOUND\\");
  EXPECT_EQ(r.NetmailDir, "");
  EXPECT_EQ(r.ReceivedDir, "C:\\VOSTRAND\\RECEIVED\\");
  EXPECT_EQ(r.JamBaseName, "C:\\VOSTRAND\\FREQ");
  EXPECT_EQ(r.LogFileName, "C:\\VOSTRAND\\VSD%.LOG");
  // With no --bbs answer the type is others, and the message base is JAM, matching the FREQ base
  // the run created.
  EXPECT_EQ(r.MessageBaseType, records::kBaseJam);
  EXPECT_EQ(r.BbsType, records::kBbsOthers);
  EXPECT_EQ(r.SysopName, "Jane Sysop");
  EXPECT_EQ(r.SystemName, "");  // not given, not made up
  EXPECT_EQ(r.FileArea, 12);
  const std::string config = testing::ReadBytes(root / "vostrand/VOSTRAND.CFG");
  EXPECT_TRUE(config.ends_with("\r\n")) << "a line appended by hand must not join the last one";
  const std::string header = testing::ReadBytes(root / "vostrand/FREQ.jhr");
  // The header is checked only by its size and its first four bytes, the JAM signature with its
  // NUL.
  ASSERT_EQ(header.size(), 1024u);
  EXPECT_EQ(header.substr(0, 4), std::string("JAM\0", 4));

  const records::SystemsRead systems = records::ReadSystems("C:\\VOSTRAND\\SYSTEM.DAT");
  ASSERT_EQ(systems.systems.size(), 1u);
  // The remote's list name is stored upper-cased, while its address, system name and all-files
  // name keep their case.
  EXPECT_EQ(systems.systems[0].ListName, "NODEB");
  EXPECT_EQ(systems.systems[0].SystemAddress, "2:250/200");
  EXPECT_EQ(systems.systems[0].SystemName, "Node B");
  EXPECT_EQ(systems.systems[0].AllFilesName, "ALLFILES.ZIP");

  // A second run changes nothing.
  const std::string record_bytes = testing::ReadBytes(root / "vostrand/VSDSETUP.CFG");
  // The second run has different answers, but it must be refused before any of them act:
  // VSDSETUP.CFG keeps its bytes and the new inbound directory is not made.
  const LayoutRun again =
      LayOut(root / "vostrand", {"--address=1:1/1", "--inbound=" + root / "in", "--netmail=" + root / "netmail"});
  EXPECT_EQ(again.exit_code, kExitLayoutRefused);
  EXPECT_NE(again.err.find("VSDSETUP.CFG (" + root / "vostrand/VSDSETUP.CFG) exists"), std::string::npos) << again.err;
  EXPECT_EQ(testing::ReadBytes(root / "vostrand/VSDSETUP.CFG"), record_bytes);
  EXPECT_FALSE(testing::Exists(root / "in"));
}

// Only the .jdt part of the base exists, yet the run keeps it, writes no .jhr and reports the base
// by its DOS form.
TEST(DoorLayout, AnExistingMessageBaseIsKeptEvenInPart) {
  testing::TempDir root;
  Environment environment("C=" + root.path(), nullptr);
  std::filesystem::create_directories(root / "msg");
  testing::WriteBytes(root / "msg/notice.jdt", "old text");
  const LayoutRun run = LayOut("C:\\DOOR", {"--address=2:250/100", "--inbound=C:\\IN", "--netmail=C:\\NETMAIL",
                                            "--message-base=" + root / "msg/notice"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(testing::ReadBytes(root / "msg/notice.jdt"), "old text");
  EXPECT_FALSE(testing::Exists(root / "msg/notice.jhr"));
  EXPECT_NE(run.out.find("kept the message base C:\\MSG\\NOTICE"), std::string::npos) << run.out;
}

TEST(DoorLayout, PathsOutsideTheDriveMapAreRefusedBeforeAnythingIsWritten) {
  testing::TempDir root;
  Environment environment("C=" + root.path(), nullptr);
  // An inbound host path outside C=root is refused with the VOSTRAND_DRIVES message.
  const LayoutRun outside =
      LayOut("C:\\DOOR", {"--address=2:250/100", "--inbound=/var/spool/ftn/inb", "--netmail=C:\\NETMAIL"});
  EXPECT_EQ(outside.exit_code, kExitLayoutRefused);
  EXPECT_NE(outside.err.find("/var/spool/ftn/inb is outside every drive of VOSTRAND_DRIVES"), std::string::npos);
  // A door directory outside the map is refused as well. Neither run leaves DOOR or IN under the
  // root, although both name C: paths that map there.
  const LayoutRun door = LayOut("/opt/door", {"--address=2:250/100", "--inbound=C:\\IN", "--netmail=C:\\NM"});
  EXPECT_EQ(door.exit_code, kExitLayoutRefused);
  EXPECT_FALSE(testing::Exists(root / "DOOR"));
  EXPECT_FALSE(testing::Exists(root / "IN"));
}

// Each case must be rejected by ParseLayoutAnswers, with the expected message found as a substring
// of error. The cases are: a missing address, an address without a node, no inbound, neither or
// both of outbound and netmail, an unknown BBS, a file area outside 1 to 32767, a remote whose
// address lacks a node, and a misspelt option.
TEST(DoorLayout, AnswersThatCannotWorkAreUsageErrors) {
  const char* base[] = {"--address=2:250/100", "--inbound=C:\\IN", "--netmail=C:\\NM"};
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--inbound=C:\\IN", "--netmail=C:\\NM"}, "--address=ZONE:NET/NODE[.POINT] is needed"},
      {{"--address=2:250", "--inbound=C:\\IN", "--netmail=C:\\NM"}, "--address=ZONE:NET/NODE[.POINT] is needed"},
      {{"--address=2:250/1", "--netmail=C:\\NM"}, "--inbound=DIR is needed"},
      {{"--address=2:250/1", "--inbound=C:\\IN"}, "give one of --outbound=DIR"},
      {{base[0], base[1], base[2], "--outbound=C:\\OUT"}, "give one of --outbound=DIR"},
      {{base[0], base[1], base[2], "--bbs=wildcat"}, "--bbs is others, ra or proboard"},
      {{base[0], base[1], base[2], "--file-area=0"}, "--file-area is a number from 1 to 32767"},
      {{base[0], base[1], base[2], "--file-area=40000"}, "--file-area is a number from 1 to 32767"},
      {{base[0], base[1], base[2], "--remote=NODEB,2:250,Node B"}, "give --remote=LIST,ADDRESS,NAME"},
      {{base[0], base[1], base[2], "--inbund=C:\\IN"}, "unknown option --inbund=C:\\IN"},
  };
  for (const Case& c : cases) {
    LayoutAnswers answers;
    std::string error;
    EXPECT_FALSE(ParseLayoutAnswers(c.args, answers, &error)) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace vs::setup
