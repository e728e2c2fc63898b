// The requests a killed door left: written once from the journal's word,
// never again; one that cannot be written leaves the queue with its credit
// released and the caller told.
#include "journal/request_recovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/stored_message_header.h"
#include "interbbs/file_request.h"
#include "platform/clock.h"
#include "records/accounts.h"
#include "tests/scanner/scan_fixture.h"

namespace vs::journal {
namespace {

using testing::Decoded;
using testing::Encoded;

// Every record and the single account share this name, so recovery finds that account when it
// settles a request it takes back.
constexpr const char* kCaller = "Ann Able";
// Committed credits before recovery; the request taken back releases its Cost of 10, so the first
// test expects 60 - 10 = 50.
constexpr std::int32_t kCommitted = 60;
// Today's request count before recovery; the request taken back lowers it by one, from 6 to 5.
constexpr std::int16_t kSentToday = 6;

// The queue file's inode, which AddBatch stores with the batch; 0 when stat fails.
std::uint64_t InodeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A request already in state sent, queued today at a cost of 10; the default address has the form
// of the site's own, and "nowhere" gives one that cannot be written.
records::QueuedRequest Record(const std::string& file, const std::string& address = "2:250/200") {
  records::QueuedRequest record;
  record.FileName = file;
  record.SystemAddress = address;
  record.UserName = kCaller;
  record.State = records::kStateSent;
  record.QueuedDay = static_cast<std::int16_t>(platform::DayOfYear());
  record.Cost = 10;
  return record;
}

// The journal item for a record; the serial goes in the flags that WriteFileRequest and recovery
// write the request with.
PendingItem RequestOf(const records::QueuedRequest& record, std::uint32_t serial) {
  PendingItem item;
  item.kind = PendingItem::Kind::kRequest;
  item.user = kCaller;
  item.request = record;
  item.flags.serial = serial;
  return item;
}

class RequestRecoveryTest : public ::testing::Test {
 protected:
  // Members are built in declaration order (dir_, console_, frame_), so the temporary directory
  // and the console file exist before frame_ takes them.
  RequestRecoveryTest()
      : console_(std::tmpfile()),
        frame_(frame::BatchProgram::kScanner, frame::Console(console_, false, frame::ConsoleText::kCp437)) {
    // Requests are written to NETMAIL and Requested() lists it, so the directory must exist first.
    std::filesystem::create_directories(dir_ / "NETMAIL");
    frame_.door_dir = dir_.path();
    frame_.setup.NetmailDir = dir_ / "NETMAIL";
    frame_.setup.SiteAddress = "2:250/100";
    records::UserAccount account;
    account.UserName = kCaller;
    account.Credits = 100;
    account.CommittedCredits = kCommitted;
    account.FreqsToday = kSentToday;
    account.FreqDay = static_cast<std::int16_t>(platform::DayOfYear());
    // The account file holds exactly one encoded record, which Account() decodes.
    dir_.Write("VOSTRAND.USR", Encoded(std::vector<records::UserAccount>{account}));
    // Each notice's text is kept and reported as posted; the tests count these to see that the
    // caller is told once.
    reports_.post = [this](const PendingItem& item) {
      notices_.push_back(item.text);
      return true;
    };
    reports_.account = [](const PendingItem&, AccountOutcome) {};
  }
  ~RequestRecoveryTest() override { std::fclose(console_); }

  // The files requested by netmail, and how often.
  std::map<std::string, int> Requested() const {
    // One file per written request; the subject of its header holds the requested file name, and a
    // file too short for a header is passed over.
    std::map<std::string, int> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "NETMAIL")) {
      const std::string message = dir_.Read("NETMAIL/" + entry.path().filename().string());
      if (message.size() < formats::stored_message::kHeaderSize) continue;
      ++files[formats::StoredMessageHeader::Decode(reinterpret_cast<const std::uint8_t*>(message.data())).subject];
    }
    return files;
  }

  // Each call uses a fresh PendingWork that reads the journal from disk. It returns the count that
  // StartPendingWork stores in kept, or -1 if it never sets it.
  int RunStart() {
    PendingWork work;
    int kept = -1;
    EXPECT_TRUE(StartPendingWork(frame_, work, reports_, &kept));
    return kept;
  }

  records::UserAccount Account() const { return Decoded<records::UserAccount>(dir_.Read("VOSTRAND.USR")).at(0); }

  testing::TempDir dir_;
  std::FILE* console_;
  frame::BatchFrame frame_;
  PendingReports reports_;
  std::vector<std::string> notices_;
};

