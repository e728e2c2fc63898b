// Drop files from fixtures written after each public layout, the credit
// write-back, and broken files.
#include <gtest/gtest.h>

#include "doorkit/drop_file.h"
#include "platform/ascii_text.h"
#include "platform/bytes.h"
#include "records/accounts.h"
#include "tests/platform/temp_dir.h"

namespace vs::doorkit {
namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(VS_FIXTURE_DIR) + "/doorkit/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DropFile, Door32Sys) {
  const DropResult r = ParseDoor32Sys(Fixture("door32.sys"), "door32.sys");
  ASSERT_TRUE(r.ok) << r.error;
  const DropData& d = r.data;
  EXPECT_EQ(d.kind, kDropDoor32);
  EXPECT_EQ(d.comm_type, 2);
  EXPECT_EQ(d.comm_handle, 5);
  EXPECT_EQ(d.baud, 115200);
  EXPECT_EQ(d.name, "dana");  // the alias, by default
  EXPECT_EQ(d.real_name, "Dana Real");
  EXPECT_EQ(d.bbs_name, "");  // the BBS id line is the software, not the BBS name
  EXPECT_EQ(d.security, 100);
  EXPECT_EQ(d.minutes_left, 57);
  EXPECT_EQ(d.terminal, Terminal::kAnsi);
  EXPECT_EQ(d.node, 3);
  EXPECT_FALSE(d.has_credit);

  // Stdio door form: comm type 0, time in seconds, CR LF, no real name.
  const DropResult s = ParseDoor32Sys("0\r\n0\r\n0\r\nX\r\n1\r\n\r\nalias\r\n20\r\n3600\r\n0\r\n1\r\n", "DOOR32.SYS");
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(s.data.minutes_left, 60);
  EXPECT_EQ(s.data.name, "alias");
  EXPECT_EQ(s.data.terminal, Terminal::kAscii);
  EXPECT_EQ(s.data.comm_type, 0);
}

// WWIV writes its time left in seconds, and comm type 0 for its socket doors
// too (what that means for the line: KitProcess.WwivSocketIsTheLineWhateverTheCommType).
TEST(DropFile, WwivDoor32SysTimeInSeconds) {
  const DropResult w = ParseDoor32Sys(Fixture("wwiv/door32.sys"), "door32.sys");
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_EQ(w.data.minutes_left, 8);
  EXPECT_EQ(w.data.comm_type, 0);
  EXPECT_EQ(w.data.comm_handle, 6);
  EXPECT_EQ(w.data.name, "JOE CALLER");
  EXPECT_EQ(w.data.security, 10);
  EXPECT_EQ(w.data.node, 1);
  struct Case {
    const char* software;
    int minutes;
  } cases[] = {{"WWIV 5.9.0", 8}, {"wwiv", 8}, {"WWIVX 1.0", 480}, {"Mystic BBS 1.12", 480}};
  for (const Case& c : cases) {
    const DropResult r =
        ParseDoor32Sys("0\n6\n38400\n" + std::string(c.software) + "\n2\nJ C\nJC\n10\n480\n1\n1\n", "door32.sys");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.data.minutes_left, c.minutes) << c.software;
  }
}

TEST(DropFile, DoorSysGapForm) {
  const DropResult r = ParseDoorSys(Fixture("DOOR.SYS"), "DOOR.SYS");
  ASSERT_TRUE(r.ok) << r.error;
  const DropData& d = r.data;
  EXPECT_EQ(d.kind, kDropDoorSys);
  EXPECT_EQ(d.node, 2);
  EXPECT_EQ(d.name, "Bobby");  // line 36, the alias
  EXPECT_EQ(d.real_name, "Bob Example");
  EXPECT_EQ(d.security, 50);
  EXPECT_EQ(d.minutes_left, 45);
  EXPECT_EQ(d.terminal, Terminal::kAnsi);
  EXPECT_EQ(d.baud, 38400);
  EXPECT_EQ(d.bbs_name, "");
  EXPECT_FALSE(d.has_credit);
}

