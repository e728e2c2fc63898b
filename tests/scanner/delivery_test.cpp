// Delivery of an arrived file: notices, charges, registration per BBS type,
// descriptions out of archives, online messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "scanner/delivery.h"
#include "scanner/registration.h"
#include "tests/platform/small_disk.h"
#include "tests/scanner/scan_fixture.h"

namespace vs::testing {
namespace {

using platform::Byte;
using records::kStateDeleted;
using records::kStateNew;
using records::kStateReceived;
using records::kStateSent;

bool Has(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }

const Byte* Bytes(const std::string& s, std::size_t at = 0) { return reinterpret_cast<const Byte*>(s.data()) + at; }

records::UserAccount Account(std::string name, std::int32_t credits, std::int32_t committed) {
  records::UserAccount a;
  a.UserName = std::move(name);
  a.Credits = credits;
  a.CommittedCredits = committed;
  return a;
}

std::string UserOn(const std::string& name, int node) {
  std::string record(214, '\0');
  record[0] = static_cast<char>(name.size());
  record.replace(1, name.size(), name);
  record[72] = static_cast<char>(node);
  return record;
}

// The notices the stub poster received: arguments line, then the text.
std::vector<std::pair<std::string, std::string>> Notices(const ScanSite& site) {
  std::vector<std::pair<std::string, std::string>> notices;
  std::string posted = site.Read("posted.txt");
  std::size_t at = 0;
  while (at < posted.size()) {
    std::size_t args_end = posted.find('\n', at);
    std::size_t text_end = posted.find("\n----\n", args_end);
    notices.emplace_back(posted.substr(at, args_end - at), posted.substr(args_end + 1, text_end - args_end - 1));
    at = text_end + 6;
  }
  return notices;
}

TEST(Delivery, RemoteAccessProtectedNoticesChargeRegisterAndTellOnlineCallers) {
  ScanSite site;
  site.setup.CostPer100K = 10;
  const std::vector<records::QueuedRequest> queue = {
      Request("OTHER.ZIP", "Ann", kStateSent),          Request("sample.zip", "John Smith", kStateSent, 30),
      Request("OLD.ZIP", "Old", kStateReceived),        Request("SAMPLE.ZIP", "Mary Jones", kStateSent, 30),
      Request("SAMPLE.ZIP", "Nick New", kStateNew, 30), Request("GONE.ZIP", "Gone", kStateDeleted)};
  site.WriteDoor(queue, {site.Entry("FIRST.ZIP", {"x"}), site.Entry("SAMPLE.ZIP", {"Sample program\n", "v1.0"})},
                 {Account("john smith", 50, 0), Account("John Smith", 100, 30), Account("Mary Jones", 100, 30)});
  site.Write("RA/USERON.BBS", UserOn("JOHN SMITH", 2) + UserOn("Mary Jones", 0) + UserOn("Ann", 4));
  site.Write("INB/SAMPLE.ZIP", "zipdata");

  ProcessResult run = site.Scan();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(site.Read("RECV/SAMPLE.ZIP"), "zipdata");

  // Every caller who asked for it from that system is told, NEW or SEN.
  auto notices = Notices(site);
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0].first, "<VOSTRAND.TMP></TJohn_Smith></AJC:\\MSG\\FREQ>");
  EXPECT_EQ(notices[1].first, "<VOSTRAND.TMP></TMary_Jones></AJC:\\MSG\\FREQ>");
  EXPECT_EQ(notices[2].first, "<VOSTRAND.TMP></TNick_New></AJC:\\MSG\\FREQ>");
  std::smatch password;
  ASSERT_TRUE(std::regex_search(notices[0].second, password,
                                std::regex("\r\n\r\n PASSWORD to download this file: \\[([A-Z1-9]{4,8})\\]$")));
  EXPECT_EQ(notices[0].second,
            "\r\n John Smith:\r\n\r\n Following File(s) requested by you have arrived, download from"
            "\r\n FILE AREA #5...\r\n\r\n File: sample.zip\r\n Desc: Sample program\r\n Desc: v1.0"
            "\r\n\r\n PASSWORD to download this file: [" +
                password[1].str() + "]");
  EXPECT_TRUE(Has(notices[1].second, "\r\n Mary Jones:\r\n"));
  EXPECT_TRUE(Has(notices[1].second, "[" + password[1].str() + "]"));  // the one the file database holds

  // Each pays his own request, once.
  auto accounts = Decoded<records::UserAccount>(site.Read("DOOR/VOSTRAND.USR"));
  ASSERT_EQ(accounts.size(), 3u);
  EXPECT_EQ(accounts[0], Account("john smith", 50, 0));
  EXPECT_EQ(accounts[1], Account("John Smith", 70, 0));
  EXPECT_EQ(accounts[2], Account("Mary Jones", 70, 0));

