/*
 * Builds a throwaway door drive for one test, plus free helpers that script a caller through it.
 * The constructor fills the public setup record with defaults and writes VOSTRAND.CFG, but writes
 * no record file. A record file appears only when its Write method runs, so a test changes setup
 * before WriteSetup, called directly or through Standard, encodes it. Record files are fixed-size
 * records laid end to end, written with records::EncodeRecords and read back by the local Decode
 * template. Start launches the door with drive C: mapped onto this directory, and ToMenu, AtMenu
 * and RequestFirstFileAndQuit drive its screens through DoorProcess::Send and Expect.
 */
#include "door_fixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <utility>

#include <gtest/gtest.h>

#include "platform/bytes.h"
#include "records/record_file.h"

namespace vs::testing {

using platform::Byte;

// Fills only the name, the size and the four description lines; every other ListEntry field keeps
// its default.
records::ListEntry Entry(const std::string& name, std::int32_t size_kb, const std::string& d1, const std::string& d2,
                         const std::string& d3, const std::string& d4) {
  records::ListEntry entry;
  entry.FileName = name;
  entry.SizeKb = size_kb;
  entry.DescLine1 = d1;
  entry.DescLine2 = d2;
  entry.DescLine3 = d3;
  entry.DescLine4 = d4;
  return entry;
}

// Sets only list name, address, system name, minimum security and flags; the list name is what
// WriteList uses to name the entries file.
records::FreqSystem System(const std::string& list_name, const std::string& address, const std::string& name,
                           std::int32_t min_security, std::uint16_t flags) {
  records::FreqSystem system;
  system.ListName = list_name;
  system.SystemAddress = address;
  system.SystemName = name;
  system.MinSecurity = min_security;
  system.SystemFlags = flags;
  return system;
}

std::vector<records::ListEntry> NumberedEntries(int count) {
  std::vector<records::ListEntry> entries;
  for (int i = 1; i <= count; ++i) {
    char name[24];
    // Zero-padded to four digits, so entry 7 becomes FILE0007.ZIP with size 70 KB.
    std::snprintf(name, sizeof name, "FILE%04d.ZIP", i);
    entries.push_back(Entry(name, i * 10, "Description of file " + std::to_string(i)));
  }
  return entries;
}

DoorFixture::DoorFixture() {
  // Installed first, so that anything the door process reports in this test becomes a gtest
  // failure rather than stderr text, including a failed start. The handler is static and stays
  // installed after the fixture is gone.
  DoorProcess::SetFailureHandler([](const std::string& text) { ADD_FAILURE() << text; });
  // Netmail() iterates this directory, and std::filesystem::directory_iterator throws when the
  // directory is missing.
  std::filesystem::create_directories(dir_ / "NETMAIL");
  // Door-side DOS paths on drive C:, which Start maps to this directory through VOSTRAND_DRIVES.
  setup.NetmailDir = "C:\\NETMAIL\\";
  setup.DoorDir = "C:\\";
  setup.LogFileName = "C:\\VSD%.LOG";
  setup.FileAreaPath = "C:\\DIRS.LST";
  setup.SiteAddress = "2:250/100";
  setup.SystemName = "Test BBS";
  setup.BbsType = records::kBbsOthers;
  setup.MessageBaseType = records::kBaseJam;
  for (int day = 0; day < records::kWeekDays; ++day) {
    setup.PagingStart[day] = "08:00";
    setup.PagingEnd[day] = "22:00";
  }
  setup.InactivityTimeout = 300;
  // Written at once with CRLF line ends, unlike the record files, which wait for their Write
  // calls.
  dir_.Write("VOSTRAND.CFG", "SystemName  Test BBS\r\nSysopName  Test Sysop");
}

void DoorFixture::WriteSetup() const {
  // Exactly one record long and zero-filled, so any byte Encode does not set is written as zero.
  std::string bytes(records::SetupRecord::kSize, '\0');
  setup.Encode(reinterpret_cast<Byte*>(bytes.data()));
  dir_.Write("VSDSETUP.CFG", bytes);
}

void DoorFixture::WriteSystems(const std::vector<records::FreqSystem>& systems) const {
  dir_.Write("SYSTEM.DAT", records::EncodeRecords(systems));
}

void DoorFixture::WriteList(const std::string& list_name, const std::vector<records::ListEntry>& entries) const {
  // The file is the list name plus .DAT, so System("TEST", ...) pairs with WriteList("TEST", ...),
  // which writes TEST.DAT.
  dir_.Write(list_name + ".DAT", records::EncodeRecords(entries));
}

void DoorFixture::WriteLimits(const std::vector<records::LimitRule>& rules) const {
  dir_.Write("LIMITS.VSD", records::EncodeRecords(rules));
}

void DoorFixture::WriteAccounts(const std::vector<records::UserAccount>& accounts) const {
  dir_.Write("VOSTRAND.USR", records::EncodeRecords(accounts));
}

void DoorFixture::WriteQueue(const std::vector<records::QueuedRequest>& requests) const {
  dir_.Write("FREQFILE.DAT", records::EncodeRecords(requests));
}

void DoorFixture::WriteDoor32(const DropFile& drop) const {
  // One value per CRLF line in a fixed order. The caller's name fills two consecutive lines,
  // followed by security, minutes, emulation and node.
  dir_.Write("DOOR32.SYS", "0\r\n-1\r\n38400\r\nTest BBS Software\r\n1\r\n" + drop.name + "\r\n" + drop.name + "\r\n" +
                               std::to_string(drop.security) + "\r\n" + std::to_string(drop.minutes) + "\r\n" +
                               std::to_string(drop.emulation) + "\r\n" + std::to_string(drop.node) + "\r\n");
}

void DoorFixture::WriteEmptyJamBase(const std::string& base) const {
  // A 1024-byte zeroed header that starts with the four bytes J, A, M and NUL. Only the two 32-bit
  // fields named in the trailing comments are set after that.
  std::string header(1024, '\0');
  header.replace(0, 4, std::string("JAM\0", 4));
  platform::PutU32(reinterpret_cast<Byte*>(header.data()) + 16, 0xFFFFFFFFu);  // ModCounter
  platform::PutU32(reinterpret_cast<Byte*>(header.data()) + 20, 1);            // BaseMsgNum
  dir_.Write(base + ".JHR", header);
  // The other three files of the base are created empty.
  for (const char* ext : {".JDT", ".JDX", ".JLR"}) dir_.Write(base + ext, "");
}

// Changes setup only in memory and creates directories. Nothing here calls WriteSetup, so a later
// WriteSetup or Standard must follow for the door to see these values.
void DoorFixture::PrepareDelivery() {
  setup.InboundDir = "C:\\INB\\";
  setup.ReceivedDir = "C:\\RECV\\";
  setup.JamBaseName = "C:\\MSG\\FREQ";
  setup.CostPer100K = 10;
  setup.OptionFlags = records::kNoProtect;
  for (const char* dir : {"INB", "RECV", "MSG", "WORK", "BIN"}) std::filesystem::create_directories(dir_ / dir);
  // Given relative to the fixture directory; it is the same base that setup names as C:\MSG\FREQ.
  WriteEmptyJamBase("MSG/FREQ");
}

// Encodes setup as it stands now. The one system slot has address 2:250/200, minimum security 0
// and no flags.
void DoorFixture::Standard(const std::vector<records::ListEntry>& entries, const DropFile& drop) {
  WriteSetup();
  WriteSystems({System("TEST", "2:250/200", "Test System")});
  WriteList("TEST", entries);
  WriteDoor32(drop);
}

namespace {

template <class Record>
std::vector<Record> Decode(const std::string& bytes) {
  std::vector<Record> records;
  // Walks the bytes one whole record at a time. A trailing partial record is ignored and an empty
  // string yields no records; with kSize 100, 250 bytes decode to two records.
  for (std::size_t at = 0; at + Record::kSize <= bytes.size(); at += Record::kSize)
    records.push_back(Record::Decode(reinterpret_cast<const Byte*>(bytes.data() + at)));
  return records;
}

}  // namespace

std::vector<records::UserAccount> DoorFixture::Accounts() const {
  return Decode<records::UserAccount>(Read("VOSTRAND.USR"));
}

std::vector<records::QueuedRequest> DoorFixture::Queue() const {
  return Decode<records::QueuedRequest>(Read("FREQFILE.DAT"));
}

bool DoorFixture::Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

std::vector<std::string> DoorFixture::Netmail() const {
  std::vector<std::string> names;
  // A killed writer's temporary file (hidden, as every temporary) is no request.
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "NETMAIL")) {
    std::string name = entry.path().filename().string();
    // A directory entry's file name is never empty, so name[0] exists.
    if (name[0] != '.') names.push_back(name);
  }
  // Byte-order sort, so names starting with digits come before upper-case ones: 1.msg, 2.msg,
  // RESCAN.NOW.
  std::sort(names.begin(), names.end());
  return names;
}