TEST(DropFile, DorInfo) {
  const DropResult r = ParseDorInfo(Fixture("DORINFO1.DEF"), "DORINFO1.DEF", 1);
  ASSERT_TRUE(r.ok) << r.error;
  const DropData& d = r.data;
  EXPECT_EQ(d.kind, kDropDorInfo);
  EXPECT_EQ(d.bbs_name, "The Night Owl BBS");
  EXPECT_EQ(d.name, "CAROL JONES");
  EXPECT_EQ(d.baud, 19200);
  EXPECT_EQ(d.terminal, Terminal::kAnsi);
  EXPECT_EQ(d.security, 80);
  EXPECT_EQ(d.minutes_left, 33);
  EXPECT_EQ(d.node, 1);
}

// Each file holding both names gives the chosen one; a file holding only
// one gives that one whatever the choice.
TEST(DropFile, OneNameRuleAcrossKinds) {
  std::string doorsys = Fixture("DOOR.SYS");
  const std::string door20 = doorsys.substr(0, doorsys.find("24\r\n"));  // the 20-line form: no alias line
  struct Case {
    const char* file;
    std::string bytes;
    const char* alias_rule;
    const char* real_rule;
  } cases[] = {
      {"DOOR32.SYS", Fixture("door32.sys"), "dana", "Dana Real"},
      {"DOOR32.SYS", "0\n0\n0\nX\n1\n\nalias\n20\n30\n0\n1\n", "alias", "alias"},
      {"DOOR32.SYS", "0\n0\n0\nX\n1\nReal Only\n\n20\n30\n0\n1\n", "Real Only", "Real Only"},
      {"DOOR.SYS", doorsys, "Bobby", "Bob Example"},
      {"DOOR.SYS", door20, "Bob Example", "Bob Example"},
      {"DORINFO1.DEF", Fixture("DORINFO1.DEF"), "CAROL JONES", "CAROL JONES"},
  };
  for (const Case& c : cases) {
    for (const NameChoice choice : {NameChoice::kAlias, NameChoice::kRealName}) {
      testing::TempDir dir;
      dir.Write(c.file, c.bytes);
      const DropResult r = ReadDropFile({dir.path(), kDropNone, choice});
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_EQ(r.data.name, choice == NameChoice::kAlias ? c.alias_rule : c.real_rule) << c.file;
    }
  }
}

// EXITINFO.BBS from its layout: baud at 0, name (length-prefixed) at 241,
// attribute, flags, credit, security and minutes left where each layout
// keeps them.
std::string ExitInfo(const ExitInfoLayout& layout, std::size_t size, std::uint32_t credit) {
  std::string bytes(size, '\0');
  auto* p = reinterpret_cast<platform::Byte*>(bytes.data());
  platform::PutU16(p + kExitInfoBaud, 9600);
  platform::PutPascal(p + kExitInfoName, 35, "Erin Exit");
  p[layout.attribute] = 0x08 | 0x02;  // ANSI, clear screen
  p[layout.flags] = 0x81;
  p[layout.flags + 3] = 0xFF;
  if (layout.credit_width == 2) {
    platform::PutU16(p + layout.credit, static_cast<std::uint16_t>(credit));
  } else {
    platform::PutU32(p + layout.credit, credit);
  }
  platform::PutU16(p + layout.security, 250);
  platform::PutU16(p + layout.minutes_left, 42);
  if (size >= kExitInfoRa2Size) platform::PutPascal(p + kExitInfoRa2Handle, 35, "erin");
  return bytes;
}

