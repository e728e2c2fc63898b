// What the request history shows the caller: answer rates and waits on the
// selection screen (or not, by VOSTRAND.CFG), and the warning, once per
// system, when tagging on a system that has answered nothing for a month.
#include <gtest/gtest.h>

#include "door_fixture.h"
#include "history/statistics.h"
#include "platform/clock.h"
#include "tests/text_checks.h"

namespace vs::testing {
namespace {

using history::Event;

// Builds a history row for a time the given number of days before now; fractions work, so 1.0 /
// 1440 is one minute.
history::Row DaysAgo(double days, Event event, const std::string& system, const std::string& file) {
  history::Row row;
  row.event = event;
  row.system = system;
  row.file = file;
  row.caller = "Someone";
  row.time = platform::Now() - static_cast<std::time_t>(days * history::kSecondsPerDay);
  return row;
}

// Test System (2:250/200) answered one of two requests after two days;
// Other System (2:250/300) was sent one request 40 days ago and never
// answered.
void TwoSystemsWithHistory(DoorFixture& fixture) {
  fixture.Standard({Entry("ONE.ZIP", 10), Entry("TWO.ZIP", 10)});
  fixture.WriteSystems({System("TEST", "2:250/200", "Test System"), System("OTHER", "2:250/300", "Other System")});
  fixture.WriteList("OTHER", {Entry("THREE.ZIP", 10), Entry("FOUR.ZIP", 10)});
  // A.ZIP went out 10 days ago and arrived 8 days ago, giving the ~2d wait, and B.ZIP is still
  // out, so one answer out of two gives 50%. C.ZIP, unanswered for 40 days, makes Other System
  // both 0% and quiet past the 30-day warning.
  ASSERT_TRUE(
      history::History(fixture.Host("VSDHIST.DB"), {})
          .Record({DaysAgo(10, Event::kSent, "2:250/200", "A.ZIP"), DaysAgo(8, Event::kDelivered, "2:250/200", "A.ZIP"),
                   DaysAgo(5, Event::kSent, "2:250/200", "B.ZIP"), DaysAgo(40, Event::kSent, "2:250/300", "C.ZIP")}));
}

TEST(DoorAnswerRates, SelectionShowsRateAndWaitUnlessHidden) {
  // The same session runs twice, once with the rates shown and once with them hidden by
  // VOSTRAND.CFG.
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "AnswerRates Hide" : "shown");
    DoorFixture fixture;
    TwoSystemsWithHistory(fixture);
    if (hidden) fixture.WriteFile("VOSTRAND.CFG", "SystemName  Test BBS\r\nAnswerRates Hide");
    auto door = fixture.Start();
    // Enter past the opening screen reaches the system selection, whose list is then read from the
    // output so far.
    ASSERT_TRUE(door->Expect("] to continue."));
    door->Send("\r");
    ASSERT_TRUE(door->Expect("Enter selection or press [ENTER] to continue> "));
    const std::string screen = door->output();
    if (hidden) {
      EXPECT_TRUE(Has(screen, ")  Test System <CURRENT>")) << screen;
      EXPECT_TRUE(Has(screen, ")  Other System")) << screen;
    } else {
      // Rates and waits come before the names; Other System has no wait, having delivered nothing.
      EXPECT_TRUE(Has(screen, ")  50% ~2d    Test System <CURRENT>")) << screen;
      EXPECT_TRUE(Has(screen, ")   0%        Other System")) << screen;
    }
    // Choosing A returns to the menu, and Q there ends the door.
    door->Send("A");
    AtMenu(*door);
    door->Send("Q");
    door->Wait();
  }
}

// A minute after its first request a system has not failed to answer: it
// shows "pending", not 0%.
TEST(DoorAnswerRates, RequestsWithinAFairWaitShowAsPending) {
  DoorFixture fixture;
  fixture.Standard({Entry("ONE.ZIP", 10)});
  fixture.WriteSystems({System("TEST", "2:250/200", "Test System"), System("OTHER", "2:250/300", "Other System")});
  fixture.WriteList("OTHER", {Entry("TWO.ZIP", 10)});
  // Test System's one request is a minute old, so it is pending; Other System's request, nine days
  // old and unanswered, shows 0%.
  ASSERT_TRUE(history::History(fixture.Host("VSDHIST.DB"), {})
                  .Record({DaysAgo(1.0 / 1440, Event::kSent, "2:250/200", "A.ZIP"),
                           DaysAgo(9, Event::kSent, "2:250/300", "B.ZIP")}));
  auto door = fixture.Start();
  ASSERT_TRUE(door->Expect("] to continue."));
  door->Send("\r");
  ASSERT_TRUE(door->Expect("Enter selection or press [ENTER] to continue> "));
  const std::string screen = door->output();
  EXPECT_TRUE(Has(screen, ") pending     Test System <CURRENT>")) << screen;
  EXPECT_TRUE(Has(screen, ")   0%        Other System")) << screen;
  door->Send("A");
  AtMenu(*door);
  door->Send("Q");
  door->Wait();
}

TEST(DoorAnswerRates, TaggingOnAQuietSystemWarnsOncePerSystem) {
  DoorFixture fixture;
  TwoSystemsWithHistory(fixture);
  auto door = fixture.Start();
  ToMenu(*door, true);  // Test System: it answers, no warning
  const char* view_prompt = "Enter File # to tag, [0] to STOP or [ENTER] to continue> ";
  door->Send("v");
  ASSERT_TRUE(door->Expect(view_prompt));
  // Tagging on Test System, which has answered, shows no note.
  door->Send("1\r");
  ASSERT_TRUE(door->Expect(view_prompt));
  door->Send("0\r");
  AtMenu(*door);
  door->Send("c");
  ASSERT_TRUE(door->Expect("Enter selection or press [ENTER] to continue> "));
  // B switches to Other System, whose files the view now lists.
  door->Send("B");
  AtMenu(*door);
  door->Send("v");
  ASSERT_TRUE(door->Expect(view_prompt));
  door->Send("1\r");
  // The first tag on Other System brings up the note and a key wait.
  ASSERT_TRUE(
      door->Expect("NOTE: Other System has delivered nothing for 30 days or more; your file may never arrive."));
  ASSERT_TRUE(door->Expect("press [AnyKey] to continue"));
  door->Send(" ");
  ASSERT_TRUE(door->Expect(view_prompt));
  // A second tag on the same system goes straight back to the prompt.
  door->Send("2\r");
  ASSERT_TRUE(door->Expect(view_prompt));
  door->Send("0\r");
  AtMenu(*door);
  door->Send("Q");
  // Quitting asks one more question here; B answers it and the door ends.
  ASSERT_TRUE(door->Expect("Your choice? > "));
  door->Send("B");
  door->Wait();
  const std::string& output = door->output();
  // The first and last NOTE at the same place means the note was shown only once.
  EXPECT_EQ(output.find("NOTE:"), output.rfind("NOTE:")) << "warned once";
  // Test System, which answers, is never named in a note.
  EXPECT_EQ(output.find("Test System has delivered nothing"), std::string::npos);
}

}  // namespace
}  // namespace vs::testing
