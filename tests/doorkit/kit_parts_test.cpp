// Colour directives, line decoding, VOSTRAND.CFG, the log format, the call's
// clock and the local status line.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "doorkit/charset.h"
#include "doorkit/colour.h"
#include "doorkit/input_decoder.h"
#include "doorkit/kit_config.h"
#include "doorkit/kit_log.h"
#include "doorkit/local_screen.h"
#include "doorkit/session_timer.h"
#include "tests/platform/temp_dir.h"

namespace vs::doorkit {
namespace {

// Each case maps directive words to a DOS attribute byte, background in the high nibble and
// foreground in the low one. "blue on red" gives 0x41 (foreground blue 1, background red 4). A
// second colour without "on" also becomes the background: "red blue" gives 0x14, and in "red green
// blue" the third colour leaves no mark (0x24). "bright" sets bit 3 wherever it stands, "flashing"
// sets bit 7, case and extra blanks are ignored, and unknown words such as "purple" or an empty
// directive give 0x07.
TEST(ColourDirective, WordsGiveAttribute) {
  struct Case {
    const char* words;
    int attribute;
  } cases[] = {
      {"bright white", 0x0F},
      {"BRIGHT YELLOW", 0x0E},
      {"bright red", 0x0C},
      {"gray", 0x07},
      {"grey", 0x07},
      {"brown", 0x06},
      {"yellow", 0x06},
      {"white", 0x07},
      {"", 0x07},
      {"blue on red", 0x41},
      {"red blue", 0x14},
      {"Flashing Cyan", 0x83},
      {"green bright", 0x0A},
      {"purple", 0x07},
      {"red green blue", 0x24},
      {"bright  magenta ", 0x0D},
  };
  for (const Case& c : cases) EXPECT_EQ(DirectiveAttribute(c.words), c.attribute) << c.words;
}

// AnsiSgr always opens with a reset (0), then adds 1 for the bright bit and 5 for the flashing
// bit, then 30+ and 40+ colour codes. DOS and ANSI order red and blue the other way round, so DOS
// 1 maps to ANSI 4. Trace for 0x9C: flashing bit set, background 1 (blue) gives 44, and foreground
// 0xC is bright plus 4 (red), which gives 1 and 31.
TEST(ColourDirective, SgrCodes) {
  EXPECT_EQ(AnsiSgr(0x07), "\x1b[0;37;40m");
  EXPECT_EQ(AnsiSgr(0x0F), "\x1b[0;1;37;40m");
  EXPECT_EQ(AnsiSgr(0x0E), "\x1b[0;1;33;40m");  // bright yellow
  EXPECT_EQ(AnsiSgr(0x01), "\x1b[0;34;40m");    // DOS blue is ANSI 4
  EXPECT_EQ(AnsiSgr(0x04), "\x1b[0;31;40m");    // DOS red is ANSI 1
  EXPECT_EQ(AnsiSgr(0x9C), "\x1b[0;1;5;31;44m");
}

// WalkDirectives hands each run of plain text to the first callback and each backquoted
// directive's attribute to the second, in order. A directive of unknown words such as "b" still
// yields the default 7.
TEST(ColourDirective, WalkSplitsTextAndDirectives) {
  std::string out;
  const auto text = [&](std::string_view t) { out += "[" + std::string(t) + "]"; };
  const auto colour = [&](std::uint8_t a) { out += "<" + std::to_string(a) + ">"; };
  WalkDirectives("\n\r`bright red`WARNING: `bright white`NO SETUP", text, colour);
  EXPECT_EQ(out, "[\n\r]<12>[WARNING: ]<15>[NO SETUP]");
  out.clear();
  WalkDirectives("a `b` c ` d", text, colour);  // unpaired backquote stays text
  EXPECT_EQ(out, "[a ]<7>[ c ` d]");
}

// The decoder keeps state between Decode calls, so a command cut at the end of one read is
// finished by the next. IAC DO and IAC WILL take three bytes, IAC NOP takes two, a subnegotiation
// runs up to IAC SE, and IAC IAC yields one 0xFF data byte. TelnetEncode goes the other way and
// doubles each 0xFF.
TEST(Telnet, StripsCommandsAcrossReads) {
  TelnetDecoder decoder;
  // DO ECHO, a subnegotiation (NAWS 80x24) and NOP around data; IAC IAC is 0xFF.
  using namespace std::string_literals;
  EXPECT_EQ(decoder.Decode("a\xff\xfd\x01"
                           "b\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"
                           "c\xff\xf1"
                           "d\xff\xff"
                           "e"s),
            std::string("abcd\xff"
                        "e"));
  EXPECT_EQ(decoder.Decode("x\xff"), "x");  // command split over two reads
  EXPECT_EQ(decoder.Decode("\xfb\x03y"), "y");
  EXPECT_EQ(TelnetEncode("a\xff"
                         "b"),
            std::string("a\xff\xff"
                        "b"));

  // Junk that opens a subnegotiation never closed: keys typed later still come through.
  TelnetDecoder junk;
  // An IAC SB that is never closed must not swallow the line for ever; the 2000 bytes after it may
  // vanish, but "ok" in the next read has to come through.
  junk.Decode("\xff\xfa" + std::string(2000, 'j'));
  const std::string later = junk.Decode("ok");
  EXPECT_EQ(later, "ok");
}

// Drains the decoder: NextKey returns a negative value once no whole key is buffered.
std::vector<int> Keys(KeyDecoder& decoder) {
  std::vector<int> keys;
  for (int k = decoder.NextKey(); k >= 0; k = decoder.NextKey()) keys.push_back(k);
  return keys;
}

// Extended keys come out as two values, 0 and then a scan code, in the DOS BIOS manner. F1 (ESC O
// P) is 0x3B, F5 (ESC [15~) is 0x3F and F10 (ESC [21~) is 0x44. Modifier parameters such as "1;5"
// are dropped. A sequence that is not a key, or whose number is too long, is discarded whole. A
// broken sequence keeps the byte that broke it: "ESC [1 CR" yields just 13.
TEST(KeyDecoder, CursorAndFunctionKeys) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    std::vector<int> keys;
  } cases[] = {
      {"\x1b[A", {0, kScanUp}},
      {"\x1b[B", {0, kScanDown}},
      {"\x1b[C", {0, kScanRight}},
      {"\x1b[D", {0, kScanLeft}},
      {"\x1bOA", {0, kScanUp}},
      {"\x1b[1;5D", {0, kScanLeft}},
      {"\x1b[H", {0, kScanHome}},
      {"\x1b[4~", {0, kScanEnd}},
      {"\x1b[5~", {0, kScanPageUp}},
      {"\x1b[6~", {0, kScanPageDown}},
      {"\x1b[2~", {0, kScanInsert}},
      {"\x1b[3~", {0, kScanDelete}},
      {"\x1bOP", {0, 0x3B}},
      {"\x1b[15~", {0, 0x3F}},
      {"\x1b[21~", {0, 0x44}},
      {"\x1b[24~", {0, kScanF12}},
      {"a\x1b[Ab", {'a', 0, kScanUp, 'b'}},
      {"\x1b[?25hx", {'x'}},  // not a key: dropped
      {"\x1b[99999999999999999999A"
       "z",
       {'z'}},                                // over-long: dropped
      {"\r\n\r\0\r\r"s, {13, 13, 13, 13}},    // Enter as CR LF, CR NUL or CR
      {"\0q\0\0\x1b[A"s, {'q', 0, kScanUp}},  // a stray NUL announces no extended key
      {"\n", {10}},                           // a lone LF stays a key
      {"\x7f", {8}},                          // DEL is backspace
      {"\x1b\x1b[B", {27, 0, kScanDown}},
      {"\x1b[1\r\x1b[2\x1b[A\x1bO\r", {13, 0, kScanUp, 13}},  // broken sequences keep the key that broke them
      {"\xfe\xff", {0xFE, 0xFF}},                             // CP437 bytes stay unsigned
  };
  for (const Case& c : cases) {
    // A fresh decoder for each case, so a half-read sequence from one case cannot leak into the
    // next.
    KeyDecoder decoder;
    decoder.Feed(c.bytes);
    EXPECT_EQ(Keys(decoder), c.keys) << c.bytes;
  }
}