void DoorFixture::WriteExitInfo(const DropFile& drop, std::uint32_t credit) const {
  // Zero-filled at the full 903 bytes, so every field not set below reads as zero.
  std::string bytes(kExitInfoSize, '\0');
  auto* p = reinterpret_cast<Byte*>(bytes.data());
  platform::PutU16(p, 38400);
  platform::PutPascal(p + 241, 35, drop.name);
  p[360] = drop.emulation != 0 ? 0x08 : 0;
  // Security and minutes are narrowed to 16 bits here.
  platform::PutU16(p + 373, static_cast<std::uint16_t>(drop.security));
  platform::PutU16(p + 435, static_cast<std::uint16_t>(drop.minutes));
  platform::PutU32(p + kExitInfoCredit, credit);  // the 16-bit field at 365 is 0, as Synchronet leaves it
  dir_.Write("EXITINFO.BBS", bytes);
}

std::uint32_t DoorFixture::ExitInfoCredit() const {
  const std::string bytes = Read("EXITINFO.BBS");
  // A file shorter than kExitInfoSize, including an empty read, yields 0 rather than a credit.
  if (bytes.size() < kExitInfoSize) return 0;
  return platform::GetU32(reinterpret_cast<const Byte*>(bytes.data()) + kExitInfoCredit);
}

