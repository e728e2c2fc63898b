// Drop files from fixtures written after each public layout, the credit
// write-back, and broken files.
#include <gtest/gtest.h>

#include "doorkit/drop_file.h"
#include "platform/bytes.h"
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
  EXPECT_EQ(d.name, "Dana Real");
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

TEST(DropFile, DoorSysGapForm) {
  const DropResult r = ParseDoorSys(Fixture("DOOR.SYS"), "DOOR.SYS");
  ASSERT_TRUE(r.ok) << r.error;
  const DropData& d = r.data;
  EXPECT_EQ(d.kind, kDropDoorSys);
  EXPECT_EQ(d.node, 2);
  EXPECT_EQ(d.name, "Bob Example");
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
  return bytes;
}

TEST(DropFile, ExitInfoBothLayoutsAndCreditWriteBack) {
  struct Case {
    const ExitInfoLayout& layout;
    std::size_t size;
    int kind;
    std::uint32_t credit, new_credit, stored;
  } cases[] = {
      {kExitInfoClassic, 1006, kDropExitInfo, 1234, 40000, 40000},
      {kExitInfoClassic, 1006, kDropExitInfo, 7, 70000, 0xFFFF},  // a 16-bit field keeps the most it can
      {kExitInfoRa2, kExitInfoRa2Size, kDropExitInfoRa2, 100000, 3000000, 3000000},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    const std::string original = ExitInfo(c.layout, c.size, c.credit);
    dir.Write("exitinfo.bbs", original);
    const DropResult r = ReadDropFile(dir.path());
    ASSERT_TRUE(r.ok) << r.error;
    const DropData& d = r.data;
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.name, "Erin Exit");
    EXPECT_EQ(d.baud, 9600);
    EXPECT_EQ(d.terminal, Terminal::kAnsi);
    EXPECT_EQ(d.flags, (std::array<std::uint8_t, 4>{0x81, 0, 0, 0xFF}));
    EXPECT_EQ(d.credit, c.credit);
    EXPECT_TRUE(d.has_credit);
    EXPECT_EQ(d.security, 250);
    EXPECT_EQ(d.minutes_left, 42);

    EXPECT_EQ(WriteBackCredit(d, c.new_credit), "");
    std::string expected = original;
    auto* p = reinterpret_cast<platform::Byte*>(expected.data());
    if (c.layout.credit_width == 2) {
      platform::PutU16(p + c.layout.credit, static_cast<std::uint16_t>(c.stored));
    } else {
      platform::PutU32(p + c.layout.credit, c.stored);
    }
    EXPECT_EQ(dir.Read("exitinfo.bbs"), expected);  // only the credit bytes changed
  }
}

TEST(DropFile, SearchOrderAndCase) {
  testing::TempDir dir;
  dir.Write("dorinfo1.def", Fixture("DORINFO1.DEF"));
  dir.Write("DORINFO4.DEF", Fixture("DORINFO1.DEF"));
  EXPECT_EQ(ReadDropFile(dir.path()).data.node, 1);  // DORINFO1.DEF first
  std::filesystem::remove(dir / "dorinfo1.def");
  EXPECT_EQ(ReadDropFile(dir.path()).data.node, 4);
  dir.Write("Door.Sys", Fixture("DOOR.SYS"));
  EXPECT_EQ(ReadDropFile(dir.path()).data.kind, kDropDoorSys);
  dir.Write("door32.sys", Fixture("door32.sys"));
  EXPECT_EQ(ReadDropFile(dir.path()).data.kind, kDropDoor32);
  dir.Write("EXITINFO.BBS", ExitInfo(kExitInfoClassic, 1006, 0));
  const DropResult r = ReadDropFile(dir.path());
  EXPECT_EQ(r.data.kind, kDropExitInfo);
  EXPECT_EQ(r.data.file_path, dir / "EXITINFO.BBS");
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
      {"DOOR.SYS", std::string(doorsys).replace(doorsys.find("Bob"), 3, "B\x07" "b"), "has a damaged name field"},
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
      {"EXITINFO.BBS", ExitInfo(kExitInfoClassic, 1006, 0).replace(kExitInfoName, 1, 1, '\0'),
       "holds no caller name"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    dir.Write(c.file, c.bytes);
    const DropResult r = ReadDropFile(dir.path());
    EXPECT_FALSE(r.ok) << c.file << " " << c.error;
    EXPECT_NE(r.error.find(std::string("Drop file ") + c.file + ": "), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
  testing::TempDir empty;
  const DropResult none = ReadDropFile(empty.path());
  EXPECT_FALSE(none.ok);
  EXPECT_NE(none.error.find("No drop file"), std::string::npos) << none.error;
}

}  // namespace
}  // namespace vs::doorkit