// A lone Esc cannot be told apart from the start of a sequence, so it stays pending and yields no
// key until the caller's timeout hands it on as 27.
TEST(KeyDecoder, LoneEscapeAfterTimeout) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_TRUE(decoder.escape_pending());
  EXPECT_FALSE(decoder.has_key());
  decoder.EscapeTimeout();
  EXPECT_EQ(Keys(decoder), std::vector<int>{27});
  decoder.Feed("\x1b[");  // a sequence split over reads waits for its end
  decoder.Feed("A");
  EXPECT_EQ(Keys(decoder), (std::vector<int>{0, kScanUp}));
}

// VOSTRAND.CFG as the setup program writes it: CR LF, no final line end.
const char kSetupWritten[] =
    "SystemName  The Night Owl BBS\r\n"
    "SysopName  Ada Sysop\r\n"
    "DoorDir C:\\VOSTR\\\r\n"
    "SwappingDisable  \r\n"
    "SundayPagingHours   08:00 22:00\r\n"
    "MondayPagingHours   22:00 06:00\r\n"
    "TuesdayPagingHours    \r\n"
    "WednesdayPagingHours   09:30 17:00\r\n"
    "ThursdayPagingHours   00:00 24:00\r\n"
    "FridayPagingHours   10:00 10:00\r\n"
    "SaturdayPagingHours   08:00 22:00\r\n"
    "PageDuration 15 \r\n"
    "MaximumDoorTime 45\r\n"
    "LockedBPS  57600\r\n"
    "NoFossil\r\n"
    "InactivityTimeout 120\r\n"
    "ChatUserColour  bright cyan on blue\r\n"
    "ChatSysopColour  green on black";

