// Start-up, main menu and leaving: the failure rows, the command line, the
// menu's key conditions and the exits.
#include <gtest/gtest.h>

#include <filesystem>

#include "door_fixture.h"
#include "platform/clock.h"
#include "records/limit_rule.h"
#include "tests/text_checks.h"

namespace vs::testing {
namespace {

using records::FreqSystem;

// Each start-up failure: what the caller sees, the log line, the exit code,
// and whether the exit hook ran (it creates an empty queue file).
struct FailureCase {
  const char* name;
  void (*prepare)(DoorFixture&);
  const char* screen;
  const char* log_line;
  int exit_code;
  bool hook_ran;
  bool banner_first;  // the banner's Enter comes before the failure
};

const FailureCase kFailures[] = {
    {"no setup record", [](DoorFixture& f) { f.WriteDoor32(); },
     "WARNING: NO SETUP found, please notify sysop\n\r\n\rReturn to Main Board",
     "No Configuration File found, terminate program", 13, false, false},
    {"unmapped drive",
     [](DoorFixture& f) {
       f.setup.NetmailDir = "D:\\NETMAIL\\";
       f.WriteSetup();
       f.WriteDoor32();
     },
     "WARNING: NO SETUP found, please notify sysop\n\r\n\rReturn to Main Board",
     "drive D: is not mapped; set VOSTRAND_DRIVES (for example \"C=/srv/bbs\") (setup field NetmailDir", 13, false,
     false},
    {"no systems file",
     [](DoorFixture& f) {
       f.WriteSetup();
       f.WriteDoor32();
     },
     "WARNING: NO FREQ system file found, please notify sysop\n\r\n\rReturn to Main Board",
     "No FREQ system File found, terminate program", 13, true, true},
    {"no system available",
     [](DoorFixture& f) {
       f.WriteSetup();
       f.WriteDoor32();
       FreqSystem unnamed = System("A", "2:250/1", "");
       unnamed.MinSecurity = 0;
       f.WriteSystems({unnamed, System("B", "2:250/2", "Too High", 21)});
     },
     "SORRY: NO FREQ system available to you\n\r\n\rReturn to Main Board", "No FREQ system available to the user", 13,
     true, true},
    {"account file full",
     [](DoorFixture& f) {
       f.Standard({});
       std::vector<records::UserAccount> accounts(30000);
       for (std::size_t i = 0; i < accounts.size(); ++i) accounts[i].UserName = "User " + std::to_string(i);
       f.WriteAccounts(accounts);
     },
     "Unable to access user file. File may be locked or full.\n\r", nullptr, 1, true, false},
};

TEST(DoorStartup, FailuresEndTheDoorWithTheirMessageLogLineAndCode) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    c.prepare(fixture);
    auto door = fixture.Start();
    if (c.banner_first && door->Expect("Press [ENTER] to continue.")) door->Send("\r");
    door->Expect(c.screen);
    door->Expect("Press [ENTER] to continue.");
    door->Send("\r");
    EXPECT_EQ(door->Wait(), c.exit_code);
    const std::string log = fixture.Read(fixture.Exists("VSD001.LOG") ? "VSD001.LOG" : "Vostr1.LOG");
    if (c.log_line) {
      EXPECT_TRUE(Has(log, c.log_line)) << log;
    }
    EXPECT_TRUE(Has(log, "Exiting door with errorlevel " + std::to_string(c.exit_code))) << log;
    EXPECT_EQ(Has(door->output(), "Updating File Requests database"), c.hook_ran);
    EXPECT_EQ(fixture.Exists("FREQFILE.DAT"), c.hook_ran);
    if (c.hook_ran) {
      EXPECT_EQ(fixture.Read("FREQFILE.DAT"), "");
    }
  }
}

// Started without -D or Vostr where no setup record is, the door stands in
// the BBS's own directory: it leaves no log there and says why on standard
// error.
TEST(DoorStartup, NoSetupWithoutADoorDirectoryLeavesNoLog) {
  DoorFixture fixture;
  fixture.WriteDoor32();
  auto door = fixture.Start({"-S" + fixture.path()});
  door->Expect("WARNING: NO SETUP found, please notify sysop");
  door->Send("\r");
  EXPECT_EQ(door->Wait(), 13);
  EXPECT_TRUE(Has(door->output(), "vostrand: no setup record " + fixture.path()));
  for (const auto& entry : std::filesystem::directory_iterator(fixture.path())) {
    EXPECT_NE(entry.path().extension(), ".LOG") << entry.path();
  }
}

