// The batch frame's console, log and small rules.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "frame/frame.h"
#include "tests/platform/temp_dir.h"

namespace vs::frame {
namespace {

// Console writes into an in-memory stream. The stream is closed before buffer and size are read,
// because open_memstream only guarantees they are current after a flush or close.
std::string ConsoleOutput(bool terminal, ConsoleText form, void (*draw)(Console&), bool quiet = false) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  Console console(out, terminal, form);
  console.SetQuiet(quiet);
  draw(console);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// Without a terminal, clearing, windows, colour, cursor control and PrintAbove emit nothing, and
// "\n\r" loses its "\r". On a terminal, each call becomes an escape sequence. The PrintAbove at
// row 0 emits no up or down movement, only the column 15 move after the earlier "\x1b[3B".
TEST(Console, PlainOutputHasNoEscapesOrCarriageReturns) {
  auto draw = [](Console& c) {
    c.ClearScreen();
    c.SetWindow(7, 23);
    c.SetColour(12);
    c.HideCursor();
    c.Print("\n\r \xFE Running Under Linux 6.1");
    c.PrintAbove(3, 14, "\xFE Bad File: Ignored", true);
    c.PrintAbove(0, 15, "A.ZIP");
    c.ShowCursor();
    c.Restore();
  };
  EXPECT_EQ(ConsoleOutput(false, ConsoleText::kCp437, draw), "\n \xFE Running Under Linux 6.1\n");
  EXPECT_EQ(ConsoleOutput(false, ConsoleText::kUtf8, draw), "\n \xE2\x96\xA0 Running Under Linux 6.1\n");
  std::string terminal = ConsoleOutput(true, ConsoleText::kUtf8, draw);
  EXPECT_NE(terminal.find("\x1b[7;23r"), std::string::npos);
  EXPECT_NE(terminal.find("\x1b[0;91m"), std::string::npos);  // bright red
  EXPECT_NE(terminal.find("\n\r \xE2\x96\xA0 Running"), std::string::npos);
  EXPECT_NE(terminal.find("\x1b[?25l"), std::string::npos);
  // Up to the row, column, row cleared, text, and back down.
  EXPECT_NE(terminal.find("\x1b[3A\x1b[14G\x1b[K\xE2\x96\xA0 Bad File: Ignored\x1b[3B\x1b[15GA.ZIP\x1b[?25h"),
            std::string::npos);
}

// The same bytes are printed under each ConsoleText form. kCp437 passes them through unchanged,
// kUtf8 maps each one to a multi-byte sequence, and kAscii maps each one to a single ASCII
// character.
TEST(Console, TextFollowsTheCharacterSet) {
  auto draw = [](Console& c) { c.Print("A\xCD\x81\xFF\xFE\xDB\xC9\xB3"); };
  // double horizontal, u umlaut, no-break space, square bullet, block, corner, vertical
  EXPECT_EQ(ConsoleOutput(false, ConsoleText::kUtf8, draw),
            "A\xE2\x95\x90\xC3\xBC\xC2\xA0\xE2\x96\xA0\xE2\x96\x88\xE2\x95\x94\xE2\x94\x82");
  EXPECT_EQ(ConsoleOutput(false, ConsoleText::kCp437, draw), "A\xCD\x81\xFF\xFE\xDB\xC9\xB3");
  EXPECT_EQ(ConsoleOutput(false, ConsoleText::kAscii, draw), "A=u *#+|");
}

// Quiet mode drops the clear, the colour and Print, but PrintError still goes out verbatim, "\n\r"
// included, on a terminal.
TEST(Console, QuietPrintsErrorsOnly) {
  auto draw = [](Console& c) {
    c.ClearScreen();
    c.SetColour(12);
    c.Print("\n\r \xFE Reading Configuration File");
    c.PrintError("\n\r \xFE ERROR: Unable to open /srv/bbs/x");
  };
  EXPECT_EQ(ConsoleOutput(true, ConsoleText::kAscii, draw, true), "\n\r * ERROR: Unable to open /srv/bbs/x");
}

// tm_year 126 and tm_mon 11 fix the clock at 12 December 2026, 09:05:07. Write only turns "\n"
// into "\r\n". Entry prefixes " > 09:05:07  " and adds "\r\n" only when the text lacks a line end,
// so the entry ending in "\n" still gets exactly one.
TEST(BatchLog, EntriesAreStampedDosTextEachWithItsLineEnd) {
  vs::testing::TempDir dir;
  std::tm when{};
  when.tm_year = 126;
  when.tm_mon = 11;
  when.tm_mday = 12;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 7;
  when.tm_isdst = -1;
  std::time_t t = std::mktime(&when);
  platform::SetClockForTesting([t] { return t; });
  {
    BatchLog log;
    ASSERT_EQ(log.Open(dir / "VSD001.LOG"), 0);
    log.Write("\n ----------  Sat Dec 12, 2026 - VSDScan 1.01\n\n");
    log.Entry("\xFE No Incoming File found");
    log.Entry("\xFE ? or * not allowed if file is to be renamed\n");
  }
  {
    BatchLog again;  // a later run appends
    ASSERT_EQ(again.Open(dir / "VSD001.LOG"), 0);
    again.Entry("\xFE No Work done");
  }
  // The clock hook is reset so that later tests see the real time again.
  platform::SetClockForTesting({});
  EXPECT_EQ(dir.Read("VSD001.LOG"),
            "\r\n ----------  Sat Dec 12, 2026 - VSDScan 1.01\r\n\r\n"
            " > 09:05:07  \xFE No Incoming File found\r\n"
            " > 09:05:07  \xFE ? or * not allowed if file is to be renamed\r\n"
            " > 09:05:07  \xFE No Work done\r\n");
}

// Every "%" becomes the node number 001, and an empty name falls back to "VSD001.LOG".
TEST(BatchLog, FileNameTakesNodeOne) {
  EXPECT_EQ(BatchLogFileName("C:\\BBS\\LOG%.TXT"), "C:\\BBS\\LOG001.TXT");
  EXPECT_EQ(BatchLogFileName("%LOG%"), "001LOG001");
  EXPECT_EQ(BatchLogFileName(""), "VSD001.LOG");
}

TEST(Frame, SpawnErrorsByReason) {
  EXPECT_EQ(SpawnErrorText(EINVAL), "\xFE Bad Argument");
  EXPECT_EQ(SpawnErrorText(ENOEXEC), "\xFE Format Error");
  EXPECT_EQ(SpawnErrorText(E2BIG), "\xFE Too Many Argument");
  EXPECT_EQ(SpawnErrorText(ENOENT), "\xFE Program Not Found");
  EXPECT_EQ(SpawnErrorText(ENOMEM), "\xFE Not Enough Memory");
  // An errno without its own text, such as EACCES, falls through to "Unknown Error".
  EXPECT_EQ(SpawnErrorText(EACCES), "\xFE Unknown Error");
}

// A plain name has no separator, no drive, no ".." anywhere and is not empty, "." or "..". A
// trailing dot, as in "NAME.", is still plain.
TEST(Frame, PlainFileNames) {
  for (const char* good : {"FILE.ZIP", "a", "x.y.z", "NAME."}) EXPECT_TRUE(IsPlainFileName(good)) << good;
  for (const char* bad : {"", ".", "..", "..\\X.ZIP", "A/B", "C:\\X", "A..B"}) {
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  }
}

TEST(Frame, EnvironmentIsTheHost) {
  std::string host = DetectEnvironment();
  EXPECT_EQ(host.rfind("Linux ", 0), 0u) << host;
  // Format follows printf conventions, so "%03d" pads 7 to "007".
  EXPECT_EQ(Format("%s %03d", "a", 7), "a 007");
}

}  // namespace
}  // namespace vs::frame