// Whatever a UTF-8 caller sends, the door gets CP437 bytes it can take:
// never a control byte hidden in a glyph, never a sequence that eats the
// next key.
TEST(Utf8Decoder, HostileAndForeignBytes) {
  // Anything the decoder cannot map becomes one "?". Each stray or invalid byte gives its own "?",
  // while an overlong form, a surrogate, or a value above U+10FFFF gives one "?" for the whole
  // sequence. Glyphs whose CP437 positions are control bytes also become "?". A sequence cut short
  // by another byte gives "?" and the cutting byte goes on, so "\xE2\x94 ESC [A" still delivers
  // the cursor key.
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::string cp437;
  };
  const std::vector<Case> cases = {
      {"letters and box glyphs", {"\xC3\xBC\xE2\x96\x88x"}, "\x81\xDBx"},
      {"a character split over reads", {"\xC3", "\xA9", "\xE2\x94", "\x80"}, "\x82\xC4"},
      {"not in CP437", {"\xE2\x82\xAC\xF0\x9F\x98\x80"}, "??"},
      {"glyphs of control bytes", {"\xE2\x86\x90\xE2\x98\xBA\xE2\x8C\x82"}, "???"},
      {"stray continuation and invalid leads", {"\x80\xBF\xC0\xC1\xF5\xFF"}, "??????"},
      {"overlong, surrogate, beyond U+10FFFF", {"\xE0\x80\xAF\xED\xA0\x80\xF4\x90\x80\x80"}, "???"},
      {"cut short by a key or Esc",
       {"\xC3"
        "A",
        "\xE2\x94\x1b[A"},
       "?A?\x1b[A"},
  };
  for (const Case& c : cases) {
    Utf8Decoder decoder;
    std::string out;
    for (const std::string& read : c.reads) out += decoder.Decode(read);
    EXPECT_EQ(out, c.cp437) << c.name;
  }
}