TEST(DoorStartup, LogonScreenBannerAndDefaultsWithoutOptionalFiles) {
  DoorFixture fixture;
  fixture.Standard(NumberedEntries(3));
  auto door = fixture.Start();
  door->Expect(" \xFE Reading Configuration ... ");
  door->Expect("\n\r              Vostrand - Online BBS File Request Door Ver 1.01\n\r");
  ToMenu(*door);
  // No LIMITS.VSD and MaxFreqsPerDay 0: the limit is 50.
  EXPECT_TRUE(Has(door->output(), "TAGGED: 0                    SENT: 0                   MAX FREQ: 50   "));
  EXPECT_TRUE(Has(door->output(), "    SYSTEM: Test System                                   Time Left: "));
  door->Send("q");
  EXPECT_EQ(door->Wait(), 10);
  const std::string log = fixture.Log();
  EXPECT_TRUE(Has(log, "John Caller entering door"));
  EXPECT_TRUE(Has(log, "Unable to locate Vostrand logon screen file."));
  EXPECT_TRUE(Has(log, "User requested to return to the board"));
  EXPECT_FALSE(Has(log, "Adopt User level"));
  EXPECT_TRUE(Has(door->output(), "\n\rReturn to Test BBS\n\r"));

  // With a logon screen and a menu file: both are sent, no banner, no log line.
  DoorFixture shown;
  shown.Standard(NumberedEntries(3));
  shown.WriteFile("vostrand.asc", "LOGON SCREEN TEXT");
  shown.WriteFile("VSDMENU.ASC", "MENU FILE TEXT");
  auto door2 = shown.Start();
  door2->Expect("LOGON SCREEN TEXT");
  // The logon screen stays until the caller has read it.
  door2->Expect("\n\r        press [AnyKey] to continue");
  EXPECT_FALSE(Has(door2->rest(), "MENU FILE TEXT"));
  door2->Send(" ");
  door2->Expect("MENU FILE TEXT");
  AtMenu(*door2);
  EXPECT_FALSE(Has(door2->output(), "Vostrand - Online BBS File Request Door Ver"));
  EXPECT_FALSE(Has(door2->output(), "Vostrand(TM) BBS File Request Door"));
  door2->Send("Q");
  EXPECT_EQ(door2->Wait(), 10);
  EXPECT_FALSE(Has(shown.Log(), "Unable to locate Vostrand logon screen file."));
}

// Menu lines present for a setup: which optional lines the built-in menu
// shows, and whether their keys act.
struct MenuCase {
  const char* name;
  std::vector<std::string> args;
  std::uint16_t option_flags;
  std::int32_t cost;
  bool two_systems;
  bool paging_hours;
  bool p_line, c_line, t_line, g_line;
};

TEST(DoorMenu, OptionalLinesFollowTheirConditions) {
  const MenuCase cases[] = {
      {"plain caller", {"-DC:\\"}, 0, 0, false, true, true, false, false, true},
      {"-np", {"-DC:\\", "-np"}, 0, 0, false, true, false, false, false, true},
      {"/NP", {"-DC:\\", "/NP"}, 0, 0, false, true, false, false, false, true},
      {"NOPAGE without dash is ignored", {"-DC:\\", "NOPAGE"}, 0, 0, false, true, true, false, false, true},
      {"setup NoPaging and NoLogoff",
       {"-DC:\\"},
       records::kNoPaging | records::kNoLogoff,
       0,
       false,
       true,
       false,
       false,
       false,
       false},
      {"-NOOFF", {"-DC:\\", "-NOOFF"}, 0, 0, false, true, true, false, false, false},
      {"today without paging hours", {"-DC:\\"}, 0, 0, false, false, false, false, false, true},
      {"costs and two systems", {"-DC:\\"}, 0, 10, true, true, true, true, true, true},
      {"negative cost", {"-DC:\\"}, 0, -5, false, true, true, false, false, true},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.setup.OptionFlags = c.option_flags;
    fixture.setup.CostPer100K = c.cost;
    if (!c.paging_hours)
      for (int day = 0; day < 7; ++day) fixture.setup.PagingStart[day] = fixture.setup.PagingEnd[day] = "";
    fixture.Standard(NumberedEntries(2));
    if (c.two_systems) {
      fixture.WriteSystems({System("TEST", "2:250/200", "Test System"), System("TEST", "2:250/201", "Second")});
    }
    auto door = fixture.Start(c.args);
    ToMenu(*door, c.two_systems);
    const std::string menu = door->output();
    EXPECT_EQ(Has(menu, "[P] Page Sysop \n\r"), c.p_line);
    EXPECT_EQ(Has(menu, "[C] Change System\n\r"), c.c_line);
    EXPECT_EQ(Has(menu, "[T] Transfer Credits to/from BBS\n\r"), c.t_line);
    EXPECT_EQ(Has(menu, "[G] Logoff from BBS\n\r"), c.g_line);
    EXPECT_TRUE(Has(menu, "                           [A] Add File Request \n\r"));
    EXPECT_TRUE(Has(menu, "[Q] Quit to BBS\n\r"));
    // Keys whose condition fails only redraw the menu.
    if (!c.c_line) {
      door->Send("c");
      AtMenu(*door);
      EXPECT_FALSE(Has(door->rest(), "Performing System Change"));
    }
    if (!c.t_line) {
      door->Send("t");
      AtMenu(*door);
      EXPECT_FALSE(
          Has(door->output().substr(door->cursor() > 3000 ? door->cursor() - 3000 : 0), "Account Information"));
    }
    if (!c.p_line) {
      door->Send("p");
      AtMenu(*door);
    }
    door->Send("q");
    EXPECT_EQ(door->Wait(), 10);
    EXPECT_FALSE(Has(fixture.Log(), "Paging the sysop"));
    EXPECT_FALSE(Has(door->output(), "Account Information"));
  }
}

