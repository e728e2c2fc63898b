// FREQ and the PACK schedule: master-list requests as netmail, the
// SYSTEM.DAT stamps, crash and hold, and the rescan semaphore.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/stored_message_header.h"
#include "interbbs/netmail_request.h"
#include "maint/master_lists.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "records/freq_system.h"
#include "records/list_requests.h"
#include "tests/maint/maint_site.h"
#include "tests/text_checks.h"

namespace vs::testing {
namespace {

using records::FreqSystem;

// Builds a system record from a name. ListName is "L" plus the first four characters, and the node
// is 100 plus the name's length. So "Crashy" gets LCras at 2:250/106 and "Plain" gets LPlai at
// 2:250/105. Names of equal length share a node, as Plain and Holdy do.
FreqSystem System(std::string name, std::string list, std::uint16_t flags, std::int16_t last_day = 0,
                  std::int16_t last_month = 0) {
  FreqSystem s;
  s.ListName = "L" + name.substr(0, 4);
  s.SystemName = name;
  s.SystemAddress = "2:250/" + std::to_string(100 + name.size());
  s.AllFilesName = std::move(list);
  s.SystemFlags = flags;
  s.LastListDay = last_day;
  s.LastListMonth = last_month;
  return s;
}

// Only the two fields the tests compare: the subject, which carries the requested file name, and
// the attribute bits.
struct Message {
  std::string subject;
  std::uint16_t attribute = 0;
};

// The netmail messages in NET, by number.
std::vector<Message> Netmail(const MaintSite& site) {
  std::vector<Message> out;
  // Walks 1.msg, 2.msg and on, and stops at the first number with no file, so a gap ends the list.
  // The subject is read as 72 bytes of text at offset 72, and the attribute as a 16-bit value at
  // offset 186.
  for (int n = 1;; ++n) {
    const std::string name = "NET/" + std::to_string(n) + ".msg";
    if (!site.Exists(name)) break;
    const std::string raw = site.Read(name);
    const auto* bytes = reinterpret_cast<const platform::Byte*>(raw.data());
    out.push_back({platform::GetText(bytes + 72, 72), platform::GetU16(bytes + 186)});
  }
  return out;
}

// Day bits in tm_wday numbering, as ScheduleRule passes it: 1 is Monday and 5 is Friday.
constexpr std::uint16_t kMonday = records::SystemDayBit(1);
constexpr std::uint16_t kFriday = records::SystemDayBit(5);

TEST(Freq, RequestsEveryListWithCrashAndHold) {
  MaintSite site;
  site.Write("DOOR/SYSTEM.DAT",
             Encoded(std::vector<FreqSystem>{System("Crashy", "CRASH.ZIP", records::kSysCrash),
                                             System("Plain", "PLAIN.ZIP", 0), System("Nolist", "", records::kSysCrash),
                                             System("Both", "BOTH.ZIP", records::kSysCrash | records::kSysHold),
                                             System("Holdy", "HOLD.ZIP", records::kSysHold)}));
  ProcessResult r = site.Run({"freq"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::vector<Message> mail = Netmail(site);
  // Nolist has no list file name and gets no message, so five systems give four messages, in the
  // order of SYSTEM.DAT. Both carries crash and hold, and its message gets the crash bit alone.
  ASSERT_EQ(mail.size(), 4u);
  const std::uint16_t base =
      formats::stored_message::kLocal | formats::stored_message::kFileRequest | formats::stored_message::kKillSent;
  EXPECT_EQ(mail[0].subject, "CRASH.ZIP");
  EXPECT_EQ(mail[0].attribute, base | formats::stored_message::kCrash);
  EXPECT_EQ(mail[1].attribute, base);
  EXPECT_EQ(mail[2].attribute, base | formats::stored_message::kCrash) << "crash only";
  EXPECT_EQ(mail[3].attribute, base | formats::stored_message::kHold);
  EXPECT_TRUE(Has(r.output,
                  "\n * Generating All File list requests \n * Generating request to Crashy for "
                  "CRASH.ZIP\n * Generating request to Plain for PLAIN.ZIP"));
  // The log capitalises "List" and ends its lines with CR LF, unlike the console text above.
  EXPECT_TRUE(Has(site.Log(), "  \xFE Generating All File List requests\r\n > "));
  EXPECT_TRUE(Has(site.Log(), "  \xFE Generating request to Holdy for HOLD.ZIP"));
  EXPECT_TRUE(site.Exists("NET/RESCAN.NOW"));
  // Each request written is open until its list arrives.
  const std::string today = records::RequestDate(platform::LocalNow());
  // One line per message, in the same order: ListName, address and request date, each line ended
  // by CR LF. Holdy's line shows the 2:250/105 node it shares with Plain.
  EXPECT_EQ(site.Read("DOOR/LISTREQ.VSD"), "LCras 2:250/106 " + today + "\r\nLPlai 2:250/105 " + today +
                                               "\r\nLBoth 2:250/104 " + today + "\r\nLHold 2:250/105 " + today +
                                               "\r\n");
}

// With no system holding a list name, the run still prints the heading and ends 0, but it creates
// no rescan semaphore. The scheduled run behaves differently here.
TEST(Freq, NothingToRequestWritesNoSemaphore) {
  MaintSite site;
  site.Write("DOOR/SYSTEM.DAT", Encoded(std::vector<FreqSystem>{System("Nolist", "", 0)}));
  ProcessResult r = site.Run({"FREQ"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(Has(r.output, "Generating All File list requests "));
  EXPECT_FALSE(Has(r.output, "Generating request"));
  EXPECT_FALSE(site.Exists("NET/RESCAN.NOW"));
}

// Whatever part of a request fails, the run says so and does not end 0.
TEST(Freq, EveryFailureIsReportedAndEndsNonZero) {
  // Each case damages one fresh site before the run. Run writes the setup record anew, so changes
  // to site.setup take effect. request_written says whether a message reached NET before the
  // failure.
  struct Case {
    const char* what;
    std::function<void(MaintSite&)> damage;
    int exit_code;
    const char* log_line;
    bool request_written;
  };
  // Directory problems end 21 with no message, and a missing systems file ends 15. A failure after
  // the message is written ends 17 and leaves the message in NET; this covers LISTREQ.VSD and the
  // semaphore. A directory created under the name LISTREQ.VSD keeps that file from being written.
  const Case cases[] = {
      {"netmail directory missing", [](MaintSite& site) { site.setup.NetmailDir = "C:\\NOSUCH\\"; }, 21,
       "  \xFE ERROR: Netmail directory C:\\NOSUCH\\ (", false},
      {"outbound missing", [](MaintSite& site) { site.setup.OutboundDir = "C:\\NOSUCH\\"; }, 21,
       "  \xFE ERROR: Outbound directory C:\\NOSUCH\\ (", false},
      {"netmail directory a file", [](MaintSite& site) { site.setup.NetmailDir = "C:\\DOOR\\SYSTEM.DAT\\"; }, 21,
       "  \xFE ERROR: Netmail directory C:\\DOOR\\SYSTEM.DAT\\ (", false},
      {"no SYSTEM.DAT", [](MaintSite& site) { std::filesystem::remove(site / "DOOR/SYSTEM.DAT"); }, 15,
       "  \xFE ERROR: Unable to open ", false},
      {"LISTREQ.VSD not writable",
       [](MaintSite& site) { std::filesystem::create_directory(site / "DOOR/LISTREQ.VSD"); }, 17,
       "  \xFE ERROR: Unable to update ", true},
      {"semaphore directory missing", [](MaintSite& site) { site.setup.RescanSemaphore = "C:\\NOSUCH\\RESCAN.NOW"; },
       17, "  \xFE ERROR: Unable to create C:\\NOSUCH\\RESCAN.NOW", true},
  };
  for (const Case& c : cases) {
    MaintSite site;
    // One system with a list, so each run that gets past the damage writes exactly one request.
    site.Write("DOOR/SYSTEM.DAT", Encoded(std::vector<FreqSystem>{System("Plain", "PLAIN.ZIP", 0)}));
    c.damage(site);
    ProcessResult r = site.Run({"FREQ"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    EXPECT_TRUE(Has(site.Log(), c.log_line)) << c.what << "\n" << site.Log();
    EXPECT_EQ(Netmail(site).size(), c.request_written ? 1u : 0u) << c.what;
  }
}

// Runs the scheduled request in this process with the clock pinned to a date. The site lives for
// the whole test, so the stamps in SYSTEM.DAT and the .msg files in NET carry over from one RunOn
// to the next. Requests counts every message written so far.
class Schedule : public ::testing::Test {
 protected:
  // An empty function gives the real clock back, so later tests are not left on a pinned date.
  ~Schedule() override { platform::SetClockForTesting({}); }

  // One scheduled run on the date; the systems file as it is afterwards.
  std::vector<FreqSystem> RunOn(int year, int month, int day, std::string* console = nullptr, int exit_code = 0) {
    const std::time_t when = LocalDate(year, month, day);
    // The clock returns noon local time of the date, from LocalDate.
    platform::SetClockForTesting([when] { return when; });
    EXPECT_EQ(site_.RunInProcess(maint::RequestDueLists, console), exit_code);
    return Decoded<FreqSystem>(site_.Read("DOOR/SYSTEM.DAT"));
  }
  std::size_t Requests() const { return Netmail(site_).size(); }

  MaintSite site_;
};

TEST_F(Schedule, WeeklyOncePerSelectedDay) {
  site_.Write("DOOR/SYSTEM.DAT",
              Encoded(std::vector<FreqSystem>{System("Weekly", "W.ZIP", records::kSysWeekly | kMonday)}));
  std::string console;
  // Day and month are zero-based as in tm: 6 April 2026 is day 31 + 28 + 31 + 5 = 95, and month 3.
  std::vector<FreqSystem> after = RunOn(2026, 4, 6, &console);  // a Monday, day 95
  EXPECT_EQ(Requests(), 1u);
  EXPECT_EQ(after[0].LastListDay, 95);
  EXPECT_EQ(after[0].LastListMonth, 3);
  EXPECT_TRUE(Has(console, "\n \xFE Generating request to Weekly for W.ZIP"));
  RunOn(2026, 4, 6);
  EXPECT_EQ(Requests(), 1u) << "a second run the same Monday";
  RunOn(2026, 4, 7);
  EXPECT_EQ(Requests(), 1u) << "Tuesday is not selected";
  // The stamp of day 95 blocked the same Monday; the next Monday, 13 April, is due again.
  RunOn(2026, 4, 13);
  EXPECT_EQ(Requests(), 2u);
}

TEST_F(Schedule, MonthlyOnTheFirstSelectedDayOfEachMonth) {
  // LastListMonth 2 stamps March, so the first Friday of April is due. 10 and 24 April fall in a
  // month already stamped, and 1 May is the first Friday of the next month.
  site_.Write("DOOR/SYSTEM.DAT",
              Encoded(std::vector<FreqSystem>{System("Monthly", "M.ZIP", records::kSysMonthly | kFriday, 0, 2)}));
  RunOn(2026, 4, 3);  // first Friday of April
  EXPECT_EQ(Requests(), 1u);
  RunOn(2026, 4, 10);
  RunOn(2026, 4, 24);
  EXPECT_EQ(Requests(), 1u);
  RunOn(2026, 5, 1);
  EXPECT_EQ(Requests(), 2u);
}

TEST_F(Schedule, BiWeeklyFourteenDaysAfterTheLast) {
  // 2030: day 20 (21 January) and day 34 (4 February) are Mondays.
  site_.Write("DOOR/SYSTEM.DAT",
              Encoded(std::vector<FreqSystem>{System("Biweekly", "B.ZIP", records::kSysBiWeekly | kMonday, 20)}));
  // 28 January is day 27, only 7 days after day 20, so nothing is requested. 4 February, day 34,
  // is 14 days after, and it gets requested and stamped.
  RunOn(2030, 1, 28);
  EXPECT_EQ(Requests(), 0u);
  std::vector<FreqSystem> after = RunOn(2030, 2, 4);
  EXPECT_EQ(Requests(), 1u);
  EXPECT_EQ(after[0].LastListDay, 34);
}

TEST(ScheduleRule, DueDays) {
  struct Case {
    std::uint16_t flags;
    std::int16_t last_day;
    std::int16_t last_month;
    int week_day, month, day, year;
    bool due;
  };
  const std::uint16_t bi_monday = records::kSysBiWeekly | kMonday;
  // Crossing a year end adds the length of the stamped year: day 358 of 2025 to day 7 of 2026 is
  // 365 - 358 + 7 = 14, so it is due. Day 20 to day 27 is 7, so it is not. The last case is a
  // weekly Monday already stamped today.
  for (const Case& c : {
           // All three schedule flags with no day bit set: not due on a Monday.
           Case{records::kSysWeekly | records::kSysMonthly | records::kSysBiWeekly, 0, 5, 1, 3, 95, 2026, false},
           Case{bi_monday, 20, 0, 1, 1, 41, 2026, true},  // a missed run: still due a week later
           Case{bi_monday, 20, 0, 1, 0, 27, 2026, false},
           Case{bi_monday, 358, 11, 1, 0, 7, 2026, true},  // across the new year
           // 31 Dec 2024 is day 365 of a leap year: 13 days before 13 Jan 2025.
           Case{bi_monday, 365, 11, 1, 0, 12, 2025, false},
           Case{bi_monday, 364, 11, 1, 0, 12, 2025, true},
           Case{records::kSysWeekly | kMonday, 95, 3, 1, 3, 95, 2026, false},
       }) {
    FreqSystem s = System("X", "X.ZIP", c.flags, c.last_day, c.last_month);
    // Only the weekday, month, day of year and year are filled in; tm_mday and the rest stay zero.
    std::tm today{};
    today.tm_wday = c.week_day;
    today.tm_mon = c.month;
    today.tm_yday = c.day;
    today.tm_year = c.year - 1900;
    EXPECT_EQ(maint::ListRequestDue(s, today), c.due) << c.flags << " day " << c.day;
  }
}

// The weekly system wants Friday and today is Monday, and the Monday system has no list file. So
// nothing is requested and SYSTEM.DAT comes back equal to what was written. Unlike FREQ with
// nothing to request, the scheduled run still creates the semaphore.
TEST_F(Schedule, SemaphoreAlsoWhenNothingIsDueAndTheFileStaysAsItWas) {
  const std::vector<FreqSystem> systems = {System("Weekly", "W.ZIP", records::kSysWeekly | kFriday),
                                           System("Nolist", "", records::kSysWeekly | kMonday)};
  site_.Write("DOOR/SYSTEM.DAT", Encoded(systems));
  EXPECT_EQ(RunOn(2026, 4, 6), systems);
  EXPECT_EQ(Requests(), 0u);
  EXPECT_TRUE(site_.Exists("NET/RESCAN.NOW"));
}

// Without SYSTEM.DAT the run ends kExitNoSystems, reports the setup path on the console and in the
// log, and creates no semaphore.
TEST_F(Schedule, MissingSystemsFile) {
  std::filesystem::remove(site_ / "DOOR/SYSTEM.DAT");
  std::string console;
  RunOn(2026, 4, 6, &console, maint::kExitNoSystems);
  EXPECT_TRUE(Has(console, "\n \xFE **** ERROR **** Unable to open C:\\DOOR\\SYSTEM.DAT"));
  EXPECT_TRUE(Has(site_.Log(), "  \xFE ERROR: Unable to open C:\\DOOR\\SYSTEM.DAT"));
  EXPECT_FALSE(site_.Exists("NET/RESCAN.NOW"));
}

}  // namespace
}  // namespace vs::testing