// In CP437 mode only a whole, well-formed UTF-8 sequence of a character that
// CP437 has becomes that character; every other byte stays as typed.
TEST(Cp437InputDecoder, Utf8OfCp437CharactersOnly) {
  // The CP437 decoder passes bytes through unless they form a complete, well-formed UTF-8
  // character that CP437 has. A lead byte followed by a non-continuation (C9 then CD), or a
  // character outside CP437, stays as the raw bytes the caller typed.
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::string cp437;
  };
  const std::vector<Case> cases = {
      {"letters and a box glyph", {"caf\xC3\xA9 \xE2\x94\x80"}, "caf\x82 \xC4"},
      {"a character split over reads", {"\xC3", "\xA9", "\xE2\x94", "\x80"}, "\x82\xC4"},
      {"CP437 typed as CP437", {"\x82\xC4\xC4\xDB\xB0\xFE"}, "\x82\xC4\xC4\xDB\xB0\xFE"},
      {"a lead byte without its sequence",
       {"\xC9\xCD\xBB",
        "\xC3"
        "A"},
       "\xC9\xCD\xBB\xC3"
       "A"},
      {"not in CP437, or a control glyph", {"\xE2\x82\xAC\xE2\x86\x90"}, "\xE2\x82\xAC\xE2\x86\x90"},
      {"overlong and surrogate", {"\xE0\x81\xA9\xED\xA0\x80"}, "\xE0\x81\xA9\xED\xA0\x80"},
  };
  for (const Case& c : cases) {
    Cp437InputDecoder decoder;
    std::string out;
    for (const std::string& read : c.reads) out += decoder.Decode(read);
    EXPECT_EQ(out, c.cp437) << c.name;
    // After every case Flush is empty: whenever the input ends in a complete character or a
    // resolved byte, nothing is left held back.
    EXPECT_EQ(decoder.Flush(), "") << c.name;
  }
  Cp437InputDecoder decoder;
  // A trailing byte that could start a UTF-8 sequence is held, because the next read may complete
  // it. Flush hands it back as typed when no more bytes come.
  EXPECT_EQ(decoder.Decode("x\xC3"), "x");  // a CP437 "├" as the last key waits for the next byte ...
  EXPECT_EQ(decoder.Flush(), "\xC3");       // ... or for the read to time out
}

// The reader looks for a cursor report "ESC [row;colR" among the caller's keys and keeps every
// other byte, in order, for TakeTyped. A report needs both numbers ("1;R" and ";2R" do not count),
// and it may arrive split over reads. Until a report is found, column stays 0, and an unfinished
// tail such as "ESC [12" is handed on as typed.
TEST(CursorReport, FoundAmongTheCallersKeys) {
  struct Case {
    std::vector<std::string> reads;
    bool done;
    int column;
    std::string typed;
  };
  const std::vector<Case> cases = {
      {{"\x1b[24;2R"}, true, 2, ""},
      {{"ab\x1b[1;3Rcd"}, true, 3, "abcd"},
      {{"\x1b[1", ";", "12R", "x"}, true, 12, "x"},
      {{"\x1b[A\x1b\x1b[5;2R"}, true, 2, "\x1b[A\x1b"},  // a cursor key, an Esc, then the answer
      {{"\x1b[1;R\x1b[;2R"}, false, 0, "\x1b[1;R\x1b[;2R"},
      {{"q\x1b[12"}, false, 0, "q\x1b[12"},  // cut off by the time-out: handed on as typed
  };
  for (const Case& c : cases) {
    CursorReportReader reader;
    for (const std::string& read : c.reads) reader.Feed(read);
    EXPECT_EQ(reader.done(), c.done) << c.typed;
    EXPECT_EQ(reader.column(), c.column) << c.typed;
    EXPECT_EQ(reader.TakeTyped(), c.typed);
  }
}

// The setup program's own output must parse without a warning. A keyword with an empty value, such
// as SwappingDisable, still sets its flag. "bright cyan on blue" becomes 0x1B (background 1,
// foreground bright 3). paging[] starts at Sunday and holds minutes since midnight, so 09:30 is
// 570.
TEST(KitConfig, ReadsEveryKeywordTheSetupWrites) {
  const ConfigResult result = ParseKitConfig(kSetupWritten);
  EXPECT_TRUE(result.warnings.empty());
  const KitConfig& c = result.config;
  EXPECT_EQ(c.system_name, "The Night Owl BBS");
  EXPECT_EQ(c.sysop_name, "Ada Sysop");
  EXPECT_EQ(c.door_dir, "C:\\VOSTR\\");
  EXPECT_TRUE(c.swapping_disabled);
  EXPECT_EQ(c.page_duration, 15);
  EXPECT_EQ(c.maximum_door_time, 45);
  EXPECT_EQ(c.locked_bps, "57600");
  EXPECT_TRUE(c.no_fossil);
  EXPECT_EQ(c.inactivity_timeout, 120);
  EXPECT_EQ(c.chat_user_colour, 0x1B);
  EXPECT_EQ(c.chat_sysop_colour, 0x02);
  EXPECT_EQ(c.paging[0].start, 8 * 60);
  EXPECT_EQ(c.paging[0].end, 22 * 60);
  EXPECT_EQ(c.paging[3].start, 9 * 60 + 30);

  // Each range includes its start and excludes its end: Sunday 08:00-22:00 is open at 08:00 but
  // shut at 22:00. Monday's 22:00-06:00 wraps past midnight, so 23:00 and 05:00 are open and noon
  // is shut. 00:00-24:00 covers 23:59, while an empty (Tuesday) or zero-length (Friday
  // 10:00-10:00) range is always shut.
  struct Case {
    int day, minute;
    bool open;
  } cases[] = {{0, 8 * 60, true},       {0, 22 * 60, false}, {0, 7 * 60 + 59, false}, {1, 23 * 60, true},
               {1, 5 * 60, true},       {1, 12 * 60, false}, {2, 12 * 60, false},     {4, 0, true},
               {4, 23 * 60 + 59, true}, {5, 10 * 60, false}};
  for (const Case& k : cases) {
    EXPECT_EQ(WithinPagingHours(c.paging[k.day], k.minute), k.open) << k.day << " " << k.minute;
  }
}