TEST(DoorMenu, RedrawKeysAndTheTwoExits) {
  DoorFixture fixture;
  fixture.Standard(NumberedEntries(2));
  auto door = fixture.Start();
  ToMenu(*door);
  // (A line feed right after a carriage return is part of the same Enter.)
  for (const char* key : {"l", "\n", "L", "\r", "1", "x"}) {
    const std::size_t before = door->output().size();
    door->Send(key);
    if (std::string(key) != "x") {
      AtMenu(*door);
      EXPECT_TRUE(Has(door->output().substr(before), "Vostrand(TM) BBS File Request Door  V1.01")) << key;
    }
  }
  door->Send("g");
  door->Expect("\n\rLogoff from: Test BBS...\n\r");
  EXPECT_EQ(door->Wait(), 11);
  EXPECT_TRUE(Has(fixture.Log(), "User requested to terminate the call"));
  EXPECT_TRUE(Has(fixture.Log(), "Exiting door with errorlevel 11"));
}

TEST(DoorStartup, LimitRulesMatchExactLevelFirstRowWins) {
  struct LimitCase {
    const char* name;
    std::vector<records::LimitRule> rules;
    std::int16_t setup_max;
    const char* max_shown;
    const char* log_line;  // null: none
  };
  auto rule = [](std::int32_t level, std::int16_t max, std::int16_t check = 0, std::uint8_t flags_a = 0) {
    records::LimitRule r;
    r.SecurityLevel = level;
    r.MaxFreqs = max;
    r.CheckFlags = check;
    r.FlagsA = flags_a;
    return r;
  };
  const LimitCase cases[] = {
      {"exact level only",
       {rule(50, 3), rule(60, 7)},
       0,
       "MAX FREQ: 7    ",
       "Adopt User level specified Max File Request Limit 7"},
      {"first of two rows",
       {rule(60, 4), rule(60, 9)},
       0,
       "MAX FREQ: 4    ",
       "Adopt User level specified Max File Request Limit 4"},
      {"row with 0 logs and takes the default",
       {rule(60, 0)},
       12,
       "MAX FREQ: 12   ",
       "Adopt User level specified Max File Request Limit 0"},
      {"no fitting row", {rule(50, 3), rule(61, 3)}, 0, "MAX FREQ: 50   ", nullptr},
      {"flags must match (DOOR32.SYS has none)",
       {rule(60, 8, 1, 1), rule(60, 2, 1, 0)},
       0,
       "MAX FREQ: 2    ",
       "Adopt User level specified Max File Request Limit 2"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.setup.MaxFreqsPerDay = c.setup_max;
    DropFile drop;
    drop.security = 60;
    fixture.Standard(NumberedEntries(1), drop);
    fixture.WriteLimits(c.rules);
    auto door = fixture.Start();
    ToMenu(*door);
    EXPECT_TRUE(Has(door->output(), c.max_shown));
    door->Send("q");
    EXPECT_EQ(door->Wait(), 10);
    if (c.log_line) {
      EXPECT_TRUE(Has(fixture.Log(), c.log_line));
    } else {
      EXPECT_FALSE(Has(fixture.Log(), "Adopt User level"));
    }
  }
}

TEST(DoorStartup, CommandLineDirectoriesAndDropFiles) {
  // -Dc:\door (upper-cased to C:\DOOR), drop file found in the start
  // directory, and a DOOR.SYS instead of DOOR32.SYS.
  DoorFixture fixture;
  DoorFixture door_dir;  // only for its record writers
  door_dir.Standard(NumberedEntries(1));
  std::filesystem::create_directories(fixture.Host("door"));
  for (const char* name : {"VSDSETUP.CFG", "SYSTEM.DAT", "TEST.DAT", "VOSTRAND.CFG"})
    std::filesystem::copy_file(door_dir.Host(name), fixture.Host(std::string("door/") + name));
  std::string door_sys;
  const char* lines[] = {"COM0:", "38400", "8",         "3",    "38400", "Y",   "Y",
                         "Y",     "Y",     "Sam Sysop", "Town", "555",   "555", "secret",
                         "120",   "17",    "01/01/99",  "3600", "60",    "GR",  "23"};
  for (const char* line : lines) door_sys += std::string(line) + "\r\n";
  fixture.WriteFile("DOOR.SYS", door_sys);
  auto door = fixture.Start({"-Dc:\\door", "-ND"});
  ToMenu(*door);
  // ANSI caller: the rule line is drawn with the line graphic in red.
  EXPECT_TRUE(Has(door->output(), std::string(79, '\xC4')));
  door->Send("q");
  EXPECT_EQ(door->Wait(), 10);
  EXPECT_TRUE(Has(fixture.Read("VSD003.LOG"), "Sam Sysop entering door"));
  EXPECT_EQ(door_dir.Accounts().size(), 0u);
  std::filesystem::path accounts = fixture.Host("door/VOSTRAND.USR");
  EXPECT_TRUE(std::filesystem::exists(accounts));

  // "Vostr" names the door directory when there is no -D; -S the drop file's.
  DoorFixture by_env;
  by_env.Standard(NumberedEntries(1));
  std::filesystem::create_directories(by_env.Host("drop"));
  std::filesystem::rename(by_env.Host("DOOR32.SYS"), by_env.Host("drop/DOOR32.SYS"));
  auto door2 = by_env.Start({"-Sc:\\drop"}, {"Vostr=C:\\"});
  ToMenu(*door2);
  door2->Send("q");
  EXPECT_EQ(door2->Wait(), 10);

  // Neither -D nor "Vostr": the current directory is the door directory.
  std::filesystem::rename(by_env.Host("drop/DOOR32.SYS"), by_env.Host("DOOR32.SYS"));
  auto door3 = by_env.Start({"/ND"});
  ToMenu(*door3);
  door3->Send("q");
  EXPECT_EQ(door3->Wait(), 10);
  EXPECT_EQ(by_env.Accounts().size(), 1u);
}

// One node, callers in turn through different door entries: each drop file
// kind the BBS writes is left beside the others, and the one just written
// names the caller.
TEST(DoorStartup, CallersInTurnOnOneNodeEachGetTheirOwnAccount) {
  DoorFixture fixture;
  fixture.Standard(NumberedEntries(1));  // DOOR32.SYS: John Caller
  std::string exitinfo(1006, '\0');
  exitinfo[241] = 10;
  exitinfo.replace(242, 10, "Joe Caller");
  exitinfo[435] = 30;  // minutes left
  fixture.WriteFile("EXITINFO.BBS", exitinfo);
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(fixture.Host("EXITINFO.BBS"), now - std::chrono::hours(1));

  auto first = fixture.Start();
  ToMenu(*first);
  first->Send("q");
  EXPECT_EQ(first->Wait(), 10);
  EXPECT_TRUE(Has(fixture.Log(), "John Caller entering door"));
  EXPECT_TRUE(Has(fixture.Log(), "DOOR32.SYS, caller on standard input/output"));

  // The next caller comes through an EXITINFO.BBS entry, which names no
  // node (-N does, for the log), and logs off: the BBS is asked to hang up
  // (Synchronet's hangup.now in SBBSNODE).
  std::filesystem::last_write_time(fixture.Host("DOOR32.SYS"), now - std::chrono::hours(1));
  std::filesystem::last_write_time(fixture.Host("EXITINFO.BBS"), now);
  auto second = fixture.Start({"-DC:\\", "-N3"}, {"SBBSNODE=" + fixture.path()});
  ToMenu(*second);
  second->Send("g");
  EXPECT_EQ(second->Wait(), 11);
  EXPECT_TRUE(fixture.Exists("hangup.now"));
  EXPECT_TRUE(Has(fixture.Read("VSD003.LOG"), "Joe Caller entering door"));
  EXPECT_FALSE(fixture.Exists("VSD000.LOG"));

  // -S names the drop file itself (upper-cased like every argument).
  auto third = fixture.Start({"-S" + fixture.Host("door32.sys")});
  ToMenu(*third);
  third->Send("q");
  EXPECT_EQ(third->Wait(), 10);
  const std::vector<records::UserAccount> accounts = fixture.Accounts();
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[0].UserName, "John Caller");
  EXPECT_EQ(accounts[1].UserName, "Joe Caller");
}

