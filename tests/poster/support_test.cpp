// Support routines: strings, CRC-32, dates, the text reader and finding
// files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "poster/crc32.h"
#include "poster/date_time.h"
#include "poster/file_access.h"
#include "poster/text_reader.h"
#include "poster/text_routines.h"
#include "poster_test_util.h"

namespace vs::poster {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

TEST(NameCase, FirstLetterOfEachWordUpper) {
  // The apostrophe starts a new word, so the B of O'Brien is raised. Other letters are lowered, so
  // no inner capital appears in "Mcdonald".
  EXPECT_EQ(NameCase("JOHN O'BRIEN"), "John O'Brien");
  EXPECT_EQ(NameCase("mcdonald"), "Mcdonald");
  EXPECT_EQ(NameCase("john smith"), "John Smith");
  // CP437 letters above 122 separate words and stay as they are.
  EXPECT_EQ(NameCase("J\x81RGEN m\x94LLER"), "J\x81Rgen M\x94Ller");
}

TEST(TextRoutines, NumbersPaddingAndWords) {
  // ParseNumber skips leading spaces and takes a sign or a '$' hex prefix. It gives no value for
  // empty text, trailing junk or a number too large.
  EXPECT_EQ(ParseNumber("  42"), 42);
  EXPECT_EQ(ParseNumber("-7"), -7);
  EXPECT_EQ(ParseNumber("$1F"), 31);
  EXPECT_FALSE(ParseNumber(""));
  EXPECT_FALSE(ParseNumber("12a"));
  EXPECT_FALSE(ParseNumber("99999999999999999999999"));
  // NumberOrZero accepts surrounding spaces and turns failure into 0.
  EXPECT_EQ(NumberOrZero(" 12 "), 12);
  EXPECT_EQ(NumberOrZero("x"), 0);
  EXPECT_EQ(PadLeft("7", 3, '0'), "007");
  // PadLeft cuts text longer than the width and keeps its left part.
  EXPECT_EQ(PadLeft("12345", 3, '0'), "123");
  EXPECT_EQ(PadRight("ab", 4, '.'), "ab..");
  // NthWord counts from 1 and splits on spaces and tabs only, so ';' stays in the word. A missing
  // word gives empty text.
  EXPECT_EQ(NthWord("INTL 2:250/101\t2:250/100", 3), "2:250/100");
  EXPECT_EQ(NthWord("one;two three", 2), ";two");
  EXPECT_EQ(NthWord("one", 2), "");
  EXPECT_EQ(Trim("  a b  "), "a b");
}

TEST(Crc32, StandardCheckValue) {
  std::uint32_t crc = 0xFFFFFFFF;
  // The CRC starts at all ones and is inverted at the end. 0xCBF43926 is the standard CRC-32 check
  // value of "123456789".
  for (char c : std::string("123456789")) crc = Crc32Update(static_cast<std::uint8_t>(c), crc);
  EXPECT_EQ(~crc, 0xCBF43926u);
}

TEST(DateTime, DayNumbersAndUnixTimes) {
  // 2440588 is the Julian day number of 1 January 1970. The loop checks that each day number
  // converts to a date and back unchanged.
  EXPECT_EQ(DayNumber(1970, 1, 1), 2440588);
  for (int day_number : {2440588, 2449782, 2451604, 2488069}) {
    const CalendarTime date = DateFromDayNumber(day_number);
    EXPECT_EQ(DayNumber(date.year, date.month, date.day), day_number);
  }
  // Dates are mm-dd-yy. 95 maps to 1995 and 02 to 2002, seven years and two leap days later (2557
  // days).
  EXPECT_EQ(UnixFromCalendar(CalendarFromTexts("03-05-95", "14:07")), 794412420u);
  EXPECT_EQ(UnixFromCalendar(CalendarFromTexts("03-05-02", "14:07")), 1015337220u);
  const CalendarTime back = CalendarFromUnix(794412429);
  EXPECT_EQ(back.year, 1995);
  EXPECT_EQ(back.second, 9);
  // Packing drops odd seconds, so 9 s is stored as 8, and the texts and Unix time read back one
  // second early.
  const std::uint32_t packed = PackDosTime(back);
  EXPECT_EQ(packed, 0x1E6570E4u);
  EXPECT_EQ(DateTextFromDosTime(packed), "03-05-95");
  EXPECT_EQ(TimeTextFromDosTime(packed), "14:07:08");
  EXPECT_EQ(UnixFromDosTime(packed), 794412428u);
}

TEST(DateTime, MaskFormatting) {
  CalendarTime when;
  when.year = 1995;
  when.month = 3;
  when.day = 5;
  when.hour = 9;
  when.minute = 5;
  EXPECT_EQ(FormatMask(when, "DD NNN YY  "), "05 Mar 95  ");
  // HH pads the hour with a space and II is the minute with a zero. Lower-case mask letters work
  // the same, and month 13 has no name, so it gives question marks.
  EXPECT_EQ(FormatMask(when, "HH:II"), " 9:05");
  EXPECT_EQ(FormatMask(when, "mm-dd-yyyy"), "03-05-1995");
  when.month = 13;
  EXPECT_EQ(FormatMask(when, "NNN"), "???");
}

// Collects lines until ReadLine reports through LineRead that nothing was read, so end of file
// adds no empty line.
std::vector<std::string> ReadAllLines(const std::string& path) {
  TextReader reader;
  EXPECT_EQ(reader.Open(path), 0);
  std::vector<std::string> lines;
  for (;;) {
    std::string line = reader.ReadLine();
    if (!reader.LineRead()) break;
    lines.push_back(line);
  }
  reader.Close();
  return lines;
}

TEST(TextReader, LineEnds) {
  ScratchDir dir;
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // LF CR pairs and a lone CR end a line. A lone LF and 0x1A are dropped, NUL stays in the line,
  // and an empty file gives no lines.
  const Case cases[] = {
      {"one\r\ntwo\r\nthree", {"one", "two", "three"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"a\n\rb\rc\r\n", {"a", "b", "c"}},
      {"lone\nfeed\r", {"lonefeed"}},
      {"x\x1Ay\r\n\r\nz", {"xy", "", "z"}},
      {std::string("nul\0in", 6) + "\r", {std::string("nul\0in", 6)}},
      {"", {}},
  };
  for (const Case& c : cases) {
    WriteFile(dir / "t.txt", c.bytes);
    EXPECT_EQ(ReadAllLines(dir / "t.txt"), c.lines) << c.bytes;
  }
}

TEST(TextReader, LongLinesAreCutAcrossBufferRefills) {
  ScratchDir dir;
  WriteFile(dir / "long.txt", std::string(600, 'x'));
  const std::vector<std::string> lines = ReadAllLines(dir / "long.txt");
  // Lines longer than 255 characters are cut into pieces of 255: 255 + 255 + 90.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 255u);
  EXPECT_EQ(lines[1].size(), 255u);
  EXPECT_EQ(lines[2].size(), 90u);

  // A CR LF split across the 1024-byte buffer boundary ends one line only.
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += std::string(253, 'a') + "\r\n";
  bytes += "xyz\r\nend";  // CR at offset 1023, LF at 1024
  WriteFile(dir / "split.txt", bytes);
  const std::vector<std::string> split = ReadAllLines(dir / "split.txt");
  // Four lines of 255 bytes fill 1020 bytes. The CR LF split by the buffer refill ends "xyz" once,
  // with no empty line after it.
  ASSERT_EQ(split.size(), 6u);
  EXPECT_EQ(split[4], "xyz");
  EXPECT_EQ(split[5], "end");
}

TEST(TextReader, MissingFileIsAnError) {
  ScratchDir dir;
  TextReader reader;
  EXPECT_NE(reader.Open(dir / "none.txt"), 0);
}

// A base file is found once and then opened by the host path found; when
// that is gone (renamed in another case, deleted) or the drive map names
// another directory, the DOS path is looked up again.
TEST(FileAccess, AFileFoundOnceIsFoundAfreshWhenItHasGone) {
  ScratchDir first, second;
  std::filesystem::create_directory(first / "msg");
  std::filesystem::create_directory(second / "msg");
  WriteFile(first / "msg/notice.jhr", "first");
  WriteFile(second / "msg/notice.jhr", "second");
  // The drive map is saved here and restored at the end, so other tests see the environment
  // unchanged.
  const char* saved = ::getenv("VOSTRAND_DRIVES");
  const std::string saved_map = saved != nullptr ? saved : "";
  auto read = [](const std::string& drive_dir) {
    ::setenv("VOSTRAND_DRIVES", ("C=" + drive_dir).c_str(), 1);
    platform::File file;
    // The DOS path maps through drive C to a directory, and names match whatever their case.
    if (OpenForReading(file, "C:\\MSG\\NOTICE.JHR") != 0) return std::string("(not opened)");
    std::string text(static_cast<std::size_t>(file.Size()), '\0');
    return file.ReadExact(text.data(), text.size()) ? text : std::string("(not read)");
  };
  EXPECT_EQ(read(first.path()), "first");
  EXPECT_EQ(read(first.path()), "first");
  // The file found before is renamed to a different case and rewritten. The next open finds it
  // again under the new name.
  std::filesystem::rename(first / "msg/notice.jhr", first / "msg/Notice.Jhr");
  WriteFile(first / "msg/Notice.Jhr", "renamed");
  EXPECT_EQ(read(first.path()), "renamed");
  // A changed drive map gives the other directory's file.
  EXPECT_EQ(read(second.path()), "second");

  // Gone: created under its name as written, not the one found before.
  std::filesystem::remove(first / "msg/Notice.Jhr");
  platform::File created;
  ::setenv("VOSTRAND_DRIVES", ("C=" + first.path()).c_str(), 1);
  // With the file gone, OpenOrCreate creates it under the name as written, in upper case, inside
  // the existing lower-case msg directory.
  EXPECT_EQ(OpenOrCreate(created, "C:\\MSG\\NOTICE.JHR"), 0);
  EXPECT_EQ(created.path(), first / "msg/NOTICE.JHR");
  created.Close();
  if (saved != nullptr) {
    ::setenv("VOSTRAND_DRIVES", saved_map.c_str(), 1);
  } else {
    ::unsetenv("VOSTRAND_DRIVES");
  }
}

}  // namespace
}  // namespace vs::poster