TEST(KitConfig, DefaultsUnknownKeywordsAndBadValues) {
  const KitConfig defaults;
  // Each bad value keeps its default; for this input, six warnings result. The negative timeout
  // leaves the default of 300 seconds, and an unknown colour word such as "pink" leaves the chat
  // colour unchanged.
  const ConfigResult result = ParseKitConfig(
      "\nSysopName  Bo\nLogFileName X\n; comment\nPageDuration many\nInactivityTimeout -5\n"
      "MondayPagingHours   8 o'clock\nChatUserColour  pink on black\nCallerName nickname\nFilesBbs wide\n");
  EXPECT_EQ(result.config.sysop_name, "Bo");
  EXPECT_EQ(result.config.page_duration, defaults.page_duration);
  EXPECT_EQ(result.config.inactivity_timeout, 300);
  EXPECT_EQ(result.config.paging[1].start, defaults.paging[1].start);
  EXPECT_EQ(result.config.chat_user_colour, defaults.chat_user_colour);
  EXPECT_EQ(result.config.caller_name, NameChoice::kAlias);
  EXPECT_FALSE(result.config.files_bbs_multi_line);
  EXPECT_EQ(result.warnings.size(), 6u);
  // Keywords and their values are matched regardless of case.
  const KitConfig own = ParseKitConfig("callername  REALNAME\r\nFilesBbs MultiLine").config;
  EXPECT_EQ(own.caller_name, NameChoice::kRealName);
  EXPECT_TRUE(own.files_bbs_multi_line);
  EXPECT_EQ(result.config.charset, Charset::kDetect);
  EXPECT_EQ(ParseKitConfig("Charset utf-8").config.charset, Charset::kUtf8);
  EXPECT_EQ(ParseKitConfig("Charset CP437").config.charset, Charset::kCp437);
  const ConfigResult latin = ParseKitConfig("Charset latin1");
  EXPECT_EQ(latin.config.charset, Charset::kDetect);
  EXPECT_EQ(latin.warnings.size(), 1u);

  // The after-delivery command: words at blanks, quotes keep blanks; an
  // unclosed quote or an empty command is refused, not guessed at.
  EXPECT_FALSE(defaults.bbs_takes_credit_back);
  EXPECT_TRUE(ParseKitConfig("BbsTakesCreditBack yes").config.bbs_takes_credit_back);
  EXPECT_EQ(ParseKitConfig("BbsTakesCreditBack maybe").warnings.size(), 1u);
  // Arguments split at runs of blanks. Quotes keep the blanks inside them and can join the middle
  // of a word, so a"b c"d becomes one argument "ab cd".
  EXPECT_EQ(ParseKitConfig("AfterDelivery  /opt/x.sh  --area \"New  Files\" a\"b c\"d").config.after_delivery,
            (std::vector<std::string>{"/opt/x.sh", "--area", "New  Files", "ab cd"}));
  // An unclosed quote or an empty command leaves after_delivery empty with exactly one warning,
  // rather than a half-parsed command.
  for (const char* bad : {"AfterDelivery /opt/x.sh \"New", "AfterDelivery"}) {
    const ConfigResult refused = ParseKitConfig(bad);
    EXPECT_TRUE(refused.config.after_delivery.empty()) << bad;
    EXPECT_EQ(refused.warnings.size(), 1u) << bad;
  }

  testing::TempDir dir;
  // A missing file is not an error: found is false, no warnings are raised, and the defaults
  // apply, with 300 seconds of inactivity and no door-time limit (0).
  const ConfigResult missing = ReadKitConfig(dir / "VOSTRAND.CFG");
  EXPECT_FALSE(missing.found);
  EXPECT_TRUE(missing.warnings.empty());
  EXPECT_EQ(missing.config.inactivity_timeout, 300);
  EXPECT_EQ(missing.config.maximum_door_time, 0);
  // The file is written in lower case but found under the upper-case name, so the lookup ignores
  // case.
  dir.Write("vostrand.cfg", "MaximumDoorTime 20");
  EXPECT_EQ(ReadKitConfig(dir / "VOSTRAND.CFG").config.maximum_door_time, 20);  // any case
}

