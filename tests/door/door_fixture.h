#pragma once
// A door directory for one test (drive C: of the door), with helpers to
// write its record files and drop file and to read back what the door left.
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/temp_dir.h"
#include "door_process.h"
#include "records/freq_system.h"
#include "records/limit_rule.h"
#include "records/list_entry.h"
#include "records/queued_request.h"
#include "records/setup_record.h"
#include "records/user_account.h"

namespace vs::testing {

records::ListEntry Entry(const std::string& name, std::int32_t size_kb, const std::string& d1 = "",
                         const std::string& d2 = "", const std::string& d3 = "", const std::string& d4 = "");
records::FreqSystem System(const std::string& list_name, const std::string& address, const std::string& name,
                           std::int32_t min_security = 0, std::uint16_t flags = 0);
// count one-line entries FILE0001.ZIP ... with sizes 10, 20, ... KB.
std::vector<records::ListEntry> NumberedEntries(int count);

struct DropFile {
  std::string name = "John Caller";
  int security = 20;
  int emulation = 0;  // 0 plain text, 1 ANSI
  int minutes = 60;
  int node = 1;
};

class DoorFixture {
 public:
  static constexpr std::size_t kExitInfoSize = 903;
  static constexpr std::size_t kExitInfoCredit = 441;

  DoorFixture();

  const std::string& path() const { return dir_.path(); }
  std::string Host(const std::string& name) const { return dir_ / name; }
  records::SetupRecord setup;

  void WriteSetup() const;
  void WriteSystems(const std::vector<records::FreqSystem>& systems) const;
  void WriteList(const std::string& list_name, const std::vector<records::ListEntry>& entries) const;
  void WriteLimits(const std::vector<records::LimitRule>& rules) const;
  void WriteAccounts(const std::vector<records::UserAccount>& accounts) const;
  void WriteQueue(const std::vector<records::QueuedRequest>& requests) const;
  void WriteDoor32(const DropFile& drop = {}) const;
  // A classic EXITINFO.BBS (903 bytes, as Synchronet writes it) with the
  // credit in the 32-bit field at 441, and that field read back.
  void WriteExitInfo(const DropFile& drop, std::uint32_t credit) const;
  std::uint32_t ExitInfoCredit() const;
  void WriteFile(const std::string& name, const std::string& bytes) const { dir_.Write(name, bytes); }
  // An empty JAM base: base name without extension, relative to the door.
  void WriteEmptyJamBase(const std::string& base) const;
  // What vsdscan needs to deliver on this drive: INB, RECV, WORK and BIN
  // directories, a JAM base MSG/FREQ, costs of 10 per 100 KB, no passwords.
  // Call before the setup record is written.
  void PrepareDelivery();
  // Setup, one system "Test System" (list TEST) with the entries, DOOR32.SYS.
  void Standard(const std::vector<records::ListEntry>& entries, const DropFile& drop = {});

  std::vector<records::UserAccount> Accounts() const;
  std::vector<records::QueuedRequest> Queue() const;
  std::string Read(const std::string& name) const { return dir_.Read(name); }
  bool Exists(const std::string& name) const;
  std::string Log() const { return Read("VSD001.LOG"); }
  // Names of the message files in NETMAIL, sorted.
  std::vector<std::string> Netmail() const;

  std::unique_ptr<DoorProcess> Start(std::vector<std::string> args = {}, std::vector<std::string> env = {}) const;

 private:
  TempDir dir_;
};

// Drives a door to its main menu (logon banner, selection when offered).
void ToMenu(DoorProcess& door, bool selection = false);
// Waits for the menu's status header to be complete (keys are taken then).
void AtMenu(DoorProcess& door);
// From the main menu: tags the first file of the list in V, sends the
// request with M and quits with Q. Result: the door's exit code, -1 (and a
// test failure) when a screen did not come.
int RequestFirstFileAndQuit(DoorProcess& door);

}  // namespace vs::testing