TEST(DoorStartup, LocalModeAsksTheNameAndGivesSysopAccess) {
  DoorFixture fixture;
  fixture.setup.MaxFreqsPerDay = 1;
  fixture.Standard(NumberedEntries(3));
  fixture.WriteSystems({System("TEST", "2:250/200", "High", 5000)});
  std::filesystem::remove(fixture.Host("DOOR32.SYS"));  // local mode reads no drop file
  // -N names the node's log in local mode too.
  auto door = fixture.Start({"-DC:\\", "/LOCAL", "-N5"}, {"LC_ALL=C"});
  door->Expect("\n\r \xFE Running Local Mode... \n\r   Please Enter Your Name [Enter to Sysop] > ");
  door->Send("Local Tester\n");
  door->Expect(" \xFE LOG FILE name C:\\VSD005.LOG");
  ToMenu(*door);
  EXPECT_FALSE(Has(door->output(), "[P] Page Sysop"));  // speed 0: no paging
  // The system above every level is there, and the daily limit of 1 does not hold.
  door->Send("v");
  door->Expect("continue> ");
  door->Send("1\r");
  door->Expect("continue> ");
  door->Send("2\r");
  door->Expect("continue> ");
  door->Send("0\r");
  AtMenu(*door);
  EXPECT_FALSE(Has(door->output(), "Reached allowed Daily FREQ limit"));
  EXPECT_TRUE(Has(door->output().substr(door->output().rfind("TAGGED:")), "m2 "));
  door->Send("p");
  AtMenu(*door);
  door->Send("q");
  door->Expect("Your choice? > ");
  door->Send("b");
  EXPECT_EQ(door->Wait(), 10);
  EXPECT_TRUE(Has(fixture.Read("VSD005.LOG"), "Local Tester entering door"));
  EXPECT_FALSE(fixture.Exists("VSD000.LOG"));
}

