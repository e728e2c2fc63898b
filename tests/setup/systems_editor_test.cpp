/*
 * Drives the FREQ systems list editor through a scripted terminal against a temporary SYSTEM.DAT.
 * Each test queues keys, runs the editor until the keys are used up, and then checks the records
 * on disk and the last screen or the screens seen at each key. The list has fifty slots with a
 * fifteen-row window, and a per-slot form holds name, address, list names, flags, days and
 * frequency. The helpers that show days and narrow them to one day are also checked directly.
 */
#include <gtest/gtest.h>

#include "records/record_file.h"
#include "records/systems_file.h"
#include "setup/systems_editor.h"
#include "setup_test_util.h"

namespace vs::setup {
namespace {

using records::FreqSystem;
using toolkit::keys::kDel;
using toolkit::keys::kDown;
using toolkit::keys::kEnd;
using toolkit::keys::kHome;
using toolkit::keys::kUp;

struct SystemsTest : ::testing::Test {
  std::string File() { return dir / "SYSTEM.DAT"; }
  // Slot is zero-based, so Slot(1) is the list's second entry, "NOT USED 2".
  FreqSystem Slot(int slot) {
    const records::SystemsRead read = records::ReadSystems(File());
    return read.systems.at(static_cast<std::size_t>(slot));
  }
  testing::TempDir dir;
  toolkit::ScriptedTerminal term;
  toolkit::Ui ui{term};
};

TEST_F(SystemsTest, FirstVisitMakesFiftySlots) {
  RunSystemsEditor(ui, dir.path());
  // Fifty slots of 94 bytes each: 50 × 94 = 4700.
  EXPECT_EQ(testing::ReadBytes(File()).size(), 4700u);
  const toolkit::Screen& s = term.last_screen();
  // Rows 5 to 19 show slots 1 to 15; the first row has the bar's attribute and the others the
  // plain one.
  EXPECT_EQ(s.Text(5, 37, 56), "NOT USED 1          ");
  EXPECT_EQ(s.At(37, 5).attr, 0x1E);
  EXPECT_EQ(s.Text(19, 37, 56), "NOT USED 15         ");
  EXPECT_EQ(s.At(37, 19).attr, 0x0E);
  EXPECT_TRUE(testing::ScreenHas(s, "\xB5 FREQ Systems \xC6"));
  // Records beyond 50 stay, shorter files are padded only.
  std::string bytes = testing::ReadBytes(File()) + std::string(94, 'x');
  testing::WriteBytes(File(), bytes);
  RunSystemsEditor(ui, dir.path());
  EXPECT_EQ(testing::ReadBytes(File()), bytes);
}

TEST_F(SystemsTest, EndThenUpAndPaging) {
  // End shows slots 36 to 50, and Up moves the bar from 50 to 49 on row 18 without scrolling.
  term.Ext(kEnd).Ext(kUp);
  RunSystemsEditor(ui, dir.path());
  const toolkit::Screen& s = term.last_screen();
  EXPECT_EQ(s.Text(5, 37, 47), "NOT USED 36");
  EXPECT_EQ(s.Text(18, 37, 47), "NOT USED 49");
  EXPECT_EQ(s.At(37, 18).attr, 0x1E);
  // From slot 1, fifteen Downs reach slot 16 and scroll it to the top row.
  term.Ext(kHome).Ext(kDown, 15);
  RunSystemsEditor(ui, dir.path());
  EXPECT_EQ(term.last_screen().Text(5, 37, 47), "NOT USED 16");
  EXPECT_EQ(term.last_screen().At(37, 5).attr, 0x1E);
}

TEST_F(SystemsTest, RecordFormWritesSlotAndDeleteKeepsTheRest) {
  // Slot 2: name, address, list, Crash on, then Hold on (Crash off), list file.
  term.Ext(kDown).Enter();
  term.Enter().Type("Remote BBS").Enter();
  term.Ext(kDown).Enter().Type("2:250/1").Enter();
  term.Ext(kDown).Enter().Type("REMOTE").Enter();
  term.Ext(kDown, 2).Enter();  // Crash
  term.Ext(kUp).Enter();       // Hold
  term.Ext(kDown, 2).Enter().Type("FILES").Enter();
  term.Ext(kDown).Enter().Type("20").Enter();
  term.Esc();
  RunSystemsEditor(ui, dir.path());
  FreqSystem r = Slot(1);
  EXPECT_EQ(r.SystemName, "Remote BBS");
  EXPECT_EQ(r.SystemAddress, "2:250/1");
  EXPECT_EQ(r.ListName, "REMOTE");
  EXPECT_EQ(r.AllFilesName, "FILES");
  EXPECT_EQ(r.MinSecurity, 20);
  // Hold replaced Crash, and Weekly comes from the form having no frequency before.
  EXPECT_EQ(r.SystemFlags, records::kSysHold | records::kSysWeekly);
  EXPECT_EQ(term.last_screen().Text(6, 37, 56), "2:250/1             ");

  // Crash on turns Hold off, shown at once.
  term.Ext(kDown).Enter().Ext(kDown, 4).Enter().Esc();
  RunSystemsEditor(ui, dir.path());
  EXPECT_EQ(Slot(1).SystemFlags, records::kSysCrash | records::kSysWeekly);

  // Del empties address and name only; the line shows NOT USED again.
  term.Ext(kDown).Ext(kDel);
  RunSystemsEditor(ui, dir.path());
  r = Slot(1);
  EXPECT_EQ(r.SystemAddress, "");
  EXPECT_EQ(r.SystemName, "");
  EXPECT_EQ(r.ListName, "REMOTE");
  EXPECT_EQ(r.AllFilesName, "FILES");
  EXPECT_EQ(r.MinSecurity, 20);
  EXPECT_EQ(term.last_screen().Text(6, 37, 46), "NOT USED 2");
}

TEST_F(SystemsTest, NameWithoutAddressIsNotUsedAndEmptyFormGetsWeekly) {
  // Fifty empty slots are made first, so slot index 3 can be written directly.
  records::PadSystemSlots(File());
  FreqSystem named;
  named.SystemName = "Only a name";
  records::WriteSystem(File(), 3, named);
  term.Ext(kDown, 3).Enter().Esc();
  RunSystemsEditor(ui, dir.path());
  // The screen at the first key shows slot 4 as unused although it has a name, because it has no
  // address.
  EXPECT_TRUE(testing::ScreenHas(term.screen_at_key(0), "NOT USED 4 "));
  EXPECT_EQ(Slot(3).SystemFlags, records::kSysWeekly);
  EXPECT_EQ(Slot(3).SystemName, "Only a name");
}

TEST_F(SystemsTest, DayAndFrequencyPickers) {
  const int days_row = 7;  // from System Name
  // Weekly: Sunday, Tuesday and Friday on, Tuesday off again.
  term.Enter().Ext(kDown, days_row).Enter();
  // Toggles Sunday, Tuesday, Friday, then Tuesday again, leaving S----F-, and leaves the picker
  // with Esc.
  term.Enter().Ext(kDown, 2).Enter().Ext(kDown, 3).Enter().Ext(kUp, 3).Enter().Esc();
  // Monthly keeps only the earliest day (Sunday).
  term.Ext(kDown).Enter().Ext(kDown, 2).Enter();
  term.Esc();
  RunSystemsEditor(ui, dir.path());
  EXPECT_EQ(Slot(0).SystemFlags, records::kSysMonthly | records::SystemDayBit(0));
  // The weekly picker showed marks and its status bar.
  EXPECT_TRUE(testing::EverShown(term, "X flag mean YES, - flag means NO"));
  EXPECT_TRUE(testing::EverShown(term, "[ENTER] - Select     [ESC] Abort"));
  EXPECT_TRUE(testing::EverShown(term, "Freq Days   S----F-"));
  EXPECT_TRUE(testing::EverShown(term, "Freq Days   S------"));
  EXPECT_TRUE(testing::EverShown(term, "Freq Freqcy Monthly  "));

  // Monthly: Enter selects one day alone and closes; Esc in the frequency
  // picker changes nothing.
  term.Enter().Ext(kDown, days_row).Enter().Ext(kDown, 3).Enter();
  // The frequency picker opened and left with Esc keeps Monthly.
  term.Ext(kDown).Enter().Ext(kUp).Esc();
  term.Esc();
  RunSystemsEditor(ui, dir.path());
  EXPECT_EQ(Slot(0).SystemFlags, records::kSysMonthly | records::SystemDayBit(3));
  EXPECT_TRUE(testing::EverShown(term, "[ENTER] to select    [ESC] to abort"));
  EXPECT_TRUE(testing::EverShown(term, "Freq Days   ---W---"));
}

TEST(DaysAndFrequency, Helpers) {
  EXPECT_EQ(DayDisplay(0), "-------");
  EXPECT_EQ(DayDisplay(records::kSysDayBits), "SMTWTFS");
  const std::uint16_t several = records::SystemDayBit(2) | records::SystemDayBit(5);
  // Bi-weekly also keeps only the lowest day bit, day 2 out of 2 and 5; weekly keeps both.
  EXPECT_EQ(KeepEarliestDay(records::kSysBiWeekly | several), records::kSysBiWeekly | records::SystemDayBit(2));
  EXPECT_EQ(KeepEarliestDay(records::kSysWeekly | several), records::kSysWeekly | several);
}

TEST_F(SystemsTest, UnusableFileGivesMessage) {
  // A directory in SYSTEM.DAT's place cannot be read as the file, so the editor shows a message
  // naming it.
  std::filesystem::create_directory(File());
  term.Add(toolkit::keys::Plain('x'));
  RunSystemsEditor(ui, dir.path());
  EXPECT_TRUE(testing::ScreenHas(term.last_screen(), "SYSTEM.DAT"));
  // The one queued key is used to dismiss the message, so nothing is left pending.
  EXPECT_EQ(term.pending(), 0u);
}

TEST_F(SystemsTest, SwitchesOfArrivedListsAreKeptBesideTheList) {
  term.Enter();
  term.Ext(kDown, 2).Enter().Type("REMOTE").Enter();
  // Up 3 from the list name field reaches the field whose text is saved beside the list as
  // REMOTE.CVT.
  term.Ext(kUp, 3).Enter().Type("/c40 /L3 member=files.txt").Enter();
  term.Esc();
  RunSystemsEditor(ui, dir.path());
  EXPECT_EQ(testing::ReadBytes(dir / "REMOTE.CVT"), "/c40 /L3 MEMBER=files.txt\r\n");
  // Shown again on the next visit; an unchanged line is not rewritten.
  testing::WriteBytes(dir / "REMOTE.CVT", "/C40\n");
  term.Enter().Esc();
  RunSystemsEditor(ui, dir.path());
  EXPECT_EQ(testing::ReadBytes(dir / "REMOTE.CVT"), "/C40\n");
}

}  // namespace
}  // namespace vs::setup
