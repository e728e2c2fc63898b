// Generating requests: the queue check, the local duplicate checks, the
// netmail requests, the account and the queue at the end of the call.
#include <gtest/gtest.h>

#include <filesystem>

#include "door_fixture.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "tests/text_checks.h"

namespace vs::testing {
namespace {

using platform::GetU16;

// Tag waits for this prompt after opening the view and again after each number.
const char* kViewPrompt = "Enter File # to tag, [0] to STOP or [ENTER] to continue> ";

// FreqDay is today's day of year, so FreqsToday counts as today's. Tests compare whole accounts,
// so expected values are built with this helper too.
records::UserAccount Account(const std::string& name, std::int32_t credits, std::int32_t committed,
                             std::int16_t sent = 0) {
  records::UserAccount account;
  account.UserName = name;
  account.FreqsToday = sent;
  account.FreqDay = static_cast<std::int16_t>(platform::DayOfYear());
  account.Credits = credits;
  account.CommittedCredits = committed;
  return account;
}

// QueuedDay is a fixed 5, unlike the today's day the door gives the entries it queues, which the
// main test checks.
records::QueuedRequest Queued(const std::string& file, const std::string& user, std::int16_t state,
                              const std::string& address = "2:250/999", std::int32_t cost = 0) {
  records::QueuedRequest request;
  request.FileName = file;
  request.SystemAddress = address;
  request.UserName = user;
  request.State = state;
  request.QueuedDay = 5;
  request.Cost = cost;
  return request;
}

// Tags records by number in V.
void Tag(DoorProcess& door, const std::vector<int>& numbers) {
  // Each number goes with a CR and its prompt is awaited before the next one; 0 leaves the view.
  door.Send("v");
  door.Expect(kViewPrompt);
  for (int n : numbers) {
    door.Send(std::to_string(n) + "\r");
    door.Expect(kViewPrompt);
  }
  door.Send("0\r");
  AtMenu(door);
}

void Generate(DoorProcess& door) {
  // For tests that do not check the individual lines of the generate screen.
  door.Send("m");
  door.Expect("\n\r ... All Done, press [AnyKey] to continue");
  door.Send(" ");
  AtMenu(door);
}

// Output from the last TAGGED: on, so the counts belong to the most recent menu header. If no
// header was seen, rfind gives npos and substr throws.
std::string LastHeader(const DoorProcess& door) { return door.output().substr(door.output().rfind("TAGGED:")); }

// Four tags: OTHER.ZIP is already queued by another user, mine.zip by this caller under another
// case (MINE.ZIP, JOHN CALLER), and NEW1.ZIP and NEW2.ZIP are new. The system has the crash flag,
// which shows up in the message attributes checked below.
TEST(DoorGenerate, QueueCheckNetmailSemaphoreAccountAndQueue) {
  DoorFixture fixture;
  fixture.setup.CostPer100K = 10;
  fixture.setup.RescanSemaphore = "C:\\NETMAIL\\RESCAN.NOW";
  fixture.Standard({Entry("OTHER.ZIP", 10), Entry("mine.zip", 10), Entry("NEW1.ZIP", 150), Entry("NEW2.ZIP", 50)});
  fixture.WriteSystems({System("TEST", "2:250/200", "Test System", 0, records::kSysCrash)});
  fixture.WriteAccounts({Account("John Caller", 100, 30)});
  const std::vector<records::QueuedRequest> earlier = {
      Queued("other.zip", "Someone Else", records::kStateReceived),  // long received, other system
      Queued("MINE.ZIP", "JOHN CALLER", records::kStateSent, "2:250/200", 30)};
  fixture.WriteQueue(earlier);
  // A leftover semaphore with content; after generate it must exist and be empty.
  fixture.WriteFile("NETMAIL/RESCAN.NOW", "left over");
  auto door = fixture.Start();
  ToMenu(*door);
  Tag(*door, {1, 2, 3, 4});
  door->Send("m");
  door->Expect("\n\r \xFE Checking for Dupes in File Requests database");
  door->Expect("\n\r \xFE OTHER.ZIP already requested by another user, you will be notified");
  door->Expect("\n\r \xFE Duplicate Request by the user, ignored");
  // The number after # is the file's position among the four tags, not the message file: NEW1.ZIP
  // is the third tag but goes to 1.msg.
  door->Expect("\n\r \xFE FREQ NetMail #3 Generated to 2:250/200 for file NEW1.ZIP");
  door->Expect("\n\r \xFE FREQ NetMail #4 Generated to 2:250/200 for file NEW2.ZIP");
  door->Expect("\n\r ... All Done, press [AnyKey] to continue");
  door->Send(" ");
  AtMenu(*door);
  // The entry another caller asked for stays counted until the call ends.
  EXPECT_TRUE(Has(LastHeader(*door), "TAGGED: 1                    SENT: 2 "));

  // Saved at once: two sent; costs of the three queued entries committed,
  // the caller's own duplicate released.
  EXPECT_EQ(fixture.Accounts()[0], Account("John Caller", 100, 60, 2));
  EXPECT_TRUE(fixture.Exists("NETMAIL/RESCAN.NOW"));
  EXPECT_EQ(fixture.Read("NETMAIL/RESCAN.NOW"), "");
  const std::vector<std::string> netmail = fixture.Netmail();
  // The semaphore shares the netmail directory with the messages, so it appears in the sorted
  // listing.
  ASSERT_EQ(netmail, (std::vector<std::string>{"1.msg", "2.msg", "RESCAN.NOW"}));
  const std::string message = fixture.Read("NETMAIL/1.msg");
  // Size checked before the header fields are read at fixed offsets below.
  ASSERT_GT(message.size(), 190u);
  const auto* header = reinterpret_cast<const platform::Byte*>(message.data());
  EXPECT_EQ(platform::GetText(header, 36), "Vostrand");
  EXPECT_EQ(platform::GetText(header + 36, 36), "Sysop");
  EXPECT_EQ(platform::GetText(header + 72, 72), "NEW1.ZIP");
  // Destination 2:250/200 comes from the system slot and origin node 100 from the site address
  // 2:250/100.
  EXPECT_EQ(GetU16(header + 166), 200);                                // destination node
  EXPECT_EQ(GetU16(header + 168), 100);                                // origin node
  EXPECT_EQ(GetU16(header + 174), 250);                                // destination net
  EXPECT_EQ(GetU16(header + 176), 2);                                  // destination zone
  EXPECT_EQ(GetU16(header + 186), 0x0100 | 0x0002 | 0x0800 | 0x0080);  // local, crash, file request, kill-sent
  EXPECT_EQ(message.back(), '\0');
  EXPECT_EQ(platform::GetText(reinterpret_cast<const platform::Byte*>(fixture.Read("NETMAIL/2.msg").data()) + 72, 72),
            "NEW2.ZIP");

  door->Send("q");
  door->Expect("Your choice? > ");
  door->Send("b");
  door->Expect("\n\r Updating File Requests database");
  EXPECT_EQ(door->Wait(), 10);
  const auto queue = fixture.Queue();
  // The two earlier entries stay first and unchanged. The call appends three: the file another
  // user asked for is queued too, for the notice, but the caller's own duplicate is not.
  ASSERT_EQ(queue.size(), 5u);
  EXPECT_EQ(queue[0], earlier[0]);
  EXPECT_EQ(queue[1], earlier[1]);
  const char* names[] = {"OTHER.ZIP", "NEW1.ZIP", "NEW2.ZIP"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(queue[2 + i].FileName, names[i]);
    EXPECT_EQ(queue[2 + i].SystemAddress, "2:250/200");
    EXPECT_EQ(queue[2 + i].UserName, "John Caller");
    EXPECT_EQ(queue[2 + i].State, records::kStateSent);
    // New entries carry today's day, unlike the fixed 5 of the earlier ones.
    EXPECT_EQ(queue[2 + i].QueuedDay, platform::DayOfYear());
    EXPECT_EQ(queue[2 + i].Cost, 10);
  }
  // The committed credits grew by exactly the costs the call queued.
  EXPECT_EQ(fixture.Accounts()[0].CommittedCredits, 30 + 30);
  const std::string log = fixture.Log();
  EXPECT_TRUE(Has(log, "FREQ NetMail #3 Generated to 2:250/200 for file NEW1.ZIP"));
  // The default FileAreaPath C:\DIRS.LST is never written here, so the local check logs an open
  // error and generate goes on.
  EXPECT_TRUE(Has(log, "Error opening the local directory list C:\\DIRS.LST ("));
}

// NetmailDir names a directory that does not exist yet, so both netmails fail. Once the directory
// is created, a second generate sends both from the same tags.
TEST(DoorGenerate, FailedNetmailStaysTaggedWithItsCostAndIsSentLater) {
  DoorFixture fixture;
  fixture.setup.CostPer100K = 10;
  fixture.setup.NetmailDir = "C:\\LATER\\";
  // Placed outside the netmail directory; it must not appear while nothing has been sent.
  fixture.setup.RescanSemaphore = "C:\\RESCAN.NOW";
  fixture.Standard({Entry("A.ZIP", 10), Entry("B.ZIP", 120)});
  fixture.WriteAccounts({Account("John Caller", 100, 7)});
  auto door = fixture.Start();
  ToMenu(*door);
  Tag(*door, {1, 2});
  door->Send("m");
  door->Expect("\n\r \xFE \xFE Error Generate FREQ to 2:250/200 for file A.ZIP");
  door->Expect("\n\r \xFE \xFE Error Generate FREQ to 2:250/200 for file B.ZIP");
  door->Expect("All Done");
  door->Send(" ");
  AtMenu(*door);
  EXPECT_TRUE(Has(LastHeader(*door), "TAGGED: 2                    SENT: 0 "));
  EXPECT_FALSE(fixture.Exists("RESCAN.NOW"));
  // Tagged, not queued: nothing of it is in the file.
  EXPECT_EQ(fixture.Accounts()[0], Account("John Caller", 100, 7));
  const std::string log = fixture.Log();
  EXPECT_TRUE(Has(log, "  Error Generate FREQ to 2:250/200 for file A.ZIP\r\n"));
  // The log line gives the door-side path followed by the host path it maps to, in parentheses.
  EXPECT_TRUE(Has(log, "  C:\\LATER\\ (" + fixture.Host("LATER") + "/)\r\n")) << log;

  // Created on the host while the door waits at the menu; the second generate picks it up without
  // a restart.
  std::filesystem::create_directories(fixture.Host("LATER"));
  Generate(*door);
  EXPECT_TRUE(Has(LastHeader(*door), "TAGGED: 0                    SENT: 2 "));
  EXPECT_TRUE(fixture.Exists("RESCAN.NOW"));
  // Committed grows by 20 for the two files and the sent count becomes 2.
  EXPECT_EQ(fixture.Accounts()[0], Account("John Caller", 100, 7 + 20, 2));
  door->Send("q");
  EXPECT_EQ(door->Wait(), 10);
  ASSERT_EQ(fixture.Queue().size(), 2u);
  // Checks that the committed credits equal the start value plus the costs the queue actually
  // records.
  EXPECT_EQ(fixture.Accounts()[0].CommittedCredits, 7 + fixture.Queue()[0].Cost + fixture.Queue()[1].Cost);
}

TEST(DoorGenerate, TwoSentOneFailedFromASystemWithoutAddress) {
  DoorFixture fixture;
  fixture.setup.CostPer100K = 10;
  fixture.Standard({Entry("A.ZIP", 10), Entry("B.ZIP", 10)});
  // A slot with a name but no address is offered, and its requests fail.
  fixture.WriteSystems({System("TEST", "2:250/200", "Test System"), System("OTHER", "", "No Address")});
  fixture.WriteList("OTHER", {Entry("C.ZIP", 10)});
  fixture.WriteAccounts({Account("John Caller", 100, 0)});
  auto door = fixture.Start();
  // Two systems are configured, so the selection screen is expected and answered.
  ToMenu(*door, true);
  Tag(*door, {1, 2});
  // c and then b switch to the OTHER list, whose only file is then tagged as number 1.
  door->Send("c");
  door->Expect("continue> ");
  door->Send("b");
  AtMenu(*door);
  Tag(*door, {1});
  door->Send("m");
  door->Expect("FREQ NetMail #1 Generated to 2:250/200 for file A.ZIP");
  door->Expect("FREQ NetMail #2 Generated to 2:250/200 for file B.ZIP");
  // The empty address leaves two spaces between "to" and "for".
  door->Expect("\n\r \xFE \xFE Error Generate FREQ to  for file C.ZIP");
  door->Expect("All Done");
  door->Send(" ");
  AtMenu(*door);
  EXPECT_TRUE(Has(LastHeader(*door), "TAGGED: 1                    SENT: 2 "));
  // Only the two sent files are committed, 10 each; the failed C.ZIP adds nothing.
  EXPECT_EQ(fixture.Accounts()[0], Account("John Caller", 100, 20, 2));
  door->Send("q");
  door->Expect("Your choice? > ");
  door->Send("b");
  EXPECT_EQ(door->Wait(), 10);
  EXPECT_EQ(fixture.Queue().size(), 2u);
  // Forgetting at quit with b leaves the account as it was after generate.
  EXPECT_EQ(fixture.Accounts()[0], Account("John Caller", 100, 20, 2));
}

// A credit transfer saves the account while X.ZIP is tagged. Forgetting the tag at logoff must
// leave the committed credits at their starting 5.
TEST(DoorGenerate, ForgottenTagsLeaveNoCommitmentAlsoAfterATransfer) {
  DoorFixture fixture;
  fixture.setup.CostPer100K = 10;
  fixture.Standard({Entry("X.ZIP", 10)});
  fixture.WriteAccounts({Account("John Caller", 50, 5)});
  fixture.WriteExitInfo({}, 100);  // a BBS that takes the credit back
  auto door = fixture.Start({"-DC:\\", "-EXITINFO", "-N1"});
  ToMenu(*door);
  Tag(*door, {1});
  door->Send("t");
  door->Expect("Selection > ");
  door->Send("a");
  door->Expect("Enter Number of credits you wish to transfer > ");
  door->Send("20\r");
  door->Expect("press [AnyKey] to continue");
  door->Send(" ");
  door->Expect("Selection > ");
  // The transfer of 20 raised the credits from 50 to 70, while the tag's cost never reached the
  // saved committed value.
  EXPECT_EQ(fixture.Accounts()[0], Account("John Caller", 70, 5));
  door->Send("q");
  AtMenu(*door);
  door->Send("g");
  door->Expect(
      "\n\r\n\r You still have some unprocessed FREQs, would you like to\n\r\n\r [A] Process the FREQs"
      "\n\r [B] Forget about the FREQs\n\r\n\r    Your choice? > ");
  door->Send("b");
  door->Expect("\n\rLogoff from: Test BBS...\n\r");
  EXPECT_EQ(door->Wait(), 11);
  EXPECT_EQ(fixture.Accounts()[0], Account("John Caller", 70, 5));
  EXPECT_EQ(fixture.Queue().size(), 0u);
  // The queue file exists after the call although it holds no entries.
  EXPECT_TRUE(fixture.Exists("FREQFILE.DAT"));
}

// Closing the input acts as a lost line. A.ZIP was generated before that and stays queued, while
// B.ZIP was only tagged.
TEST(DoorGenerate, CarrierLossStillQueuesWhatWasSent) {
  DoorFixture fixture;
  fixture.setup.CostPer100K = 10;
  fixture.Standard({Entry("A.ZIP", 10), Entry("B.ZIP", 10)});
  fixture.WriteAccounts({Account("John Caller", 100, 0)});
  auto door = fixture.Start();
  ToMenu(*door);
  Tag(*door, {1});
  Generate(*door);
  Tag(*door, {2});  // tagged, never generated
  door->CloseInput();
  // Exit code 3 follows the closed input, here and in the hang-up test below.
  EXPECT_EQ(door->Wait(), 3);
  ASSERT_EQ(fixture.Queue().size(), 1u);
  EXPECT_EQ(fixture.Queue()[0].FileName, "A.ZIP");
  // One sent and committed 10: only A.ZIP's cost is held.
  EXPECT_EQ(fixture.Accounts()[0], Account("John Caller", 100, 10, 1));
  EXPECT_TRUE(Has(fixture.Log(), "Carrier lost"));
}

// The line drops while generate waits (here for the second node's busy flag
// in the outbound): the first request stays queued, counted as sent with its
// cost held; the second, queued but never written, is taken out again.
TEST(DoorGenerate, HangUpWhileGeneratingSavesWhatWasSent) {
  DoorFixture fixture;
  fixture.setup.CostPer100K = 10;
  // With an outbound directory set, the request is written as an outbound request, as the expected
  // text below shows.
  fixture.setup.OutboundDir = "C:\\OUT\\";
  fixture.Standard({Entry("A.ZIP", 10)});
  fixture.WriteSystems({System("TEST", "2:250/200", "Test System"), System("OTHER", "2:250/201", "Other")});
  fixture.WriteList("OTHER", {Entry("B.ZIP", 10)});
  fixture.WriteAccounts({Account("John Caller", 100, 5, 1)});
  fixture.WriteFile("OUT/00fa00c9.bsy", "1\n");
  auto door = fixture.Start();
  ToMenu(*door, true);
  Tag(*door, {1});
  door->Send("c");
  door->Expect("continue> ");
  door->Send("b");
  AtMenu(*door);
  Tag(*door, {1});
  door->Send("m");
  // The input closes right after the first request is written, while the second is still being
  // generated.
  door->Expect("FREQ Outbound Request #1 Generated to 2:250/200 for file A.ZIP");
  door->CloseInput();
  EXPECT_EQ(door->Wait(), 3);
  ASSERT_EQ(fixture.Queue().size(), 1u);
  EXPECT_EQ(fixture.Queue()[0].FileName, "A.ZIP");
  // The starting 5 committed and 1 sent grow by A.ZIP's cost of 10 and one sent.
  EXPECT_EQ(fixture.Accounts()[0], Account("John Caller", 100, 5 + 10, 2));
}

// No request goes out that the queue could not record: the caller is told,
// the file stays tagged with its cost held, and nothing is counted as sent.
TEST(DoorGenerate, QueueThatCannotBeWrittenSendsNoRequest) {
  DoorFixture fixture;
  fixture.setup.CostPer100K = 10;
  fixture.Standard({Entry("A.ZIP", 10)});
  fixture.WriteAccounts({Account("John Caller", 100, 4)});
  // Names a file in a directory that does not exist: cannot be created.
  std::filesystem::create_symlink(fixture.Host("GONE/FREQFILE.DAT"), fixture.Host("FREQFILE.DAT"));
  auto door = fixture.Start();
  ToMenu(*door);
  Tag(*door, {1});
  door->Send("m");
  door->Expect("Requests cannot be taken right now, your files stay tagged; please try again later.");
  door->Expect("\n\r ... All Done, press [AnyKey] to continue");
  door->Send(" ");
  AtMenu(*door);
  EXPECT_TRUE(fixture.Netmail().empty());
  EXPECT_EQ(fixture.Accounts()[0], Account("John Caller", 100, 4, 0));
  door->Send("q");
  door->Expect("[B] Forget about the FREQs");  // still tagged
  door->Send("b");
  EXPECT_EQ(door->Wait(), 10);
  EXPECT_TRUE(Has(fixture.Log(), "Unable to access FREQFILE.DAT (DOS error 2): no request written")) << fixture.Log();
  // After quitting with forget, the committed credits are still the starting 4.
  EXPECT_EQ(fixture.Accounts()[0].CommittedCredits, 4);
}

// The local duplicate check of each BbsType: one tagged file is found in
// the local areas (and dropped), the other is requested.
struct LocalCase {
  // Label shown through SCOPED_TRACE.
  const char* name;
  // The setup BbsType, which decides which local check the door runs.
  std::uint16_t bbs_type;
  // The door-side FileAreaPath: a base directory for the RemoteAccess and ProBoard cases, the list
  // file itself for kBbsOthers.
  const char* file_area;
  // Writes the local area files; the cases without them use a lambda that writes nothing.
  void (*prepare)(DoorFixture&);
  // Texts that must each appear somewhere in the generate screen; their order is not checked.
  std::vector<std::string> screen;
  std::vector<std::string> log;
  // Whether KEEP.ZIP is expected to be found locally; it decides which name spellings and account
  // values the test expects.
  bool found;
};

// Two 41-byte index records: a length byte, then the name, then zero padding. The expected screen
// reports area #12, matching this file's name FDB12.IDX.
void RaIndex(DoorFixture& fixture) {
  std::string records;
  for (const char* name : {"OTHER.ARJ", "KEEP.ZIP"}) {
    std::string record(41, '\0');
    // Byte 0 holds the name length, 8 for KEEP.ZIP.
    record[0] = static_cast<char>(std::string(name).size());
    record.replace(1, std::string(name).size(), name);
    records += record;
  }
  fixture.WriteFile("RA/IDX/FDB12.IDX", records);
}

// Two 266-byte area records, each with the area name at offset 0 and its directory at offset 80.
// Only the Utilities directory gets a FILES.BBS.
void ProBoardAreas(DoorFixture& fixture) {
  std::string areas;
  for (const auto& [area, dir] : {std::pair{"Empty", "C:\\PB\\NONE"}, std::pair{"Utilities", "C:\\PB\\UTIL\\"}}) {
    std::string record(266, '\0');
    record.replace(0, std::string(area).size(), area);
    record.replace(80, std::string(dir).size(), dir);
    areas += record;
  }
  fixture.WriteFile("PB/FILECFG.PRO", areas);
  // The lower-case keep.zip is the entry this case expects to be found.
  fixture.WriteFile("PB/UTIL/FILES.BBS", "SOMETHING.ZIP  other\r\nkeep.zip   Kept here\r\n");
}

void DirectoryList(DoorFixture& fixture) {
  // Two area directories with an empty line between them. The first has no trailing backslash and
  // the last line ends with LF only.
  fixture.WriteFile("DIRS.LST", "C:\\AREA1\r\n\r\nC:\\AREA2\\\n");
  // A continuation line of the multi-line form names no file.
  fixture.WriteFile("AREA1/FILES.BBS", "NOTHING.ZIP  here\r\n              | newer than FRESH.ZIP\r\n");
  // The case expects KEEP.ZIP found, and its only occurrence is inside the word XKEEP.ZIPX on this
  // line.
  fixture.WriteFile("AREA2/FILES.BBS", "ABC.ZIP   see also XKEEP.ZIPX in this line\r\n");
}

// Five cases: each index-based type with and without its files, plus the directory list. The cases
// without files expect nothing found and both files sent.
const LocalCase kLocalCases[] = {
    {"RemoteAccess index",
     records::kBbsRemoteAccess,
     "C:\\RA\\",
     RaIndex,
     {"\n\r \xFE Checking if file already exists on local system      ",
      "\b\n\r \xFE KEEP.ZIP found in local file area #12    "},
     {"Check for duplicates in local RA's File database", "  - [KEEP.ZIP] exists locally"},
     true},
    {"RemoteAccess without index files",
     records::kBbsRemoteAccess,
     "C:\\RA\\",
     [](DoorFixture&) {},
     {"\n\r \xFE Checking if file already exists on local system      "},
     {"C:\\RA\\IDX\\*.IDX: Not Found"},
     false},
    {"ProBoard areas",
     records::kBbsProBoard,
     "C:\\PB\\",
     ProBoardAreas,
     {"\b\\\b/\n\r \xFE KEEP.ZIP found in local file area\n\r [Utilities]    "},
     {"  - [KEEP.ZIP] exists locally"},
     true},
    {"ProBoard without FILECFG.PRO",
     records::kBbsProBoard,
     "C:\\PB\\",
     [](DoorFixture&) {},
     {},
     {"C:\\PB\\FILECFG.PRO: Unable to open"},
     false},
    {"directory list",
     records::kBbsOthers,
     "C:\\DIRS.LST",
     DirectoryList,
     {"\n\r \xFE Checking if file already exists on local system    ",
      "\n\r \xFE KEEP.ZIP found in local file area   "},
     {"Check for duplicates in Local File database", "  - [KEEP.ZIP] exists locally"},
     true},
};

// Every case gets a fresh fixture, and both tags are in lower case as the list has them.
TEST(DoorGenerate, LocalDuplicateChecks) {
  for (const LocalCase& c : kLocalCases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.setup.BbsType = c.bbs_type;
    fixture.setup.FileAreaPath = c.file_area;
    fixture.setup.CostPer100K = 10;
    fixture.Standard({Entry("keep.zip", 10), Entry("fresh.zip", 10)});
    fixture.WriteAccounts({Account("John Caller", 100, 0)});
    c.prepare(fixture);
    auto door = fixture.Start();
    ToMenu(*door);
    Tag(*door, {1, 2});
    // Marks the output position before generate, so only this call's screen is searched.
    const std::size_t mark = door->cursor();
    Generate(*door);
    const std::string screen = door->output().substr(mark);
    for (const std::string& text : c.screen) EXPECT_TRUE(Has(screen, text)) << text;
    // Tested entries are upper-cased in place; untested ones keep the list's case.
    EXPECT_TRUE(Has(screen, c.found ? "for file FRESH.ZIP" : "for file fresh.zip"));
    EXPECT_EQ(Has(screen, "for file keep.zip"), !c.found);
    door->Send("q");
    EXPECT_EQ(door->Wait(), 10);
    // When KEEP.ZIP is found only fresh.zip is sent, committing 10; otherwise both go, committing
    // 20.
    EXPECT_EQ(fixture.Accounts()[0], c.found ? Account("John Caller", 100, 10, 1) : Account("John Caller", 100, 20, 2));
    const std::string log = fixture.Log();
    for (const std::string& line : c.log) EXPECT_TRUE(Has(log, line)) << line;
  }
}

// The only tag is already queued by this caller, so generate sends nothing. The account, last
// counted yesterday with 9 sent, is still saved with today's day and 0 sent.
TEST(DoorGenerate, NothingLeftToSendStillSavesTheAccount) {
  DoorFixture fixture;
  fixture.Standard({Entry("MINE.ZIP", 10)});
  records::UserAccount account = Account("John Caller", 0, 0, 9);
  // Yesterday's day of year; on day 0 the day 300 is used instead, so it still differs from today.
  account.FreqDay = static_cast<std::int16_t>(platform::DayOfYear() == 0 ? 300 : platform::DayOfYear() - 1);
  fixture.WriteAccounts({account});
  fixture.WriteQueue({Queued("MINE.ZIP", "John Caller", records::kStateSent)});
  fixture.setup.RescanSemaphore = "C:\\RESCAN.NOW";
  // Written again because RescanSemaphore was changed after Standard had encoded setup.
  fixture.WriteSetup();
  auto door = fixture.Start();
  ToMenu(*door);
  Tag(*door, {1});
  Generate(*door);
  EXPECT_EQ(fixture.Netmail().size(), 0u);
  // No semaphore, because nothing was sent.
  EXPECT_FALSE(fixture.Exists("RESCAN.NOW"));
  EXPECT_EQ(fixture.Accounts()[0], Account("John Caller", 0, 0, 0));  // saved: today, nothing sent
  door->Send("q");
  EXPECT_EQ(door->Wait(), 10);
  // The earlier queue entry is kept and nothing is added.
  EXPECT_EQ(fixture.Queue().size(), 1u);
}

// With kNoLogoff the G item is absent from the menu, yet G still asks what to do with the tags,
// and A generates and returns to the menu.
TEST(DoorGenerate, NoLogoffGeneratesOnAAndReturnsToTheMenu) {
  DoorFixture fixture;
  fixture.setup.OptionFlags = records::kNoLogoff;
  fixture.Standard({Entry("A.ZIP", 10)});
  auto door = fixture.Start();
  ToMenu(*door);
  EXPECT_FALSE(Has(door->output(), "[G] Logoff from BBS"));
  Tag(*door, {1});
  door->Send("g");
  door->Expect("Your choice? > ");
  door->Send("a");
  door->Expect("FREQ NetMail #1 Generated to 2:250/200 for file A.ZIP");
  door->Expect("All Done");
  door->Send(" ");
  AtMenu(*door);
  door->Send("g");  // nothing tagged: straight back to the menu
  AtMenu(*door);
  door->Send("q");
  EXPECT_EQ(door->Wait(), 10);
  // Quitting with Q after those G presses leaves no terminate-call line in the log.
  EXPECT_FALSE(Has(fixture.Log(), "User requested to terminate the call"));
  EXPECT_EQ(fixture.Queue().size(), 1u);
}

}  // namespace
}  // namespace vs::testing