// What a door killed at each point of M leaves, in one journal: a request
// not begun, one done, one written whose mark did not follow, one begun and
// not written, one whose record has gone since, and one that cannot be
// written (no address).
TEST_F(RequestRecoveryTest, EachMissingRequestIsWrittenOnceAndAnUnwritableOneTakenBack) {
  // NOADDR.ZIP comes last so that dropping it leaves the first four records in order, as the check
  // on left expects.
  const std::vector<records::QueuedRequest> queue = {Record("NOTBEGUN.ZIP"), Record("DONE.ZIP"), Record("UNMARKED.ZIP"),
                                                     Record("BEGUN.ZIP"), Record("NOADDR.ZIP", "nowhere")};
  dir_.Write("FREQFILE.DAT", Encoded(queue));
  std::vector<PendingItem> items;
  // Serials 1000 to 1004 go, in order, to the five queued records.
  for (std::size_t n = 0; n < queue.size(); ++n)
    items.push_back(RequestOf(queue[n], 1000 + static_cast<std::uint32_t>(n)));
  // Journaled but absent from FREQFILE.DAT, so recovery finds no record for it and writes nothing.
  items.push_back(RequestOf(Record("GONE.ZIP"), 2000));
  {
    // The scope ends this PendingWork before RunStart opens the journal again, as a killed door
    // would leave it.
    PendingWork work;
    ASSERT_EQ(work.Open(dir_.path()), 0);
    std::vector<std::size_t> ids;
    ASSERT_TRUE(work.AddBatch(InodeOf(dir_ / "FREQFILE.DAT"), items, &ids));
    work.SettleBatch(true);
    // ids follows the order of items. DONE, UNMARKED and BEGUN are marked as writing; NOTBEGUN,
    // NOADDR and GONE are not.
    for (std::size_t n : {1, 2, 3}) ASSERT_TRUE(work.MarkWriting(ids[n]));
    // Only DONE and UNMARKED have their messages written; BEGUN was killed before writing.
    for (std::size_t n : {1, 2})
      ASSERT_EQ(
          interbbs::WriteFileRequest(frame_.setup, queue[n].SystemAddress, queue[n].FileName, items[n].flags).result,
          interbbs::kRequestWritten);
    ASSERT_TRUE(work.MarkDone(ids[1]));
    // The mailer took DONE.ZIP's message: the journal alone says it went.
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "NETMAIL"))
      if (dir_.Read("NETMAIL/" + entry.path().filename().string()).find("DONE.ZIP") != std::string::npos)
        std::filesystem::remove(entry.path());
  }

  // UNMARKED counts once because its earlier message is still there. DONE counts zero because its
  // message was removed and the journal marks it done.
  EXPECT_EQ(RunStart(), 0);
  const std::map<std::string, int> once = {{"NOTBEGUN.ZIP", 1}, {"UNMARKED.ZIP", 1}, {"BEGUN.ZIP", 1}};
  EXPECT_EQ(Requested(), once);
  std::vector<records::QueuedRequest> left(queue.begin(), queue.end() - 1);
  EXPECT_EQ(Decoded<records::QueuedRequest>(dir_.Read("FREQFILE.DAT")), left);
  // Only NOADDR's credit is released; the requests that were written keep theirs.
  EXPECT_EQ(Account().CommittedCredits, kCommitted - 10);
  EXPECT_EQ(Account().FreqsToday, kSentToday - 1);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_NE(notices_[0].find("File #001: NOADDR.ZIP from nowhere"), std::string::npos) << notices_[0];
  // Once every item is settled, the journal file is removed.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "PENDING.VSD"));

  // Nothing is written twice.
  EXPECT_EQ(RunStart(), 0);
  // The journal is gone, so a second start writes nothing and posts no notice.
  EXPECT_EQ(Requested(), once);
  EXPECT_EQ(notices_.size(), 1u);
}

// The journal entry of a request keeps how it is sent.
TEST_F(RequestRecoveryTest, RequestItemsSurviveTheJournal) {
  // An empty queue file is enough, since only its inode is stored.
  dir_.Write("FREQFILE.DAT", "");
  // The serial is above 2^31, so it must come back as a full unsigned 32-bit value.
  PendingItem item = RequestOf(Record("FLAGS.ZIP"), 0xFEDCBA98u);
  item.flags.crash = true;
  item.flags.hold = true;
  {
    PendingWork work;
    ASSERT_EQ(work.Open(dir_.path()), 0);
    ASSERT_TRUE(work.AddBatch(InodeOf(dir_ / "FREQFILE.DAT"), {item}, nullptr));
    work.SettleBatch(true);
  }
  // Nothing was marked writing or done, so the item stays outstanding for the next opener.
  PendingWork later;
  ASSERT_EQ(later.Open(dir_.path()), 0);
  ASSERT_EQ(later.Outstanding().size(), 1u);
  const PendingItem& read = later.item(later.Outstanding()[0]);
  EXPECT_EQ(read.kind, PendingItem::Kind::kRequest);
  EXPECT_EQ(read.user, kCaller);
  EXPECT_EQ(read.request, item.request);
  EXPECT_TRUE(read.flags.crash && read.flags.hold);
  EXPECT_EQ(read.flags.serial, item.flags.serial);
}

}  // namespace
}  // namespace vs::journal