std::unique_ptr<DoorProcess> DoorFixture::Start(std::vector<std::string> args, std::vector<std::string> env) const {
  if (args.empty()) args.push_back("-DC:\\");
  // Appended after the caller's entries. DoorProcess lets an env entry replace the same-named
  // inherited variable, so this mapping of C: to the fixture wins over one from the test's
  // environment.
  env.push_back("VOSTRAND_DRIVES=C=" + dir_.path());
  return std::make_unique<DoorProcess>(dir_.path(), args, env);
}

void AtMenu(DoorProcess& door) { door.Expect("MAX FREQ: "); }

void ToMenu(DoorProcess& door, bool selection) {
  // When the prompt does not come, Expect has already reported a failure, no key is sent, and
  // AtMenu still waits.
  if (door.Expect("] to continue.")) door.Send("\r");
  // The selection screen is answered only when selection is true. Otherwise AtMenu's search simply
  // passes over its text.
  if (selection && door.Expect("Enter selection or press [ENTER] to continue> ")) door.Send("A");
  AtMenu(door);
}

int RequestFirstFileAndQuit(DoorProcess& door) {
  // Keys paired with the screen that must follow them: v opens the view, 1 tags the first file, an
  // empty send only waits for the prompt again, 0 leaves the view, m generates and a space returns
  // to the menu.
  const std::pair<const char*, const char*> steps[] = {
      {"v", "] to continue> "}, {"1\r", "Added"},  {"", "] to continue> "},
      {"0\r", "MAX FREQ: "},    {"m", "All Done"}, {" ", "MAX FREQ: "},
  };
  for (const auto& [keys, screen] : steps) {
    door.Send(keys);
    if (!door.Expect(screen)) {
      ADD_FAILURE() << "no \"" << screen << "\" after \"" << keys << "\":\n" << door.output();
      return -1;
    }
  }
  // q gets no screen check; Wait gives the exit code, or -1 after its own timeout.
  door.Send("q");
  return door.Wait();
}

}  // namespace vs::testing