TEST(DropFile, ExitInfoBothLayoutsAndCreditWriteBack) {
  struct Case {
    const ExitInfoLayout& layout;
    std::size_t size;
    int kind;
    std::uint32_t credit, long_credit, new_credit, stored;
    std::size_t stored_at;
    int stored_width;
    const char* alias;
  } cases[] = {
      {kExitInfoClassic, 1006, kDropExitInfo, 1234, 0, 40000, 40000, 365, 2, "Erin Exit"},
      {kExitInfoClassic, 1006, kDropExitInfo, 7, 0, 70000, 0xFFFF, 365, 2,
       "Erin Exit"},  // a 16-bit field keeps the most it can
      // Synchronet: 16-bit credit 0, the credit in bytes after the user record.
      {kExitInfoClassic, 1006, kDropExitInfo, 0, 10485760, 10485000, 10485000, kExitInfoLongCredit, 4, "Erin Exit"},
      {kExitInfoClassic, 1006, kDropExitInfo, 0, 0, 5, 5, kExitInfoLongCredit, 4, "Erin Exit"},
      {kExitInfoClassic, 437, kDropExitInfo, 0, 0, 5, 5, 365, 2, "Erin Exit"},  // too short for the long field
      {kExitInfoRa2, kExitInfoRa2Size, kDropExitInfoRa2, 100000, 0, 3000000, 3000000, 681, 4, "erin"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    std::string original = ExitInfo(c.layout, c.size, c.credit);
    if (c.long_credit != 0)
      platform::PutU32(reinterpret_cast<platform::Byte*>(&original[kExitInfoLongCredit]), c.long_credit);
    dir.Write("exitinfo.bbs", original);
    const DropResult r = ReadDropFile({dir.path()});
    ASSERT_TRUE(r.ok) << r.error;
    const DropData& d = r.data;
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.real_name, "Erin Exit");
    EXPECT_EQ(d.name, c.alias);
    EXPECT_EQ(d.baud, 9600);
    EXPECT_EQ(d.terminal, Terminal::kAnsi);
    EXPECT_EQ(d.flags, (std::array<std::uint8_t, 4>{0x81, 0, 0, 0xFF}));
    EXPECT_EQ(d.credit, c.credit + c.long_credit);
    EXPECT_TRUE(d.has_credit);
    EXPECT_EQ(d.security, 250);
    EXPECT_EQ(d.minutes_left, 42);

    EXPECT_EQ(WriteBackCredit(d, c.new_credit), "");
    std::string expected = original;
    auto* p = reinterpret_cast<platform::Byte*>(expected.data());
    if (c.stored_width == 2) {
      platform::PutU16(p + c.stored_at, static_cast<std::uint16_t>(c.stored));
    } else {
      platform::PutU32(p + c.stored_at, c.stored);
    }
    EXPECT_EQ(dir.Read("exitinfo.bbs"), expected);  // only the credit bytes changed
  }
}

