// What binkd (through vsdmaint ARRIVED) and vsdscan hand over about a
// received file, and the master-list files read on its arrival. Input parts:
// the file's path, the sender's address, LISTREQ.VSD, the system's .CVT
// line. A path is taken only when it names an ordinary file lying directly
// in the inbound: the scratch directory holds such a file beside a link
// out of the inbound, a subdirectory and a file outside.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "maint/received_file.h"
#include "platform/ascii_text.h"
#include "records/list_requests.h"
#include "records/list_switches.h"
#include "formats/net_address.h"
#include "records/setup_record.h"

using namespace vs;

namespace {

// The inbound and its neighbours, relative to the scratch directory, which
// is the working directory so that inputs can name them.
const records::SetupRecord& Setup() {
  static const records::SetupRecord setup = [] {
    if (chdir(fuzz::ScratchDir().c_str()) != 0) std::abort();
    std::filesystem::create_directories("in/SUB");
    std::filesystem::create_directories("out");
    fuzz::WriteFile("in/LIST.TXT", "list");
    fuzz::WriteFile("in/SUB/DEEP.TXT", "deep");
    fuzz::WriteFile("out/SECRET.TXT", "secret");
    std::filesystem::create_symlink("../out/SECRET.TXT", "in/LINK.TXT");
    records::SetupRecord made;
    made.InboundDir = fuzz::ScratchDir() + "/in/";
    return made;
  }();
  return setup;
}

void CheckReceivedPath(const std::string& file) {
  maint::ReceivedFile received;
  std::string why;
  if (!maint::CheckReceivedFile(Setup(), file, received, why)) return;
  // The one ordinary file directly in the inbound, reached without a link.
  std::error_code error;
  const auto real = std::filesystem::canonical(received.host_path, error);
  const auto inbound = std::filesystem::canonical("in", error);
  if (error || real.parent_path() != inbound || std::filesystem::is_symlink(received.host_path) ||
      real.filename() != "LIST.TXT") {
    std::abort();
  }
}

void CheckSender(std::string_view text) {
  formats::NetAddress address;
  if (!maint::ParseSender(text, address)) return;
  formats::NetAddress again;
  if (formats::ParseNetAddress(formats::FormatNetAddress(address), again) < 3 || !(again == address)) std::abort();
}

// Names and addresses are told apart without regard to case, as DOS does.
bool SameSystem(const records::ListRequest& a, const records::ListRequest& b) {
  return platform::EqualsIgnoreCase(a.list_name, b.list_name) && platform::EqualsIgnoreCase(a.address, b.address);
}

// Removing one system's requests keeps every other system's.
void CheckListRequests(std::string_view bytes) {
  const std::string path = "LISTREQ.VSD";
  fuzz::WriteFile(path, bytes);
  const std::vector<records::ListRequest> before = records::ReadListRequests(path);
  std::tm today{};
  today.tm_year = 126;
  today.tm_mday = 13;
  for (const records::ListRequest& request : before) records::ListRequestOpen(request, today, 14);
  if (before.empty()) return;
  const records::ListRequest gone = before.front();
  std::string error;
  if (!records::RemoveListRequests(path, gone.list_name, gone.address, &error)) std::abort();
  std::size_t others = 0;
  for (const records::ListRequest& request : records::ReadListRequests(path)) {
    if (SameSystem(request, gone)) std::abort();
    ++others;
  }
  std::size_t expected = 0;
  for (const records::ListRequest& request : before) expected += SameSystem(request, gone) ? 0 : 1;
  if (others != expected) std::abort();
}

// The saved line reads back as the switches it was made from.
void CheckListSwitches(std::string_view text) {
  const records::ListSwitches switches = records::ParseListSwitches(text);
  if (!(records::ParseListSwitches(records::FormatListSwitches(switches)) == switches)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setup();
  const std::vector<std::string_view> parts = fuzz::SplitParts(fuzz::AsText(data, size), 4);
  const std::string file(parts[0]);
  CheckReceivedPath(file);
  maint::IsMailFile(file);
  CheckSender(parts[1]);
  CheckListRequests(parts[2]);
  CheckListSwitches(parts[3]);
  return 0;
}
