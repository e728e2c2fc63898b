/*
 * Exercises the setup managers: the request queue viewer and the editors for limit rules and user
 * accounts. Each runs against files in a temporary directory, with keys queued on a
 * ScriptedTerminal. ReadAll and WriteAll move whole record vectors through ReadRecords and
 * EncodeRecords, so each test seeds a file, runs one viewer or editor, and checks both the rows
 * written back and the captured screens. In the editors Del marks rows and leaving asks whether to
 * save; a yes drops the marked rows, a no keeps them all, and neither answer leaves a mark stored.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "records/record_file.h"
#include "records/request_queue.h"
#include "setup/queue_viewer.h"
#include "setup/record_editors.h"
#include "setup/record_io.h"
#include "setup_test_util.h"

namespace vs::setup {
namespace {

using records::LimitRule;
using records::QueuedRequest;
using records::UserAccount;
using toolkit::keys::kAltF;
using toolkit::keys::kCtrlEnd;
using toolkit::keys::kDel;
using toolkit::keys::kDown;
using toolkit::keys::kEnd;
using toolkit::keys::kIns;
using toolkit::keys::kUp;

// Fails the current test if ReadRecords returns non-zero, and returns whatever rows were read.
template <class Record>
std::vector<Record> ReadAll(const std::string& path) {
  std::vector<Record> rows;
  EXPECT_EQ(ReadRecords(path, rows), 0);
  return rows;
}

template <class Record>
void WriteAll(const std::string& path, const std::vector<Record>& rows) {
  testing::WriteBytes(path, records::EncodeRecords(rows));
}

struct ManagerTest : ::testing::Test {
  testing::TempDir dir;
  toolkit::ScriptedTerminal term;
  toolkit::Ui ui{term};
};

// Each Enter steps a request's State one place round a four-state cycle. Four Enters on row 0
// bring it back to kStateSent, and one Enter on row 1 moves kStateNew to kStateSent. Comparing raw
// bytes as well as rows shows row 0 comes back exactly as written.
TEST_F(ManagerTest, QueueStateCyclesAndIsWrittenInPlace) {
  const std::string path = dir / "FREQFILE.DAT";
  std::vector<QueuedRequest> queue(2);
  queue[0] = {"FILES.ZIP", "2:250/1", "Joe Caller", records::kStateSent, 45, 10};
  queue[1] = {"NODELIST.ZIP", "1:2/3.4", "Ann", records::kStateNew, 7, 0};
  WriteAll(path, queue);
  const std::string before = testing::ReadBytes(path);
  term.Enter().Enter().Enter().Enter().Ext(kDown).Enter().Esc();
  RunQueueViewer(ui, dir.path());
  const auto after = ReadAll<QueuedRequest>(path);
  EXPECT_EQ(after[0], queue[0]);  // four steps: back where it started
  EXPECT_EQ(after[1].State, records::kStateSent);
  EXPECT_EQ(testing::ReadBytes(path).substr(0, 76), before.substr(0, 76));
  const toolkit::Screen& first = term.screen_at_key(0);
  // The file name is padded to twelve characters after a space, the address is padded, the state
  // sits in brackets, and 45 shows as three digits.
  EXPECT_EQ(first.Text(5, 15, 59),
            " FILES.ZIP    "
            " "
            "2:250/1             [SEN]  045");
  EXPECT_EQ(first.At(16, 5).attr, 0x1E);
  EXPECT_EQ(first.At(28, 5).attr, 0x0E);  // beyond " %-12s" in plain yellow
  EXPECT_EQ(first.Text(24, 1, 18), " [\x18]/[\x19] to select");
  // After one Enter, row 0 reads [REC], the state that follows [SEN].
  EXPECT_EQ(term.screen_at_key(1).Text(5, 50, 54), "[REC]");
  EXPECT_EQ(term.last_screen().Text(6, 50, 54), "[SEN]");
}

// With no file, and with an empty file, the viewer returns without reading a key.
TEST_F(ManagerTest, QueueMissingOrEmptyReturnsAtOnce) {
  RunQueueViewer(ui, dir.path());
  EXPECT_EQ(term.keys_read(), 0u);
  testing::WriteBytes(dir / "FREQFILE.DAT", "");
  RunQueueViewer(ui, dir.path());
  EXPECT_EQ(term.keys_read(), 0u);
}

LimitRule Rule(std::int32_t level, std::int16_t max) {
  LimitRule r;
  r.SecurityLevel = level;
  r.MaxFreqs = max;
  return r;
}

// The first Ins gets no level, so that row is not added even though # Freqs was set to 7. The
// second Ins sets level 100 and flags A 1 and A 8, which are bits 0 and 7 and give 0x81, then
// fills # Freqs, the check flag and the cost. The saved file is 28 bytes for its one row.
TEST_F(ManagerTest, LimitsAddEditAndListLayout) {
  const std::string path = dir / "LIMITS.VSD";
  // Ins with level 0 is not added; Ins with a level is, with flags and cost.
  term.Ext(kIns).Ext(kDown, 5).Enter().Type("7").Enter().Esc();
  term.Ext(kIns).Enter().Type("100").Enter();
  term.Ext(kDown).Enter().Enter().Ext(kDown, 7).Enter().Esc();  // A flags 1 and 8
  term.Ext(kDown, 4).Enter().Type("12").Enter();                // # Freqs
  term.Ext(kDown).Enter();                                      // Chk Flag YES
  term.Ext(kDown).Enter().Type("5").Enter().Esc();              // Cost
  term.Esc();
  RunLimitsEditor(ui, dir.path());
  const auto rows = ReadAll<LimitRule>(path);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].SecurityLevel, 100);
  EXPECT_EQ(rows[0].FlagsA, 0x81);
  EXPECT_EQ(rows[0].MaxFreqs, 12);
  EXPECT_EQ(rows[0].CheckFlags, 1);
  EXPECT_EQ(rows[0].CostPer100K, 5);
  EXPECT_EQ(testing::ReadBytes(path).size(), 28u);
  const toolkit::Screen& s = term.last_screen();
  EXPECT_EQ(s.Text(4, 12, 65), "Del Level \xB3           Flag Setting           \xB3 # FREQ ");
  EXPECT_EQ(s.Text(5, 12, 23), "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4");
  EXPECT_EQ(s.Text(6, 12, 63), "    100   \xB3 X------X------------------------ \xB3 12   ");
  EXPECT_EQ(s.At(12, 6).attr, 0x71);
  EXPECT_EQ(s.At(22, 6).attr, 0x07);
  EXPECT_TRUE(testing::ScreenHas(s, "[ESC] Exit   [Enter] Edit    [DEL] Delete   [INS] Add New"));
  EXPECT_TRUE(testing::EverShown(term, "Number of FREQs allowed for this security level and flag setting (0=Default)"));
}

// Down then Del marks the second row (level 20), and Esc asks to save. The answer n keeps all
// three rows and y packs out level 20; either way no row is left with Deleted set.
TEST_F(ManagerTest, LimitsMarkingAndPacking) {
  const std::string path = dir / "LIMITS.VSD";
  const std::vector<LimitRule> start = {Rule(10, 1), Rule(20, 2), Rule(30, 3)};
  struct Case {
    const char* name;
    char answer;
    std::vector<std::int32_t> levels;
  } cases[] = {{"no keeps all rows, unmarked", 'n', {10, 20, 30}}, {"yes drops marked", 'y', {10, 30}}};
  for (const Case& c : cases) {
    WriteAll(path, start);
    term.Ext(kDown).Ext(kDel).Esc().Add(toolkit::keys::Plain(c.answer));
    RunLimitsEditor(ui, dir.path());
    EXPECT_EQ(term.pending(), 0u) << c.name;
    const auto rows = ReadAll<LimitRule>(path);
    std::vector<std::int32_t> levels;
    for (const LimitRule& r : rows) {
      levels.push_back(r.SecurityLevel);
      EXPECT_EQ(r.Deleted, 0) << c.name;
    }
    EXPECT_EQ(levels, c.levels) << c.name;
    EXPECT_TRUE(testing::EverShown(term, "Would you like to save the changes?"));
  }
  // The mark is written at once and shown as "■".
  WriteAll(path, start);
  term.Ext(kDel);
  RunLimitsEditor(ui, dir.path());
  EXPECT_EQ(term.last_screen().Text(6, 12, 14), " \xFE ");
  EXPECT_EQ(ReadAll<LimitRule>(path)[0].Deleted, 0);  // end of input answered no
}

// Comparing inodes shows no new file took the old one's place, since leaving with no marks neither
// asks nor rewrites.
TEST_F(ManagerTest, LeavingWithoutMarksDoesNotAskOrRewrite) {
  const std::string path = dir / "LIMITS.VSD";
  WriteAll(path, std::vector<LimitRule>{Rule(10, 1)});
  struct stat before_stat;
  ::stat(path.c_str(), &before_stat);
  term.Ext(kDown).Esc();
  RunLimitsEditor(ui, dir.path());
  struct stat after_stat;
  ::stat(path.c_str(), &after_stat);
  EXPECT_EQ(before_stat.st_ino, after_stat.st_ino);
  EXPECT_FALSE(testing::EverShown(term, "Would you like"));
  // A missing file is created empty.
  std::filesystem::remove(path);
  RunLimitsEditor(ui, dir.path());
  EXPECT_TRUE(testing::Exists(path));
  EXPECT_EQ(testing::ReadBytes(path).size(), 0u);
}

// A directory in place of each data file makes the editor show an error naming the file and wait
// for one key, which the queued x answers.
TEST_F(ManagerTest, EditorsReportUnusableFile) {
  std::filesystem::create_directory(dir / "LIMITS.VSD");
  std::filesystem::create_directory(dir / "VOSTRAND.USR");
  term.Add(toolkit::keys::Plain('x'));
  RunLimitsEditor(ui, dir.path());
  EXPECT_TRUE(testing::ScreenHas(term.last_screen(), "LIMITS.VSD"));
  term.Add(toolkit::keys::Plain('x'));
  RunUserEditor(ui, dir.path());
  EXPECT_TRUE(testing::ScreenHas(term.last_screen(), "VOSTRAND.USR"));
  EXPECT_EQ(term.pending(), 0u);
}

// CommittedCredits is set to 77 so a test can see that edits and packing keep it, while a new
// account starts at 0.
UserAccount Account(const char* name, std::int16_t freqs = 0, std::int32_t credits = 0) {
  UserAccount a;
  a.UserName = name;
  a.FreqsToday = freqs;
  a.Credits = credits;
  a.CommittedCredits = 77;
  return a;
}

TEST_F(ManagerTest, UserEditorNewAccountAndEdit) {
  // The clock returns 86400*40 + 43200 seconds, the middle of day 40, so the edited account's
  // FreqDay is stamped 40 and the screen shows 040.
  platform::SetClockForTesting([] { return std::time_t{86400 * 40 + 43200}; });  // 10 February 1970
  const std::string path = dir / "VOSTRAND.USR";
  WriteAll(path, std::vector<UserAccount>{Account("Joe Caller", 3, 50)});
  // Down 2 from the name reaches Credits, which is set to 9. The Up on the next line returns to
  // row 0, where Down and Ctrl+End replace FreqsToday 3 with 1.
  term.Ext(kIns).Enter().Type("New Caller").Enter().Ext(kDown, 2).Enter().Type("9").Enter().Esc();
  term.Ext(kIns).Esc();  // empty name: nothing added
  term.Ext(kUp).Enter().Ext(kDown).Enter().Ext(kCtrlEnd).Type("1").Enter().Esc();
  term.Esc();
  RunUserEditor(ui, dir.path());
  platform::SetClockForTesting({});
  const auto rows = ReadAll<UserAccount>(path);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].FreqsToday, 1);
  EXPECT_EQ(rows[0].FreqDay, 40);  // stamped: the count changed
  EXPECT_EQ(rows[0].CommittedCredits, 77);
  EXPECT_EQ(rows[1].UserName, "New Caller");
  EXPECT_EQ(rows[1].Credits, 9);
  EXPECT_EQ(rows[1].CommittedCredits, 0);
  const toolkit::Screen& s = term.last_screen();
  EXPECT_EQ(s.Text(4, 12, 66), "Del User Name                           \xB3 FREQ \xB3 Credit");
  EXPECT_EQ(s.Text(5, 51, 53), "\xC4\xC1\xC4");
  EXPECT_EQ(s.Text(6, 12, 66), "    Joe Caller                            1       50   ");
  EXPECT_EQ(s.At(12, 6).attr, 0x71);
  EXPECT_TRUE(testing::EverShown(term, "On day 040"));
}

// FindAccount matches a substring regardless of case, in rows after the current one only. From 0
// it finds Mary at 1, from 1 it finds John at 18, and from 18 it finds nothing, leaving John
// current. An Alt+F followed by Enter alone reuses the last text.
TEST_F(ManagerTest, UserFindSearchesOnlyAfterCurrent) {
  const std::string path = dir / "VOSTRAND.USR";
  std::vector<UserAccount> users;
  for (int i = 0; i < 20; ++i) users.push_back(Account(("Caller " + std::to_string(i)).c_str()));
  users[1].UserName = "Mary Smith";
  users[18].UserName = "John SMITHSON";
  WriteAll(path, users);
  term.Ext(kAltF).Type("smith").Enter();  // from 0: Mary (1)
  term.Ext(kAltF).Enter();                // again, same text: John (18)
  term.Ext(kAltF).Enter();                // none after 18
  term.Esc();
  RunUserEditor(ui, dir.path());
  // After the first find Mary stands on her line (the first page).
  const toolkit::Screen& at_mary = term.screen_at_key(7);
  EXPECT_EQ(at_mary.Text(7, 12, 26), "    Mary Smith ");
  EXPECT_EQ(at_mary.At(12, 7).attr, 0x71);
  const toolkit::Screen& at_john = term.screen_at_key(9);
  EXPECT_EQ(at_john.Text(20, 12, 29), "    John SMITHSON ");
  EXPECT_EQ(at_john.At(12, 20).attr, 0x71);
  const toolkit::Screen& not_found = term.screen_at_key(11);
  EXPECT_EQ(not_found.Text(24, 7, 16), " Not Found");
  EXPECT_TRUE(not_found.At(8, 24).blink);
  EXPECT_EQ(not_found.At(8, 24).attr, 0x0C);
  EXPECT_EQ(not_found.At(12, 20).attr, 0x71);  // John stays current
  EXPECT_EQ(FindAccount(users, 18, "SMITH"), -1);
  EXPECT_EQ(FindAccount(users, 0, "mith"), 1);
}

TEST_F(ManagerTest, UserPackKeepsUnmarked) {
  const std::string path = dir / "VOSTRAND.USR";
  WriteAll(path, std::vector<UserAccount>{Account("A"), Account("B"), Account("C")});
  // Del on the first row, End to the last row, Del again, then yes on leaving keeps only B, whose
  // CommittedCredits survives the pack.
  term.Ext(kDel).Ext(kEnd).Ext(kDel).Esc().Add(toolkit::keys::Plain('y'));
  RunUserEditor(ui, dir.path());
  const auto rows = ReadAll<UserAccount>(path);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].UserName, "B");
  EXPECT_EQ(rows[0].CommittedCredits, 77);
}

}  // namespace
}  // namespace vs::setup