// tm_year counts from 1900, and the header prints it in two digits: 126 gives 26, 100 gives 00.
// The weekday comes from tm_wday (6 is Sat) and the month from tm_mon (11 is Dec).
TEST(KitLog, HeaderAndStampFormats) {
  std::tm when{};
  when.tm_year = 126;
  when.tm_mon = 11;
  when.tm_mday = 5;
  when.tm_wday = 6;
  when.tm_hour = 9;
  when.tm_min = 4;
  when.tm_sec = 3;
  EXPECT_EQ(LogHeader(when, "Vostrand(TM) V1.01"), "\r\n----------  Sat 05 Dec 26, Vostrand(TM) V1.01\r\n");
  when.tm_year = 96;
  EXPECT_EQ(LogHeader(when, "V"), "\r\n----------  Sat 05 Dec 96, V\r\n");
  when.tm_year = 100;
  EXPECT_EQ(LogHeader(when, "V"), "\r\n----------  Sat 05 Dec 00, V\r\n");
  when.tm_year = 126;
  // Log lines pad the hour with a space to two columns, but pad minutes and seconds with zeros.
  EXPECT_EQ(LogLine(when, "Ann entering door"), ">  9:04:03  Ann entering door\r\n");
  when.tm_hour = 0;
  EXPECT_EQ(LogLine(when, "x"), ">  0:04:03  x\r\n");
  when.tm_hour = 23;
  EXPECT_EQ(LogLine(when, "x"), "> 23:04:03  x\r\n");
}

TEST(KitLog, FileIsUtf8WithLfUnlessTheDosFormIsAsked) {
  std::tm when{};
  when.tm_year = 126;
  when.tm_hour = 9;
  // VOSTRAND_LOG_FORM=dos keeps CP437 bytes and CR LF. Otherwise the file gets LF line ends, and
  // 0xFE is written as its UTF-8 form E2 96 A0.
  for (const bool dos : {false, true}) {
    if (dos) {
      setenv("VOSTRAND_LOG_FORM", "dos", 1);
    } else {
      unsetenv("VOSTRAND_LOG_FORM");
    }
    testing::TempDir dir;
    {
      KitLogFile log;
      ASSERT_TRUE(log.Open(dir / "NODE1.LOG", "V", when));
      log.Write("\xFE [A.ZIP] exists locally", when);
    }
    const std::string expected =
        dos ? "\r\n----------  Sun 00 Jan 26, V\r\n>  9:00:00  \xFE [A.ZIP] exists locally\r\n"
            : "\n----------  Sun 00 Jan 26, V\n>  9:00:00  \xE2\x96\xA0 [A.ZIP] exists locally\n";
    EXPECT_EQ(dir.Read("NODE1.LOG"), expected) << dos;
  }
}

// Start(1000, 5) allows five minutes from 1000 ms. The time warning fires once, at three minutes
// elapsed. MinutesLeft rounds a partly used minute up, so 1 ms short of the end still shows 1.
// TimeUp turns true at exactly five minutes, and afterwards MinutesLeft shows 0, not a negative
// count.
TEST(SessionTimer, TimeIsWarnedOfOnceThenEndsTheCall) {
  constexpr long long kMinute = 60000;
  SessionTimer timer;
  timer.Start(1000, 5);
  EXPECT_EQ(timer.MinutesLeft(1000), 5);
  EXPECT_FALSE(timer.TakeTimeWarning(1000 + 3 * kMinute - 1));
  EXPECT_TRUE(timer.TakeTimeWarning(1000 + 3 * kMinute));
  EXPECT_FALSE(timer.TakeTimeWarning(1000 + 4 * kMinute));
  EXPECT_EQ(timer.MinutesLeft(1000 + 5 * kMinute - 1), 1);  // a minute begun counts
  EXPECT_FALSE(timer.TimeUp(1000 + 5 * kMinute - 1));
  EXPECT_TRUE(timer.TimeUp(1000 + 5 * kMinute));
  EXPECT_EQ(timer.MinutesLeft(1000 + 6 * kMinute), 0);
}