  // The file database of area 5, its files named in lower case.
  std::string idx = site.Read("FDB/IDX/fdb5.idx"), hdr = site.Read("FDB/HDR/fdb5.hdr");
  ASSERT_EQ(idx.size(), 41u);
  ASSERT_EQ(hdr.size(), 194u);
  EXPECT_EQ(platform::GetPascal(Bytes(idx), 12), "SAMPLE.ZIP");
  EXPECT_EQ(platform::GetPascal(Bytes(hdr), 12), "SAMPLE.ZIP");
  EXPECT_EQ(platform::GetU32(Bytes(hdr, 13)), 7u);
  EXPECT_EQ(platform::GetU32(Bytes(hdr, 17)), 0u);
  EXPECT_EQ(platform::GetPascal(Bytes(hdr, 21), 35), "Vostrand");
  const std::uint32_t uploaded = platform::GetU32(Bytes(hdr, 57));
  EXPECT_NEAR(static_cast<double>(uploaded), static_cast<double>(platform::DosDateTime(platform::Now())), 600.0);
  EXPECT_EQ(platform::GetU32(Bytes(hdr, 65)), uploaded);
  EXPECT_EQ(platform::GetU32(Bytes(idx, 13)), uploaded);
  EXPECT_EQ(platform::GetPascal(Bytes(hdr, 72), 15), password[1].str());
  EXPECT_EQ(hdr.substr(88, 80), std::string(80, '\0'));
  EXPECT_EQ(hdr.substr(168, 2), std::string(2, '\0'));
  EXPECT_EQ(platform::GetU32(Bytes(hdr, 170)), 0u);
  EXPECT_EQ(idx.substr(17, 24), std::string(24, '\0'));
  EXPECT_EQ(site.Read("FDB/TXT/fdb5.txt"), std::string("Sample program\r\n\r\nv1.0\r\n\0", 25));

  // John is logged on at node 2; Ann has nothing delivered; node 0 counts not.
  EXPECT_EQ(site.Read("RASEM/NODE2.RA"),
            "File(s) Request by you have been received\r\nA message has been posted to you regarding that\r\n"
            "in message area #3\r\n\r\n Press [ENTER] to continue \x01");
  EXPECT_FALSE(std::filesystem::exists(site / "RASEM/NODE4.RA"));

  // REC and DEL records purged, the delivered ones done, the rest as they were.
  EXPECT_EQ(site.Queue(),
            (std::vector<records::QueuedRequest>{queue[0], Request("sample.zip", "John Smith", kStateDeleted, 30),
                                                 Request("SAMPLE.ZIP", "Mary Jones", kStateDeleted, 30),
                                                 Request("SAMPLE.ZIP", "Nick New", kStateDeleted, 30)}));
  std::string log = site.Read("LOG/VSD001.LOG");
  EXPECT_FALSE(Has(log, "Unable to moved"));
  for (const char* line :
       {"\xFE Moved C:\\INB\\SAMPLE.ZIP to C:\\RECV\\", "\xFE Run of vsdimprt /TJohn_Smith /AJC:\\MSG\\FREQ",
        "\xFE Account for John Smith updated", "\xFE RA FDB updated for file SAMPLE.ZIP",
        "\xFE User JOHN SMITH found on node 2", "\xFE Online message [C:\\RASEM\\NODE2.RA] wrote to JOHN SMITH"}) {
    EXPECT_TRUE(Has(log, line)) << line;
  }

  // The file arrives again for a later request: its caller gets the
  // password the file's header keeps, and the file, listed already, is not
  // entered twice.
  site.WriteDoor({queue[0], Request("SAMPLE.ZIP", "Mary Jones", kStateSent, 30)},
                 {site.Entry("SAMPLE.ZIP", {"Sample program\n", "v1.0"})}, {Account("Mary Jones", 100, 30)});
  site.Write("INB/SAMPLE.ZIP", "zipdata");
  ASSERT_EQ(site.Scan().exit_code, 0);
  ASSERT_EQ(Notices(site).size(), 4u);
  EXPECT_TRUE(Has(Notices(site)[3].second, "[" + password[1].str() + "]")) << Notices(site)[3].second;
  EXPECT_EQ(site.Read("FDB/IDX/fdb5.idx"), idx);
  EXPECT_EQ(Decoded<records::UserAccount>(site.Read("DOOR/VOSTRAND.USR"))[0], Account("Mary Jones", 70, 0));
}