TEST(DoorStartup, AccountsAreCreatedOnceAndTheDayRollsOver) {
  DoorFixture fixture;
  fixture.Standard(NumberedEntries(1));
  records::UserAccount other;
  other.UserName = "John Callers";  // another account, whose name begins with the caller's
  other.FreqsToday = 4;
  other.FreqDay = 1;
  other.CommittedCredits = 77;
  records::UserAccount yesterday;
  yesterday.UserName = "Eve Early";
  yesterday.FreqsToday = 6;
  yesterday.FreqDay = static_cast<std::int16_t>(platform::DayOfYear() == 0 ? 364 : platform::DayOfYear() - 1);
  yesterday.Credits = 50;
  yesterday.CommittedCredits = 20;
  fixture.WriteAccounts({other, yesterday});
  {
    auto door = fixture.Start();
    ToMenu(*door);
    door->Send("q");
    EXPECT_EQ(door->Wait(), 10);
  }
  auto accounts = fixture.Accounts();
  ASSERT_EQ(accounts.size(), 3u);
  EXPECT_EQ(accounts[2].UserName, "John Caller");
  EXPECT_EQ(accounts[2].FreqsToday, 0);
  EXPECT_EQ(accounts[2].FreqDay, platform::DayOfYear());
  EXPECT_EQ(accounts[2].CommittedCredits, 0);
  // A second call finds the record again.
  {
    auto door = fixture.Start();
    ToMenu(*door);
    door->Send("q");
    EXPECT_EQ(door->Wait(), 10);
  }
  EXPECT_EQ(fixture.Accounts().size(), 3u);

  // Yesterday's caller starts with SENT 0; the file keeps yesterday's values.
  fixture.WriteDoor32(DropFile{"Eve Early"});
  auto door = fixture.Start();
  ToMenu(*door);
  EXPECT_TRUE(Has(door->output(), "SENT: 0 "));
  door->Send("q");
  EXPECT_EQ(door->Wait(), 10);
  EXPECT_EQ(fixture.Accounts()[1], yesterday);
}

}  // namespace
}  // namespace vs::testing