TEST(SessionTimer, InactivityIsWarnedOfOncePerQuietSpell) {
  struct Case {
    int timeout_s;
    int warning_s;  // half the timeout, at most 30 seconds
  } cases[] = {{300, 30}, {40, 20}, {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout_s);
    SessionTimer timer;
    timer.Start(0, 60);
    const long long warn_at = (c.timeout_s - c.warning_s) * 1000LL;
    int warning_s = -1;
    if (warn_at > 0) {
      EXPECT_FALSE(timer.TakeIdleWarning(warn_at - 1, c.timeout_s, &warning_s));
    }
    EXPECT_TRUE(timer.TakeIdleWarning(warn_at, c.timeout_s, &warning_s));
    EXPECT_EQ(warning_s, c.warning_s);
    EXPECT_FALSE(timer.TakeIdleWarning(warn_at, c.timeout_s, &warning_s));
    EXPECT_FALSE(timer.IdleUp(c.timeout_s * 1000LL - 1, c.timeout_s));
    EXPECT_TRUE(timer.IdleUp(c.timeout_s * 1000LL, c.timeout_s));
    // A key starts a new spell; the next wait may warn again.
    timer.Activity(c.timeout_s * 1000LL);
    EXPECT_FALSE(timer.IdleUp(c.timeout_s * 1000LL, c.timeout_s));
    EXPECT_FALSE(timer.TakeIdleWarning(warn_at + c.timeout_s * 1000LL, c.timeout_s, &warning_s));
    timer.KeyWaitBegins(c.timeout_s * 1000LL);
    EXPECT_TRUE(timer.TakeIdleWarning(warn_at + c.timeout_s * 1000LL, c.timeout_s, &warning_s));
  }
  SessionTimer no_limit;
  no_limit.Start(0, 60);
  int warning_s = 0;
  // A timeout of 0 means no limit: the caller never idles out and is never warned.
  EXPECT_FALSE(no_limit.IdleUp(3600 * 1000LL, 0));
  EXPECT_FALSE(no_limit.TakeIdleWarning(3600 * 1000LL, 0, &warning_s));
}

// A control byte in the name becomes a blank, so "Joe\x1b Caller" shows with two spaces. Each
// personality orders the same values in its own way, and "Maximus" yields the same line as
// "Default".
TEST(LocalScreen, StatusLineInThePersonalitysStyle) {
  KitCaller caller;
  caller.name = "Joe\x1b Caller";  // a control character never reaches the title
  caller.security = 100;
  caller.node = 2;
  struct Case {
    const char* personality;
    const char* line;
  } cases[] = {
      {"RemoteAccess", "Joe  Caller  Sec: 100  Time: 42  Vostrand"},
      {"PCBoard", "(2) Joe  Caller - Sec 100 - 42 min - Vostrand"},
      {"Wildcat", "Vostrand | Joe  Caller | Level 100 | 42 min"},
      {"Default", "Vostrand  Joe  Caller  42 min left"},
      {"Maximus", "Vostrand  Joe  Caller  42 min left"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusLine(KnownPersonality(c.personality), "Vostrand", caller, 42), c.line) << c.personality;
  }
  LocalScreen screen;
  screen.SetBanner("Vostrand");
  // The status goes out as an OSC 2 window-title sequence ending in BEL. An unchanged line returns
  // an empty string, so callers can send the result every time.
  EXPECT_EQ(screen.StatusUpdate(caller, 42), "\x1b]2;Vostrand  Joe  Caller  42 min left\x07");
  EXPECT_EQ(screen.StatusUpdate(caller, 42), "");  // unchanged: nothing sent
  EXPECT_NE(screen.StatusUpdate(caller, 41), "");
}

}  // namespace
}  // namespace vs::doorkit