// A file the file area cannot list is neither announced (with its password)
// nor charged: its request is closed, and the registration with its notice
// and charge waits in the pending work, the log saying why, until a run
// lists it.
TEST(Delivery, FileNotRegisteredIsNeitherAnnouncedNorCharged) {
  struct Case {
    const char* what;
    std::uint16_t bbs;
    const char* blocked;  // made a directory, so that it cannot be written
    const char* log;      // then the host path of blocked
  } cases[] = {
      {"RemoteAccess", records::kBbsRemoteAccess, "FDB/HDR/fdb5.hdr",
       "\xFE Unable to update RA FDB for file SAMPLE.ZIP: C:\\FDB\\hdr\\fdb5.hdr ("},
      {"FILES.BBS", records::kBbsOthers, "RECV/FILES.BBS",
       "\xFE Unable to update FILES.BBS for file SAMPLE.ZIP: C:\\RECV\\FILES.BBS ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanSite site;
    site.setup.CostPer100K = 10;
    site.setup.BbsType = c.bbs;
    site.WriteDoor({Request("SAMPLE.ZIP", "Ann", kStateSent, 30)}, {site.Entry("SAMPLE.ZIP", {"Sample"})},
                   {Account("Ann", 100, 30)});
    std::filesystem::create_directories(site / c.blocked);
    site.Write("INB/SAMPLE.ZIP", "zipdata");

    ProcessResult run = site.Scan();
    EXPECT_EQ(run.exit_code, 8) << run.output;
    EXPECT_FALSE(std::filesystem::exists(site / "posted.txt"));
    EXPECT_EQ(Decoded<records::UserAccount>(site.Read("DOOR/VOSTRAND.USR"))[0], Account("Ann", 100, 30));
    EXPECT_EQ(site.Queue(), (std::vector<records::QueuedRequest>{Request("SAMPLE.ZIP", "Ann", kStateDeleted, 30)}));
    const std::string log = site.Read("LOG/VSD001.LOG");
    EXPECT_TRUE(Has(log, c.log + (site / c.blocked) + "): Is a directory")) << log;
    EXPECT_TRUE(Has(log, "SAMPLE.ZIP kept for the next run")) << log;

    // The next run lists the file, then tells and charges.
    std::filesystem::remove(site / c.blocked);
    run = site.Scan();
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const auto notices = Notices(site);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(Decoded<records::UserAccount>(site.Read("DOOR/VOSTRAND.USR"))[0], Account("Ann", 70, 0));
    EXPECT_FALSE(std::filesystem::exists(site / "DOOR/PENDING.VSD"));
    if (c.bbs == records::kBbsRemoteAccess) {  // with the password the file database holds
      const std::string hdr = site.Read("FDB/HDR/fdb5.hdr");
      ASSERT_EQ(hdr.size(), 194u);
      EXPECT_TRUE(Has(notices[0].second, "[" + platform::GetPascal(Bytes(hdr, 72), 15) + "]"));
    } else {
      EXPECT_EQ(site.Read("RECV/FILES.BBS"), "SAMPLE.ZIP Sample\r\n");
    }
  }
}

// One arrived file and the requests for it: every open one from the system
// the first one asked (NEW or SEN) is closed by the one move, its caller
// told once and charged his own cost; a request to another system stays
// open. The file is listed once.
TEST(Delivery, OneFileSeveralRequesters) {
  const std::string other_system = "2:250/102";
  struct Case {
    const char* name;
    std::vector<records::QueuedRequest> queue;
    std::vector<std::string> told;
  };
  const std::vector<Case> cases = {
      {"one", {Request("SAMPLE.ZIP", "Ann", kStateSent, 30)}, {"Ann"}},
      {"two, NEW and SEN",
       {Request("SAMPLE.ZIP", "Ann", kStateNew, 30), Request("sample.zip", "Bob", kStateSent, 20)},
       {"Ann", "Bob"}},
      {"three, one of another system",
       {Request("SAMPLE.ZIP", "Ann", kStateSent, 30), Request("SAMPLE.ZIP", "Cy", kStateSent, 10, other_system),
        Request("SAMPLE.ZIP", "Bob", kStateNew, 20)},
       {"Ann", "Bob"}},
      {"three of one system",
       {Request("SAMPLE.ZIP", "Ann", kStateSent, 30), Request("SAMPLE.ZIP", "Bob", kStateSent, 20),
        Request("SAMPLE.ZIP", "Cy", kStateSent, 10)},
       {"Ann", "Bob", "Cy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanSite site;
    site.setup.BbsType = records::kBbsOthers;
    site.setup.CostPer100K = 10;
    std::vector<records::UserAccount> accounts;
    for (const records::QueuedRequest& request : c.queue)
      accounts.push_back(Account(request.UserName, 100, request.Cost));
    site.WriteDoor(c.queue, {site.Entry("SAMPLE.ZIP", {"Sample"})}, accounts);
    site.Write("INB/SAMPLE.ZIP", "z");
    ASSERT_EQ(site.Scan().exit_code, 0);

    std::vector<std::string> told;
    for (const auto& [args, text] : Notices(site))
      told.push_back(args.substr(args.find("</T") + 3, args.find("></A") - args.find("</T") - 3));
    EXPECT_EQ(told, c.told);
    const auto after = Decoded<records::UserAccount>(site.Read("DOOR/VOSTRAND.USR"));
    const auto queue = site.Queue();
    ASSERT_EQ(queue.size(), c.queue.size());
    for (std::size_t i = 0; i < c.queue.size(); ++i) {
      const bool delivered = c.queue[i].SystemAddress != other_system;
      EXPECT_EQ(queue[i].State, delivered ? kStateDeleted : c.queue[i].State) << c.queue[i].UserName;
      const std::int32_t cost = c.queue[i].Cost;
      EXPECT_EQ(after[i], delivered ? Account(c.queue[i].UserName, 100 - cost, 0) : accounts[i]);
    }
    EXPECT_EQ(site.Read("RECV/FILES.BBS"), "SAMPLE.ZIP Sample\r\n");
    EXPECT_FALSE(Has(site.Read("LOG/VSD001.LOG"), "Unable to moved"));
    EXPECT_FALSE(std::filesystem::exists(site / "INB/SAMPLE.ZIP"));
  }
}

// Registered means listed: a RemoteAccess area that holds the name in a
// record the BBS does not show gets it back live, with a new password,
// size and date; a live one is left as it is; a new area is made in lower
// case.
TEST(Delivery, RemoteAccessAreaHoldingTheName) {
  struct Case {
    const char* name;
    int attributes;  // of the record already there; -1: no area files yet
    bool rewritten;
  };
  for (const Case& c : {Case{"live", 0x00, false}, Case{"deleted", 0x01, true}, Case{"unlisted", 0x02, true},
                        Case{"missing", 0x20, true}, Case{"free, live", 0x04, false}, Case{"no area yet", -1, true}}) {
    SCOPED_TRACE(c.name);
    ScanSite site;
    site.setup.CostPer100K = 10;
    site.WriteDoor({Request("SAMPLE.ZIP", "Ann", kStateSent, 10)}, {site.Entry("SAMPLE.ZIP", {"Sample"})},
                   {Account("Ann", 100, 10)});
    // An area as RemoteAccess under DOS left it: upper-case names, the file
    // second of two, its old password OLDPW.
    std::string old_idx, old_hdr;
    if (c.attributes >= 0) {
      for (const char* name : {"OTHER.ZIP", "SAMPLE.ZIP"}) {
        std::string idx(41, '\0'), hdr(194, '\0');
        platform::PutPascal(reinterpret_cast<Byte*>(idx.data()), 12, name);
        platform::PutPascal(reinterpret_cast<Byte*>(hdr.data()), 12, name);
        platform::PutU32(reinterpret_cast<Byte*>(hdr.data()) + 13, 1234);
        platform::PutPascal(reinterpret_cast<Byte*>(hdr.data()) + 72, 15, "OLDPW");
        if (std::string(name) == "SAMPLE.ZIP") hdr[71] = static_cast<char>(c.attributes);
        old_idx += idx;
        old_hdr += hdr;
      }
      site.Write("FDB/IDX/FDB5.IDX", old_idx);
      site.Write("FDB/HDR/FDB5.HDR", old_hdr);
      site.Write("FDB/TXT/FDB5.TXT", std::string("Old\r\n\0Old\r\n\0", 12));
    }
    site.Write("INB/SAMPLE.ZIP", "zipdata");
    ASSERT_EQ(site.Scan().exit_code, 0);

    const std::string idx_name = c.attributes >= 0 ? "FDB/IDX/FDB5.IDX" : "FDB/IDX/fdb5.idx";
    const std::string hdr_name = c.attributes >= 0 ? "FDB/HDR/FDB5.HDR" : "FDB/HDR/fdb5.hdr";
    const std::string idx = site.Read(idx_name), hdr = site.Read(hdr_name);
    const std::string notice = Notices(site).at(0).second;
    EXPECT_TRUE(Has(site.Read("LOG/VSD001.LOG"), "\xFE RA FDB updated for file SAMPLE.ZIP"));
    if (!c.rewritten) {
      EXPECT_EQ(idx, old_idx);
      EXPECT_EQ(hdr, old_hdr);
      EXPECT_TRUE(Has(notice, "[OLDPW]"));
      continue;
    }
    // The record of the name (the second of the old area, the first of a
    // new one) is a new file's, and nothing else changed.
    const std::size_t at = c.attributes >= 0 ? 1 : 0;
    ASSERT_EQ(idx.size(), 41 * (at + 1));
    ASSERT_EQ(hdr.size(), 194 * (at + 1));
    EXPECT_EQ(idx.substr(0, 41 * at), old_idx.substr(0, 41 * at));
    EXPECT_EQ(hdr.substr(0, 194 * at), old_hdr.substr(0, 194 * at));
    const Byte* record = Bytes(hdr, 194 * at);
    EXPECT_EQ(platform::GetPascal(record, 12), "SAMPLE.ZIP");
    EXPECT_EQ(platform::GetU32(record + 13), 7u);
    EXPECT_EQ(record[71], 0);
    const std::string password = platform::GetPascal(record + 72, 15);
    EXPECT_NE(password, "OLDPW");
    EXPECT_TRUE(Has(notice, "[" + password + "]")) << notice;
    EXPECT_NEAR(static_cast<double>(platform::GetU32(record + 57)),
                static_cast<double>(platform::DosDateTime(platform::Now())), 600.0);
    const std::uint32_t text_at = platform::GetU32(record + 170);
    EXPECT_EQ(platform::GetU32(Bytes(idx, 41 * at + 37)), text_at);
    const std::string text = site.Read(c.attributes >= 0 ? "FDB/TXT/FDB5.TXT" : "FDB/TXT/fdb5.txt");
    EXPECT_EQ(text.substr(text_at), std::string("Sample\r\n\0", 9));
    if (c.attributes < 0) {
      EXPECT_FALSE(std::filesystem::exists(site / "FDB/IDX/FDB5.IDX"));
    }
  }
}

// An arrived file that cannot be moved stays in the inbound with its request
// open, and the run ends with its own code and the real reason. (A missing
// received-files directory stops the run before any move: the start-up
// directory table.)
TEST(Delivery, MoveFailuresEndWithTheirCodeAndReason) {
  struct Case {
    const char* name;
    std::function<bool(ScanSite&)> prepare;  // false: not possible here
    const char* reason;
  };
  std::unique_ptr<SmallDisk> disk;
  const std::vector<Case> cases = {
      {"received-files disk full",
       [&disk](ScanSite& site) {
         disk = std::make_unique<SmallDisk>(site / "RECV", 64);
         if (!disk->available()) return false;
         disk->Fill();
         return true;
       },
       "no space left on the device"},
      {"a directory in the way",
       [](ScanSite& site) { return std::filesystem::create_directories(site / "RECV/SAMPLE.ZIP/x"); },
       "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanSite site;
    site.setup.BbsType = records::kBbsOthers;
    const std::vector<records::QueuedRequest> queue = {Request("SAMPLE.ZIP", "Ann", kStateSent)};
    site.WriteDoor(queue, {site.Entry("SAMPLE.ZIP", {"Sample"})});
    site.Write("INB/SAMPLE.ZIP", std::string(100000, 'z'));
    if (!c.prepare(site)) {
      disk.reset();
      continue;
    }
    const ProcessResult run = site.Scan();
    disk.reset();
    EXPECT_EQ(run.exit_code, 9) << run.output;
    EXPECT_EQ(site.Read("INB/SAMPLE.ZIP"), std::string(100000, 'z'));
    EXPECT_EQ(site.Queue(), queue);
    EXPECT_TRUE(Notices(site).empty());
    const std::string log = site.Read("LOG/VSD001.LOG");
    EXPECT_TRUE(Has(log, std::string("\xFE Unable to moved C:\\INB\\SAMPLE.ZIP to C:\\RECV\\: ") + c.reason)) << log;
    EXPECT_TRUE(Has(run.output, c.reason)) << run.output;
    EXPECT_FALSE(Has(log, "changing mode"));
    EXPECT_FALSE(Has(log, "No Work done"));
  }
}

// Bytes that do not compress, so a cut archive cuts the member itself.
std::string Noise(std::size_t size) {
  std::string bytes(size, '\0');
  unsigned seed = 12345;
  for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  return bytes;
}

TEST(Delivery, LongDescriptionFromTheArchiveOrTheList) {
  // Two lines, with no empty ones after them.
  const std::string list_lines = std::string("Sample program\r\nv1.0\r\n\0", 23);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> members;  // empty: not an archive
    bool cut;                                                  // archive truncated
    bool tool;                                                 // polyxarc on the PATH
    std::string expected;
    const char* log;
  };
  const std::vector<Case> cases = {
      {"both",
       {{"FILE_ID.DIZ", "Great tool\nVersion 2\n"}, {"DESC.SDI", "SDI text\r\n"}},
       false,
       true,
       std::string("Great tool\r\nVersion 2\r\n\0", 24),
       "\xFE FILE_ID.DIZ of SAMPLE.ZIP is used"},
      {"sdi only",
       {{"desc.sdi", "SDI text\r\n"}},
       false,
       true,
       std::string("SDI text\r\n\0", 11),
       "\xFE DESC.SDI of SAMPLE.ZIP is used"},
      {"damaged", {{"FILE_ID.DIZ", Noise(20000)}}, true, true, list_lines, nullptr},
      // An inflated description is never written out, nor read into memory.
      {"huge",
       {{"FILE_ID.DIZ", std::string(1 << 20, 'x')}},
       false,
       true,
       list_lines,
       "\xFE Description in SAMPLE.ZIP is larger than the scanner reads; list description used"},
      {"no tool", {{"FILE_ID.DIZ", "Great tool\n"}}, false, false, list_lines, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanSite site;
    site.WriteDoor({Request("SAMPLE.ZIP", "Ann", kStateSent)}, {site.Entry("SAMPLE.ZIP", {"Sample program", "v1.0"})});
    std::string pack = site / "PACK";
    std::filesystem::create_directories(pack);
    std::string names;
    for (const auto& [member, text] : c.members) {
      site.Write("PACK/" + member, text);
      names += " " + member;
    }
    ASSERT_EQ(std::system(("cd " + pack + " && zip -q -X ../INB/SAMPLE.ZIP" + names).c_str()), 0);
    if (c.cut) {
      std::string zip = site.Read("INB/SAMPLE.ZIP");
      site.Write("INB/SAMPLE.ZIP", zip.substr(0, zip.size() / 2));
    }
    site.Write("WORK/FILE_ID.DIZ", "stale, from an earlier run\n");
    site.Write("WORK/file_id.diz", "stale too, in other case\n");
    ASSERT_EQ(site.Scan(true, c.tool).exit_code, 0);
    EXPECT_EQ(site.Read("FDB/TXT/fdb5.txt"), c.expected);
    std::string log = site.Read("LOG/VSD001.LOG");
    if (c.log != nullptr) {
      EXPECT_TRUE(Has(log, c.log)) << log;
    }
    EXPECT_TRUE(Has(log, "\xFE RA FDB updated for file SAMPLE.ZIP"));
    if (c.tool) {
      EXPECT_FALSE(std::filesystem::exists(site / "WORK/FILE_ID.DIZ"));
      EXPECT_FALSE(std::filesystem::exists(site / "WORK/file_id.diz"));
      EXPECT_FALSE(std::filesystem::exists(site / "WORK/DESC.SDI"));
    }
  }
}

TEST(Delivery, ProBoardAndOtherBbsSoftware) {
  {
    ScanSite site;  // protected: a personal file for the requester, no password in the notice
    site.setup.BbsType = records::kBbsProBoard;
    site.setup.CostPer100K = 5;
    site.WriteDoor({Request("SAMPLE.ZIP", "John Smith", kStateSent, 12)}, {site.Entry("SAMPLE.ZIP", {"Sample"})},
                   {Account("John Smith", 20, 12)});
    site.Write("INB/SAMPLE.ZIP", "z");
    ASSERT_EQ(site.Scan().exit_code, 0);
    std::string pvt = site.Read("FDB/PVTFILE.PRO");
    ASSERT_EQ(pvt.size(), 88u);
    std::tm today = platform::LocalNow();
    EXPECT_EQ(static_cast<Byte>(pvt[0]), today.tm_mon + 1);
    EXPECT_EQ(static_cast<Byte>(pvt[1]), today.tm_mday);
    EXPECT_EQ(static_cast<Byte>(pvt[2]), today.tm_year);
    std::string expected_names(85, '\0');
    expected_names.replace(0, 10, "SAMPLE.ZIP");
    expected_names.replace(13, 10, "John Smith");
    expected_names.replace(49, 8, "Vostrand");
    EXPECT_EQ(pvt.substr(3), expected_names);
    auto notices = Notices(site);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_FALSE(Has(notices[0].second, "PASSWORD"));
    EXPECT_EQ(Decoded<records::UserAccount>(site.Read("DOOR/VOSTRAND.USR"))[0], Account("John Smith", 8, 0));
    EXPECT_TRUE(Has(site.Read("LOG/VSD001.LOG"), "\xFE Proboard FDB updated for file SAMPLE.ZIP"));
    EXPECT_FALSE(std::filesystem::exists(site / "RASEM/NODE2.RA"));
  }
  // Free requests: FILES.BBS of the received-files directory, one entry per
  // file, in the form VOSTRAND.CFG names; a file listed in either form (a
  // continuation line names none) is not listed again.
  const std::string listed =
      "listed.zip  Was here before\r\n SAMPLE.ZIP is mentioned, not listed\r\n"
      "              | SAMPLE.ZIP is mentioned here too\r\n";
  struct Form {
    const char* config;
    const char* entry;
  } forms[] = {
      {"", "SAMPLE.ZIP \xB0\xB1\xB2 ANSI editor v1.0\r\n"},
      {"SystemName  X\r\nFilesBbs OneLine", "SAMPLE.ZIP \xB0\xB1\xB2 ANSI editor v1.0\r\n"},
      {"FilesBbs  MultiLine", "SAMPLE.ZIP    \xB0\xB1\xB2 ANSI editor\r\n              | v1.0\r\n"},
  };
  for (const Form& form : forms) {
    ScanSite site;
    site.setup.BbsType = records::kBbsProBoard;
    site.WriteDoor(
        {Request("SAMPLE.ZIP", "Ann", kStateSent), Request("LISTED.ZIP", "Ann", kStateSent)},
        {site.Entry("SAMPLE.ZIP", {"\xB0\xB1\xB2 ANSI editor\r", "", "v1.0"}), site.Entry("LISTED.ZIP", {"Listed"})});
    site.Write("DOOR/VOSTRAND.CFG", form.config);
    site.Write("RECV/FILES.BBS", listed);
    site.Write("INB/SAMPLE.ZIP", "z");
    site.Write("INB/LISTED.ZIP", "z");
    ASSERT_EQ(site.Scan().exit_code, 0);
    EXPECT_EQ(site.Read("RECV/FILES.BBS"), listed + form.entry) << form.config;
  }
  {
    ScanSite site;  // other BBS software: one FILES.BBS entry however many callers were told, no charge without cost
    site.setup.BbsType = records::kBbsOthers;
    site.setup.MessageBaseType = records::kBaseHudson;
    site.WriteDoor({Request("SAMPLE.ZIP", "Ann Lee", kStateSent, 9), Request("SAMPLE.ZIP", "Bob", kStateSent, 9)},
                   {site.Entry("SAMPLE.ZIP", {})}, {Account("Ann Lee", 10, 9)});
    site.Write("INB/SAMPLE.ZIP", "z");
    ASSERT_EQ(site.Scan().exit_code, 0);
    EXPECT_EQ(site.Read("RECV/FILES.BBS"), "SAMPLE.ZIP\r\n");
    auto notices = Notices(site);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].first, "<VOSTRAND.TMP></TAnn_Lee></AH003C:\\MSG\\>");
    EXPECT_TRUE(notices[0].second.ends_with("\r\n File: SAMPLE.ZIP"));
    EXPECT_EQ(site.Read("DOOR/VOSTRAND.USR"), Encoded(std::vector{Account("Ann Lee", 10, 9)}));
    EXPECT_FALSE(std::filesystem::exists(site / "FDB/IDX/fdb5.idx"));
  }
}

TEST(Delivery, PosterThatCannotStartIsLoggedAndTheRequestStillCloses) {
  ScanSite site;
  site.setup.BbsType = records::kBbsOthers;
  site.WriteDoor({Request("A.ZIP", "Ann", kStateSent)}, {site.Entry("A.ZIP", {})});
  site.Write("STUB/vsdimprt", std::string("\x7f\x01\x02 not a program"));
  site.Write("INB/A.ZIP", "z");
  ProcessResult run = site.Scan();
  ASSERT_EQ(run.exit_code, 8);  // the notice is kept for the next run
  EXPECT_TRUE(std::filesystem::exists(site / "DOOR/PENDING.VSD"));
  EXPECT_TRUE(Has(run.output, "\n * Importing Message for Ann: Failed: Exec format error\n")) << run.output;
  std::string log = site.Read("LOG/VSD001.LOG");
  EXPECT_TRUE(Has(log, "  \xFE **ERROR** Run of vsdimprt /TAnn /AJC:\\MSG\\FREQ\r\n > "));
  EXPECT_TRUE(Has(log, "  \xFE Format Error"));
  EXPECT_FALSE(std::filesystem::exists(site / "WORK/VOSTRAND.TMP"));
  EXPECT_EQ(site.Queue().at(0).State, kStateDeleted);
}

// VOSTRAND.CFG's AfterDelivery runs once per delivered file, after its
// FILES.BBS entry and before its callers are told, with the file, the
// directory and the description as arguments of their own (no shell: the
// blanks, quotes and ";" of a description reach it as they are). Its
// failure is logged and ends the run with 11; the callers are told all the
// same.
TEST(Delivery, AfterDeliveryCommandRunsBeforeTheNotice) {
  const std::string command =
      "#!/bin/sh\n"
      "{ for a in \"$@\"; do printf '<%s>' \"$a\"; done; printf '\\n'\n"
      "  if [ -e \"$VS_STUB_LOG\" ]; then echo told; else echo untold; fi\n"
      "  cat \"$4FILES.BBS\"; } >> \"$AFTER_LOG\"\n"
      "echo Processing area New Files\n"
      "exit \"$AFTER_EXIT\"\n";
  struct Case {
    const char* what;
    const char* config;  // %s: the stub's directory
    const char* exit;
    int exit_code;
    const char* log;
  } cases[] = {
      {"runs", "AfterDelivery %s/after --area \"New Files\"\r\n", "0", 0,
       "\xFE AfterDelivery %s/after for SAMPLE.ZIP: done"},
      {"fails", "AfterDelivery %s/after --area \"New Files\"", "3", 11,
       "\xFE **ERROR** AfterDelivery %s/after for SAMPLE.ZIP: exit code 3"},
      {"missing", "AfterDelivery %s/nothing", "0", 11,
       "\xFE **ERROR** AfterDelivery %s/nothing for SAMPLE.ZIP: program not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanSite site;
    site.setup.BbsType = records::kBbsOthers;
    site.WriteDoor({Request("SAMPLE.ZIP", "Ann", kStateSent), Request("SAMPLE.ZIP", "Bob", kStateSent)},
                   {site.Entry("SAMPLE.ZIP", {"Tool \"x\"; rm -rf $HOME\r", "", "v1.0"})});
    site.Write("STUB/after", command);
    std::filesystem::permissions(site / "STUB/after", std::filesystem::perms::owner_all);
    const std::string stub = site / "STUB";
    char config[256], log[256];
    std::snprintf(config, sizeof config, c.config, stub.c_str());
    std::snprintf(log, sizeof log, c.log, stub.c_str());
    site.Write("DOOR/VOSTRAND.CFG", config);
    site.Write("INB/sample.zip", "z");
    site.extra_env = {"AFTER_LOG=" + (site / "after.txt"), std::string("AFTER_EXIT=") + c.exit};
    const ProcessResult run = site.Scan();
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
    EXPECT_TRUE(Has(site.Read("LOG/VSD001.LOG"), log)) << site.Read("LOG/VSD001.LOG");
    EXPECT_EQ(Notices(site).size(), 2u);
    EXPECT_EQ(site.Queue().at(0).State, kStateDeleted);
    if (std::string(c.what) == "missing") continue;
    EXPECT_EQ(site.Read("after.txt"), "<--area><New Files><" + (site / "RECV/SAMPLE.ZIP") + "><" + (site / "RECV/") +
                                          "><Tool \"x\"; rm -rf $HOME v1.0>\nuntold\n"
                                          "SAMPLE.ZIP Tool \"x\"; rm -rf $HOME v1.0\r\n");
    // The program's own output stands on its own line, not after "Running ...".
    EXPECT_TRUE(Has(run.output, " for SAMPLE.ZIP\nProcessing area New Files\n")) << run.output;
  }
}

TEST(Delivery, AreaSwitchFollowsTheMessageBaseType) {
  const std::vector<std::pair<std::uint16_t, std::string>> cases = {{records::kBaseJam, "/AJC:\\MSG\\FREQ"},
                                                                    {records::kBaseSquish, "/ASC:\\MSG\\FREQ"},
                                                                    {records::kBaseEzycom, "/AE0003C:\\MSG\\"},
                                                                    {records::kBaseHudson, "/AH003C:\\MSG\\"}};
  for (const auto& [type, expected] : cases) {
    ScanSite site;
    site.setup.MessageBaseType = type;
    site.setup.BbsType = records::kBbsOthers;
    site.WriteDoor({Request("A.ZIP", "Ann", kStateSent)}, {site.Entry("A.ZIP", {})});
    site.Write("INB/A.ZIP", "z");
    ASSERT_EQ(site.Scan().exit_code, 0);
    EXPECT_EQ(Notices(site).at(0).first, "<VOSTRAND.TMP></TAnn>" + std::string("<") + expected + ">");
  }
}

// A listing's description lines come padded with blanks: joined, each
// continuation follows one blank, and the line ends at its last word.
TEST(Delivery, FilesBbsEntryJoinsFourPaddedLinesWithOneBlank) {
  records::ListEntry entry;
  entry.FileName = "CREPES.TXT";
  entry.DescLine1 = "Crepes and ";
  entry.DescLine2 = "cafe au lait   ";
  entry.DescLine3 = "recipes\r";
  entry.DescLine4 = "v2 ";
  EXPECT_EQ(scanner::FilesBbsEntry(entry, scanner::FilesBbsForm::kOneLine),
            "CREPES.TXT Crepes and cafe au lait recipes v2\n");
  EXPECT_EQ(scanner::FilesBbsEntry(entry, scanner::FilesBbsForm::kMultiLine),
            "CREPES.TXT    Crepes and\n              | cafe au lait\n              | recipes\n              | v2\n");
  entry.DescLine2 = "   ";
  entry.DescLine3.clear();
  EXPECT_EQ(scanner::FilesBbsEntry(entry, scanner::FilesBbsForm::kOneLine), "CREPES.TXT Crepes and v2\n");
}

// Without a file area set up, the notice names none.
TEST(Delivery, NoticeNamesTheFileAreaOnlyWhenThereIsOne) {
  records::SetupRecord setup;
  records::QueuedRequest request;
  request.UserName = "Ann";
  request.FileName = "CREPES.TXT";
  records::ListEntry entry;
  setup.FileArea = 0;
  const std::string none = scanner::NoticeText(setup, request, request, entry, "");
  EXPECT_FALSE(Has(none, "FILE AREA")) << none;
  EXPECT_TRUE(Has(none, "\n Following File(s) requested by you have arrived.\n\n File: CREPES.TXT")) << none;
  setup.FileArea = 7;
  EXPECT_TRUE(Has(scanner::NoticeText(setup, request, request, entry, ""), "download from\n FILE AREA #7...\n"));
}

}  // namespace
}  // namespace vs::testing
