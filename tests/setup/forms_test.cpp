/*
 * Drives the setup forms through a ScriptedTerminal. Each test queues its keys first, runs one
 * form against the fixture's record, then checks the record and the screens captured as given keys
 * were read. NormalizePath and DosFormOfTypedPath are also checked alone, as the rules typed path
 * fields go through. The fixture unsets IM, FD and RA and starts each test from a fresh record for
 * C:\DOOR with a site address, so the key counts in every test start from the same layout.
 */
#include <gtest/gtest.h>

#include "records/setup_file.h"
#include "setup/forms.h"
#include "setup_test_util.h"

namespace vs::setup {
namespace {

using toolkit::keys::kCtrlEnd;
using toolkit::keys::kDown;
using toolkit::keys::kLeft;
using toolkit::keys::kRight;
using toolkit::keys::kUp;

struct FormsTest : ::testing::Test {
  void SetUp() override {
    ::unsetenv("IM");
    ::unsetenv("FD");
    ::unsetenv("RA");
    setup = records::NewSetupRecord("C:\\DOOR");
    setup.SiteAddress = "1:1/1.0";
  }
  records::SetupRecord setup;
  toolkit::ScriptedTerminal term;
  toolkit::Ui ui{term};
};

// A directory gets one trailing backslash and a file name loses a trailing one. ASCII letters are
// upper-cased and empty stays empty. A host path already ending in / gets no backslash.
TEST(NormalizePath, Rules) {
  struct Case {
    const char* typed;
    bool names_file;
    const char* stored;
  } cases[] = {
      {"c:\\bbs\\msg", false, "C:\\BBS\\MSG\\"},
      {"c:\\bbs\\msg\\", false, "C:\\BBS\\MSG\\"},
      {"c:\\bbs\\log\\vsd%.log\\", true, "C:\\BBS\\LOG\\VSD%.LOG"},
      {"c:\\bbs\\log\\vsd%.log", true, "C:\\BBS\\LOG\\VSD%.LOG"},
      {"", false, ""},
      {"", true, ""},
      {"/srv/bbs/", false, "/SRV/BBS/"},
      {"c:\\\x84t", false, "C:\\\x84T\\"},  // only ASCII letters change
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizePath(c.typed, c.names_file), c.stored) << c.typed;
}

// A host path inside the map becomes its DOS form, and a DOS path is returned as typed. A path
// outside the map returns the old value with the refusal text set; the refusal stays empty for the
// first two calls.
TEST(DosFormOfTypedPath, HostPathsThroughTheDriveMap) {
  setenv("VOSTRAND_DRIVES", "C=/srv/bbs", 1);
  std::string refusal;
  EXPECT_EQ(NormalizePath(DosFormOfTypedPath("/srv/bbs/binkd/outbound", "OLD", &refusal), false),
            "C:\\BINKD\\OUTBOUND\\");
  EXPECT_EQ(DosFormOfTypedPath("c:\\bbs", "OLD", &refusal), "c:\\bbs");
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(DosFormOfTypedPath("/var/spool/binkd/outbound", "OLD", &refusal), "OLD");
  EXPECT_EQ(refusal, "/var/spool/binkd/outbound is outside every drive of VOSTRAND_DRIVES; map its drive there first");
  unsetenv("VOSTRAND_DRIVES");
}

TEST_F(FormsTest, PathsFormEditsEveryKindOfField) {
  // Hudson; then up (wraps) to Lists and Outbound; then LogFile and Local Dir.
  term.Enter().Type("c:\\bbs\\msg").Enter();
  term.Ext(kUp).Enter().Type("c:\\vostrand\\lists").Enter();
  term.Ext(kUp).Enter().Type("c:\\binkd\\out").Enter();
  term.Ext(kDown, 2).Ext(kDown, 5).Enter().Type("c:\\bbs\\log\\vsd%.log\\").Enter();
  term.Ext(kDown, 3).Enter().Ext(kCtrlEnd).Enter();  // clear FREQ File (already empty)
  term.Ext(kDown, 2).Enter().Type("c:\\ra\\files\\").Enter();
  term.Esc();
  RunPathsForm(ui, setup);
  EXPECT_EQ(setup.HudsonPath, "C:\\BBS\\MSG\\");
  EXPECT_EQ(setup.OutboundDir, "C:\\BINKD\\OUT\\");
  EXPECT_EQ(setup.ReceivedListsDir, "C:\\VOSTRAND\\LISTS\\");
  EXPECT_EQ(setup.LogFileName, "C:\\BBS\\LOG\\VSD%.LOG");
  EXPECT_EQ(setup.ReceivedDir, "");
  EXPECT_EQ(setup.FileAreaPath, "C:\\RA\\FILES\\");   // RemoteAccess: a directory
  // screen_at_key(n) is the screen when key n, counted from zero, is read. Hudson takes 12 keys
  // and Lists 20, so the Up is key 32 and key 33 is the Enter on Outbound.
  const toolkit::Screen& s = term.screen_at_key(33);  // Enter on the Outbound row
  EXPECT_EQ(s.Text(20, 7, 15), "Outbound ");
  EXPECT_EQ(s.At(7, 20).attr, 0x71);
  EXPECT_EQ(s.Text(24, 1, 65), "BinkleyTerm-style outbound of binkd (empty = write *.MSG netmail)");
  EXPECT_EQ(s.At(5, 22).ch, 0xC8);  // the window grew by two rows
  // The Hudson value typed earlier is shown on its row already normalised.
  EXPECT_EQ(s.Text(8, 17, 28), "C:\\BBS\\MSG\\ ");
}

// Up 4 from the first row wraps to the local directory row. With Others the field names a file, so
// the trailing backslash is dropped; with RemoteAccess the same row's help asks for the file
// database path.
TEST_F(FormsTest, LocalDirFollowsBbsType) {
  setup.BbsType = records::kBbsOthers;
  term.Ext(kUp, 4).Enter().Type("c:\\bbs\\dirs.txt\\").Enter().Esc();
  RunPathsForm(ui, setup);
  EXPECT_EQ(setup.FileAreaPath, "C:\\BBS\\DIRS.TXT");
  EXPECT_EQ(term.screen_at_key(4).Text(24, 1, 24), "Full Name & Path of the ");
  setup.BbsType = records::kBbsRemoteAccess;
  term.Ext(kUp, 4).Esc();
  RunPathsForm(ui, setup);
  EXPECT_EQ(term.last_screen().Text(24, 1, 27), "Path to RA's File Database ");
}

TEST_F(FormsTest, JamQuestionOnlyForJamAfterEditing) {
  testing::TempDir dir;
  // The typed host path is stored as C:\MSG\FREQ through the drive map.
  setenv("VOSTRAND_DRIVES", ("C=" + dir.path()).c_str(), 1);
  const std::string base = dir / "msg/freq";
  // Hudson: no question, the next key closes the form.
  term.Ext(kDown).Enter().Type(base).Enter().Esc();
  RunPathsForm(ui, setup);
  // A pending count of zero shows the form read exactly the queued keys, so an unasked question or
  // an extra prompt would leave the count wrong.
  EXPECT_EQ(term.pending(), 0u);
  EXPECT_FALSE(testing::EverShown(term, "Create JAM base?"));
  EXPECT_FALSE(testing::Exists(dir / "MSG"));
  // JAM: asked; "No" creates nothing.
  setup.MessageBaseType = records::kBaseJam;
  term.Ext(kDown).Enter().Type(base).Enter().Add(toolkit::keys::Plain('n')).Esc();
  RunPathsForm(ui, setup);
  EXPECT_EQ(term.pending(), 0u);
  EXPECT_TRUE(testing::EverShown(term, "Create JAM base?"));
  EXPECT_FALSE(testing::Exists(dir / "MSG"));
  // Yes: the base is made (a key after "Creating Completed").
  term.Ext(kDown).Enter().Type(base).Enter().Add(toolkit::keys::Plain('y')).Enter().Esc();
  RunPathsForm(ui, setup);
  EXPECT_EQ(term.pending(), 0u);
  // A 1024-byte .jhr under the upper-cased MSG path shows the base was made where the stored DOS
  // name maps on the host.
  EXPECT_EQ(testing::ReadBytes(dir / "MSG/FREQ.jhr").size(), 1024u);
  EXPECT_EQ(setup.JamBaseName, "C:\\MSG\\FREQ");
  unsetenv("VOSTRAND_DRIVES");
}

TEST_F(FormsTest, SiteForm) {
  // Down 3 from System Name reaches the address, and End moves to its end, so .5 is appended to
  // give 1:1/1.0.5.
  term.Enter().Type("My BBS").Enter().Ext(kDown, 3).Enter().Ext(toolkit::keys::kEnd).Type(".5").Enter().Esc();
  RunSiteForm(ui, setup);
  EXPECT_EQ(setup.SystemName, "My BBS");
  EXPECT_EQ(setup.SiteAddress, "1:1/1.0.5");
  EXPECT_EQ(term.last_screen().Text(11, 27, 34), "My BBS  ");
}

// Three Enters on Message Type step it from Hudson to EzyCom, and a fourth returns it to Hudson;
// one Enter on System Type gives ProBoard.
TEST_F(FormsTest, SystemFormTypesTogglesNumbers) {
  // Message Type four times round; System Type once; toggles; numbers.
  term.Enter().Enter().Enter();
  term.Ext(kDown).Enter();
  term.Ext(kDown, 4).Enter();                                 // Allow Logoff -> N
  term.Ext(kDown, 3).Enter().Enter();                         // Use Fossil twice -> Y
  // Seven digits are typed but only the first six are kept, giving 192001.
  term.Ext(kDown).Enter().Type("1920012").Enter();            // Locked BPS, 6 digits
  term.Ext(kDown, 2).Enter().Ext(kCtrlEnd).Enter();           // Inactivity 0
  // The Keep days field takes two digits, so 999 becomes 99.
  term.Ext(kDown).Enter().Ext(kCtrlEnd).Type("999").Enter();  // Keep days, width 2
  term.Esc();
  RunSystemForm(ui, setup);
  EXPECT_EQ(setup.MessageBaseType, records::kBaseEzycom);
  EXPECT_EQ(setup.BbsType, records::kBbsProBoard);
  // Logoff toggled once and Fossil toggled twice leave only kNoLogoff set.
  EXPECT_EQ(setup.OptionFlags, records::kNoLogoff);
  EXPECT_EQ(setup.LockedBps, "192001");
  EXPECT_EQ(setup.InactivityTimeout, 0);
  EXPECT_EQ(setup.KeepDays, 99);
  const toolkit::Screen& s = term.last_screen();
  EXPECT_EQ(s.Text(5, 34, 53), "EzyCom Message base ");
  EXPECT_EQ(s.Text(6, 34, 45), "ProBoard    ");
  EXPECT_EQ(s.Text(10, 34, 34), "N");
  EXPECT_EQ(s.Text(14, 34, 40), "192001 ");
  term.Enter().Esc();  // the fourth press returns to the start
  RunSystemForm(ui, setup);
  EXPECT_EQ(setup.MessageBaseType, records::kBaseHudson);
}

// One step from a MessageBaseType of 3 goes to Hudson, while a BbsType of 0 is left at 0; from
// Others the next step is RemoteAccess.
TEST_F(FormsTest, TypeCyclesKeepOddValuesSane) {
  setup.MessageBaseType = 3;
  setup.BbsType = 0;
  term.Enter().Ext(kDown).Enter().Esc();
  RunSystemForm(ui, setup);
  EXPECT_EQ(setup.MessageBaseType, records::kBaseHudson);
  EXPECT_EQ(setup.BbsType, 0);
  setup.BbsType = records::kBbsOthers;
  term.Ext(kDown).Enter().Esc();
  RunSystemForm(ui, setup);
  EXPECT_EQ(setup.BbsType, records::kBbsRemoteAccess);
}

// Right and Down change the user pair to foreground 2 and background 1. The aborted sysop picker
// leaves that pair at its default of 2 and 0.
TEST_F(FormsTest, ColourFormPicksBothPairs) {
  term.Enter().Ext(kRight).Ext(kDown).Enter();  // user: fg 2, bg 1
  term.Ext(kLeft).Enter().Ext(kLeft).Esc();     // sysop: picker aborted
  term.Esc();
  RunColourForm(ui, setup);
  EXPECT_EQ(setup.ChatUserFg, 2);
  EXPECT_EQ(setup.ChatUserBg, 1);
  EXPECT_EQ(setup.ChatSysopFg, 2);
  EXPECT_EQ(setup.ChatSysopBg, 0);
  const toolkit::Screen& s = term.last_screen();
  EXPECT_EQ(s.Text(8, 20, 37), "Example Color Text");
  // Attribute 0x12 packs the background 1 in the high nibble and the foreground 2 in the low one.
  EXPECT_EQ(s.At(20, 8).attr, 0x12);
  EXPECT_EQ(s.At(8, 9).attr, 0x71);  // Left moved to the sysop field
}

// Times are typed as four digits and stored with a colon, and 2400 is accepted as 24:00. Esc in
// the Monday editor leaves both of its times as they were.
TEST_F(FormsTest, PagingFormTimesAndDuration) {
  term.Enter().Ext(kCtrlEnd).Type("3").Enter();
  term.Ext(kDown).Enter().Type("0800").Enter().Type("2400").Enter();  // Sunday
  term.Ext(kDown).Enter().Esc().Esc();                                // Monday untouched
  term.Esc();
  RunPagingForm(ui, setup);
  EXPECT_EQ(setup.PageDuration, 3);
  EXPECT_EQ(setup.PagingStart[0], "08:00");
  EXPECT_EQ(setup.PagingEnd[0], "24:00");
  EXPECT_EQ(setup.PagingStart[1], "00:00");
  const toolkit::Screen& s = term.last_screen();
  EXPECT_EQ(s.Text(8, 42, 52), "Start   End");
  EXPECT_EQ(s.Text(10, 42, 53), "08:00  24:00");
  EXPECT_EQ(s.Text(24, 1, 36), "Paging Start & End Time for Monday (");
}

}  // namespace
}  // namespace vs::setup