// The drop file the BBS just wrote wins over those of earlier calls; files of
// the same moment (a BBS writes one call's files within milliseconds) go by
// the order of preference. The next caller on the node, 1.3 s after the
// last one, gets his own file; a known node reads its own DORINFOn.DEF.
TEST(DropFile, NewestDropFileWins) {
  const std::string exitinfo = ExitInfo(kExitInfoClassic, 1006, 0);
  struct File {
    const char* name;
    int age_ms;
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    std::string location;  // relative to the directory; empty = the directory
    int kind;
    int node;  // the door's node option
    int expected_kind;
    int expected_node;
  } cases[] = {
      {"fresh DOOR32.SYS, old EXITINFO.BBS",
       {{"EXITINFO.BBS", 3600000}, {"door32.sys", 0}},
       "",
       kDropNone,
       0,
       kDropDoor32,
       3},
      {"fresh EXITINFO.BBS, old DOOR32.SYS",
       {{"EXITINFO.BBS", 0}, {"door32.sys", 3600000}},
       "",
       kDropNone,
       0,
       kDropExitInfo,
       0},
      {"fresh DOOR.SYS, old EXITINFO.BBS",
       {{"EXITINFO.BBS", 600000}, {"Door.Sys", 0}},
       "",
       kDropNone,
       0,
       kDropDoorSys,
       2},
      {"written together",
       {{"EXITINFO.BBS", 40}, {"door32.sys", 0}, {"DOOR.SYS", 0}},
       "",
       kDropNone,
       0,
       kDropExitInfo,
       0},
      {"next caller 1.3 s later", {{"EXITINFO.BBS", 1300}, {"door32.sys", 0}}, "", kDropNone, 0, kDropDoor32, 3},
      {"last caller's 1.3 s older", {{"EXITINFO.BBS", 0}, {"door32.sys", 1300}}, "", kDropNone, 0, kDropExitInfo, 0},
      {"DORINFO1 and 4 together", {{"DORINFO4.DEF", 0}, {"dorinfo1.def", 10}}, "", kDropNone, 0, kDropDorInfo, 1},
      {"newer DORINFO4", {{"DORINFO4.DEF", 0}, {"dorinfo1.def", 60000}}, "", kDropNone, 0, kDropDorInfo, 4},
      {"node 4 reads its own", {{"DORINFO4.DEF", 60000}, {"dorinfo1.def", 0}}, "", kDropNone, 4, kDropDorInfo, 4},
      {"node 11 reads DORINFOB", {{"DORINFOB.DEF", 60000}, {"dorinfo1.def", 0}}, "", kDropNone, 11, kDropDorInfo, 11},
      {"kind named by option", {{"DOOR.SYS", 600000}, {"door32.sys", 0}}, "", kDropDoorSys, 0, kDropDoorSys, 2},
      {"file named by -S",
       {{"EXITINFO.BBS", 600000}, {"door32.sys", 0}},
       "EXITINFO.BBS",
       kDropNone,
       0,
       kDropExitInfo,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const File& f : c.files) {
      const std::string name = f.name;
      const std::string upper = platform::UpperAscii(name);
      dir.Write(name, upper == "EXITINFO.BBS" ? exitinfo
                      : upper == "DOOR32.SYS" ? Fixture("door32.sys")
                      : upper == "DOOR.SYS"   ? Fixture("DOOR.SYS")
                                              : Fixture("DORINFO1.DEF"));
      std::filesystem::last_write_time(dir / name, now - std::chrono::milliseconds(f.age_ms));
    }
    const std::string location = c.location.empty() ? dir.path() : dir / c.location;
    DropSearch search{location, c.kind};
    search.node = c.node;
    const DropResult r = ReadDropFile(search);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.data.kind, c.expected_kind);
    EXPECT_EQ(r.data.node, c.expected_node);
  }
  // A known node never takes another node's DORINFOn.DEF.
  testing::TempDir other;
  other.Write("DORINFO2.DEF", Fixture("DORINFO1.DEF"));
  DropSearch node3{other.path()};
  node3.node = 3;
  EXPECT_FALSE(ReadDropFile(node3).ok);
}

// Synchronet's own drop files of one call (its README in the fixture folder):
// every kind gives the caller the name the others give, so that one caller
// is one account; its 52-line DOOR.SYS puts the 8-character chat handle on
// line 36, which is not his name.
TEST(DropFile, SynchronetCallerIsOneAccountInEveryKind) {
  struct Case {
    const char* file;
    int kind;
    const char* name;
    std::uint32_t credit;
  } cases[] = {
      {"DOOR32.SYS", kDropDoor32, "Joe Caller", 0},
      {"DOOR.SYS", kDropDoorSys, "Joe Caller", 0},
      {"DORINFO1.DEF", kDropDorInfo, "JOE CALLER", 0},  // capitals: one account all the same (records' lookup)
      {"EXITINFO.BBS", kDropExitInfo, "Joe Caller", 10485760},
  };
  testing::TempDir door;
  const std::string accounts = door / "VOSTRAND.USR";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testing::TempDir dir;
    dir.Write(c.file, Fixture(std::string("sbbs/") + c.file));
    const DropResult r = ReadDropFile({dir.path()});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.data.kind, c.kind);
    EXPECT_EQ(r.data.name, c.name);
    EXPECT_EQ(r.data.security, 50);
    EXPECT_EQ(r.data.minutes_left, 240);
    EXPECT_EQ(r.data.credit, c.credit);
    const records::AccountLookup account = records::FindOrCreateAccount(accounts, r.data.name, 100);
    ASSERT_TRUE(account.ok);
    EXPECT_EQ(account.index, 0);
    EXPECT_EQ(account.account.UserName, "Joe Caller");
  }
  // Only a handle cut to Synchronet's 8 characters is taken for the name; a
  // short alias of its own stays the alias.
  std::string doorsys = Fixture("sbbs/DOOR.SYS");
  doorsys.replace(doorsys.find("Joe Call\n"), 8, "Joe");
  const DropResult own_alias = ParseDoorSys(doorsys, "DOOR.SYS");
  ASSERT_TRUE(own_alias.ok);
  EXPECT_EQ(own_alias.data.name, "Joe");
}

