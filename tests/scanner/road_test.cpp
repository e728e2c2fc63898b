// The road of one request, end to end with the real poster: a door queues
// the request, the file arrives, vsdscan moves, registers, posts the notice
// into a JAM base, charges the caller and closes the request.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/new_jam_base.h"
#include "platform/bytes.h"
#include "records/request_queue.h"
#include "tests/scanner/scan_fixture.h"

namespace vs::testing {
namespace {

// Once into the sysop's empty notice base, once where the base does not
// exist yet and the poster creates it on first use.
TEST(RoadTest, RequestQueuedArrivesIsPostedChargedAndClosed) {
  const std::string poster = std::string(VS_BIN_DIR) + "/vsdimprt";
  if (access(poster.c_str(), X_OK) != 0) GTEST_SKIP() << "vsdimprt not built";
  for (const bool base_made_before : {true, false}) {
    SCOPED_TRACE(base_made_before ? "existing base" : "base made on first use");
    ScanSite site;
    site.setup.CostPer100K = 10;
    site.WriteDoor({}, {site.Entry("NODELIST.ZIP", {"Nodelist of zone 2", "weekly"})}, {[] {
                     records::UserAccount a;
                     a.UserName = "John Smith";
                     a.Credits = 100;
                     a.CommittedCredits = 25;
                     return a;
                   }()});
    std::filesystem::create_directories(site / "MSG");
    if (base_made_before) {
      ASSERT_EQ(formats::CreateJamBaseFiles(site / "MSG/FREQ", 1700000000), 0);
    }
    // The door's end of call: one SEN record appended to the queue.
    ASSERT_EQ(records::AppendRequests(site / "DOOR/FREQFILE.DAT",
                                      {Request("NODELIST.ZIP", "John Smith", records::kStateSent, 25)}),
              0);
    site.Write("INB/nodelist.zip", "PK-not-really");
    // The real poster in place of the stub.
    std::filesystem::remove(site / "STUB/vsdimprt");
    std::filesystem::create_symlink(poster, site / "STUB/vsdimprt");

    ProcessResult run = site.Scan();
    ASSERT_EQ(run.exit_code, 0) << run.output;

    EXPECT_EQ(site.Read("RECV/NODELIST.ZIP"), "PK-not-really");
    EXPECT_EQ(site.Read("FDB/IDX/fdb5.idx").substr(0, 13), std::string("\x0CNODELIST.ZIP", 13));
    // The notice is in the JAM base, private to the caller; the poster removed
    // the notice file.
    std::string jhr = site.Read("MSG/FREQ.jhr"), jdt = site.Read("MSG/FREQ.jdt");
    EXPECT_EQ(platform::GetU32(reinterpret_cast<const platform::Byte*>(jhr.data()) + 12), 1u);  // active
    EXPECT_NE(jhr.find("John Smith"), std::string::npos);
    EXPECT_NE(jhr.find("Your File Request Has Arrived"), std::string::npos);
    EXPECT_NE(jdt.find(" Following File(s) requested by you have arrived, download from\r FILE AREA #5...\r"),
              std::string::npos);
    EXPECT_NE(jdt.find(" File: NODELIST.ZIP\r Desc: Nodelist of zone 2\r Desc: weekly\r\r PASSWORD to download"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(site / "WORK/VOSTRAND.TMP"));
    // Charged, and the request is done.
    auto account = Decoded<records::UserAccount>(site.Read("DOOR/VOSTRAND.USR")).at(0);
    EXPECT_EQ(account.Credits, 75);
    EXPECT_EQ(account.CommittedCredits, 0);
    auto queue = site.Queue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].State, records::kStateDeleted);
  }
}

}  // namespace
}  // namespace vs::testing