TEST(DropFile, BrokenFilesGiveClearErrors) {
  const std::string door32 = Fixture("door32.sys");
  std::string dorinfo = Fixture("DORINFO1.DEF");
  std::string doorsys = Fixture("DOOR.SYS");
  struct Case {
    const char* file;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"DOOR32.SYS", door32.substr(0, door32.rfind("1\n3\n")), "has 9 lines, 11 are needed"},
      {"DOOR32.SYS", "", "has 0 lines, 11 are needed"},
      {"DOOR32.SYS", std::string(door32).replace(door32.find("100\n"), 3, "high"),
       "line 8 (security level) is \"high\", not a number from 0 to 65535"},
      {"DOOR32.SYS", std::string(door32).replace(door32.find("100\n"), 3, "70000"), "line 8 (security level)"},
      {"DOOR32.SYS", "2\n5\n0\nX\n1\n\n\n10\n10\n1\n1\n", "holds no caller name"},
      {"DOOR32.SYS", "2\n5\n0\nX\n1\n\x1b[2JEve\n\n10\n10\n1\n1\n", "has a damaged name field"},
      {"DOOR.SYS",
       std::string(doorsys).replace(doorsys.find("Bob"), 3,
                                    "B\x07"
                                    "b"),
       "has a damaged name field"},
      {"DOOR32.SYS", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "lines, 11 are needed"},
      {"DOOR.SYS", doorsys.substr(0, doorsys.find("GR\r\n")), "has 19 lines, 20 are needed"},
      {"DOOR.SYS", std::string(doorsys).replace(doorsys.find("GR\r\n"), 2, "XX"),
       "line 20 (graphics) is \"XX\", not GR, NG or 7E"},
      {"DORINFO1.DEF", std::string(dorinfo).replace(dorinfo.find("80\r\n"), 2, "8O"), "line 11 (security level)"},
      {"EXITINFO.BBS", std::string(300, 'x'), "is 300 bytes long, too short for either layout"},
      {"EXITINFO.BBS", ExitInfo(kExitInfoClassic, 1006, 0).replace(kExitInfoName, 1, 1, '\xC8'),
       "has a damaged name field"},
      {"EXITINFO.BBS", ExitInfo(kExitInfoClassic, 1006, 0).replace(kExitInfoName, 3, "\x02\x1b[", 3),
       "has a damaged name field"},
      {"EXITINFO.BBS", ExitInfo(kExitInfoClassic, 1006, 0).replace(kExitInfoName, 1, 1, '\0'), "holds no caller name"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    dir.Write(c.file, c.bytes);
    const DropResult r = ReadDropFile({dir.path()});
    EXPECT_FALSE(r.ok) << c.file << " " << c.error;
    EXPECT_NE(r.error.find(std::string("Drop file ") + c.file + ": "), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
  testing::TempDir empty;
  const DropResult none = ReadDropFile({empty.path()});
  EXPECT_FALSE(none.ok);
  EXPECT_NE(none.error.find("No drop file"), std::string::npos) << none.error;
}

}  // namespace
}  // namespace vs::doorkit
