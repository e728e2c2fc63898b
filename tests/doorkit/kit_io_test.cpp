// The kit driven over a socket pair (a telnet line) and over pipes (a stdio
// door): what the caller receives and how the caller's bytes become keys.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include "cp437/cp437.h"
#include "doorkit/kit.h"
#include "platform/clock.h"
#include "tests/platform/temp_dir.h"

namespace vs::doorkit {
namespace {

// What the caller's screen is, seen from the door's end of the line.
enum class Screen {
  kUtf8,
  kCp437,
  kSilent,          // never answers the cursor question
  kTranslatingBbs,  // a UTF-8 screen behind a BBS that turns CP437 into UTF-8
};

// The cursor position the screen reports after showing the bytes: a UTF-8
// screen counts characters, a CP437 one bytes; colour sequences take none.
std::string CursorReport(Screen screen, std::string_view shown) {
  std::string line(shown.substr(shown.rfind('\r') + 1));
  for (std::size_t csi; (csi = line.find("\x1b[")) != std::string::npos;) {
    line.erase(
        csi, line.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", csi + 2) + 1 - csi);
  }
  if (screen == Screen::kTranslatingBbs) line = cp437::Cp437ToUtf8(line);
  int columns = 0;
  for (const char c : line) {
    if (screen == Screen::kCp437 || (static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
  }
  return "\x1b[12;" + std::to_string(1 + columns) + "R";
}

std::string Door32(int emulation) {
  return "0\n0\n38400\nTest BBS\n1\nKim Key\nkim\n30\n60\n" + std::to_string(emulation) + "\n4\n";
}

class Line {
 public:
  // A socket pair (telnet) or two pipes; the kit gets one end.
  explicit Line(bool socket) {
    if (socket) {
      int sv[2];
      EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
      kit_in_ = kit_out_ = sv[0];
      peer_in_ = peer_out_ = sv[1];
    } else {
      int to_kit[2], from_kit[2];
      EXPECT_EQ(pipe(to_kit), 0);
      EXPECT_EQ(pipe(from_kit), 0);
      kit_in_ = to_kit[0];
      peer_out_ = to_kit[1];
      peer_in_ = from_kit[0];
      kit_out_ = from_kit[1];
    }
  }
  ~Line() {
    for (int fd : {kit_in_, kit_out_, peer_in_, peer_out_}) close(fd);
  }
  Kit kit;
  void Start(const testing::TempDir& dir, int emulation, std::optional<Charset> charset = Charset::kCp437) {
    dir.Write("DOOR32.SYS", Door32(emulation));
    KitSettings settings;
    settings.charset = charset;
    settings.config_file = dir / "VOSTRAND.CFG";
    settings.program_name = "Test";
    settings.drop_dir = dir.path();
    settings.input_fd = kit_in_;
    settings.output_fd = kit_out_;
    KitInit(kit, settings);
  }
  // Plays the caller's screen while the kit starts: waits for the cursor
  // question and answers it, with "k" typed just before the answer. What the
  // screen was sent goes to *shown.
  void AnswerProbe(Screen screen, std::string* shown) {
    char buf[256];
    const long long until = platform::MonotonicMs() + 5000;
    struct pollfd p {
      peer_in_, POLLIN, 0
    };
    while (shown->find("\x1b[6n") == std::string::npos && platform::MonotonicMs() < until) {
      if (poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = read(peer_in_, buf, sizeof buf);
      if (n <= 0) return;
      shown->append(buf, static_cast<std::size_t>(n));
    }
    const std::size_t question = shown->find("\x1b[6n");
    if (screen == Screen::kSilent || question == std::string::npos) return;
    Send("k" + CursorReport(screen, std::string_view(*shown).substr(0, question)));
  }
  void Send(std::string_view bytes) { ASSERT_EQ(write(peer_out_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  bool Pending() const {
    struct pollfd p {
      peer_in_, POLLIN, 0
    };
    return poll(&p, 1, 0) > 0;
  }
  // What the kit sent; the kit flushes when it waits or idles.
  std::string Received() {
    KitIdle(kit);
    std::string got;
    char buf[4096];
    struct pollfd p {
      peer_in_, POLLIN, 0
    };
    while (poll(&p, 1, 50) > 0) {
      const ssize_t n = read(peer_in_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int kit_in_ = -1, kit_out_ = -1, peer_in_ = -1, peer_out_ = -1;
};

TEST(KitIo, ColourDirectivesToSgrOrNothing) {
  testing::TempDir dir;
  for (const bool socket : {true, false}) {
    {
      Line line(socket);
      line.Start(dir, 1);  // ANSI
      EXPECT_TRUE(KitUser(line.kit).graphics);
      KitPrint(line.kit, "\n\r`bright red`WARNING: `bright white`NO SETUP found, %s", "please notify sysop");
      KitPrint(line.kit, "`BRIGHT YELLOW`%d`bright yellow`x`blue on red`y`gray` z", 7);
      EXPECT_EQ(line.Received(),
                "\n\r\x1b[0;1;31;40mWARNING: \x1b[0;1;37;40mNO SETUP found, please notify sysop"
                "\x1b[0;1;33;40m7x\x1b[0;34;41my\x1b[0;37;40m z");
      KitSetColour(line.kit, 0x04);
      KitRepeat(line.kit, '\xC4', 3);
      KitSetColour(line.kit, 0x04);  // unchanged: nothing sent
      KitPutChar(line.kit, '!');
      KitClearScreen(line.kit);
      EXPECT_EQ(line.Received(), "\x1b[0;31;40m\xC4\xC4\xC4!\x1b[2J\x1b[H");
    }
    {
      Line line(socket);
      line.Start(dir, 0);  // plain caller
      EXPECT_FALSE(KitUser(line.kit).graphics);
      KitPrint(line.kit, "\n\r`bright red`WARNING: `bright white`NO SETUP`grey`.");
      KitSetColour(line.kit, 0x0E);
      KitClearScreen(line.kit);
      EXPECT_EQ(line.Received(), "\n\rWARNING: NO SETUP.\x0c");
    }
  }
}

TEST(KitIo, TelnetDoublesIacOnlyOnSockets) {
  testing::TempDir dir;
  {
    Line line(true);
    line.Start(dir, 0);
    KitPrint(line.kit,
             "a\xff"
             "b");
    KitPutChar(line.kit, '\xff');
    EXPECT_EQ(line.Received(),
              "a\xff\xff"
              "b\xff\xff");
  }
  {
    Line line(false);
    line.Start(dir, 0);
    KitPrint(line.kit,
             "a\xff"
             "b");
    EXPECT_EQ(line.Received(),
              "a\xff"
              "b");
  }
}

TEST(KitIo, KeysFromTheLine) {
  testing::TempDir dir;
  Line line(true);
  line.Start(dir, 1);
  // Telnet negotiation around the keys, a cursor key, Enter as CR LF.
  using namespace std::string_literals;
  line.Send(
      "\xff\xfb\x18"
      "a\x1b[A\xff\xfa\x18\x00"
      "xterm\xff\xf0\r\nB\xff\xff"s);
  EXPECT_EQ(KitGetKey(line.kit), 'a');
  EXPECT_EQ(KitGetKey(line.kit), 0);
  EXPECT_EQ(KitGetKey(line.kit), 0x48);
  EXPECT_EQ(KitGetKey(line.kit), '\r');
  EXPECT_EQ(KitGetKey(line.kit), 'B');
  EXPECT_EQ(KitGetKey(line.kit), 0xFF);

  // Case-insensitive answer, returned as written in the set; extended keys
  // and keys outside the set are passed over.
  line.Send("\x1b[Bzq");
  EXPECT_EQ(KitGetAnswer(line.kit, "ABQ"), 'Q');
  line.Send("m");
  EXPECT_EQ(KitGetAnswer(line.kit, "mduakfclpgqv?t\r\n1"), 'm');
  line.Send("\r\n");
  EXPECT_EQ(KitGetAnswer(line.kit, "x\r\n"), '\r');
  line.Send("m");
  EXPECT_EQ(KitGetAnswer(line.kit, "M"), 'M');

  // A lone Esc becomes the Esc key after a moment.
  line.Send("\x1b");
  EXPECT_EQ(KitGetKey(line.kit), 27);

  // Keys typed ahead are dropped by KitClearKeys.
  line.Send("xyz");
  usleep(20000);
  KitClearKeys(line.kit);
  line.Send("k");
  EXPECT_EQ(KitGetKey(line.kit), 'k');
}

TEST(KitIo, OutputIsBufferedUntilTheKitWaits) {
  testing::TempDir dir;
  Line line(false);
  line.Start(dir, 0);
  KitPrint(line.kit, "prompt> ");
  EXPECT_FALSE(line.Pending());
  line.Send("y");
  EXPECT_EQ(KitGetKey(line.kit), 'y');  // the wait sent the prompt first
  EXPECT_TRUE(line.Pending());
  EXPECT_EQ(line.Received(), "prompt> ");
}

TEST(KitIo, DisplayFileSuitsTheCaller) {
  testing::TempDir dir;
  dir.Write("vostrand.ans", std::string("\x1b[1;33m\xdb\xdb ANSI\r\n\x1aSAUCE00", 23));
  dir.Write("VOSTRAND.ASC", "plain \xfe\r\n");
  dir.Write("HELP.ASC", "help");
  dir.Write("RIPONLY.RIP", "!|1K");
  const std::string base = dir / "Vostrand";
  {
    Line line(false);
    line.Start(dir, 1);
    EXPECT_TRUE(KitSendFile(line.kit, base));
    EXPECT_EQ(line.Received(), "\x1b[1;33m\xdb\xdb ANSI\r\n");  // up to the end-of-file byte
    KitSetColour(line.kit, 0x07);                               // the picture left the colour unknown: sent again
    EXPECT_EQ(line.Received(), "\x1b[0;37;40m");
    EXPECT_TRUE(KitSendFile(line.kit, dir / "HELP"));  // no .ANS: .ASC
    EXPECT_EQ(line.Received(), "help");
    EXPECT_FALSE(KitSendFile(line.kit, dir / "RIPONLY"));  // an ANSI caller gets no RIP
    EXPECT_FALSE(KitSendFile(line.kit, dir / "MISSING"));
  }
  {
    Line line(false);
    line.Start(dir, 0);
    EXPECT_TRUE(KitSendFile(line.kit, base));
    EXPECT_EQ(line.Received(), "plain \xfe\r\n");
  }
  {
    Line line(false);
    line.Start(dir, 3);
    EXPECT_TRUE(KitSendFile(line.kit, dir / "RIPONLY"));
    EXPECT_EQ(line.Received(), "!|1K");
  }
}

TEST(KitIo, Door32SocketHandle) {
  testing::TempDir dir;
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  dir.Write("DOOR32.SYS",
            "2\r\n" + std::to_string(sv[0]) + "\r\n57600\r\nX\r\n1\r\nLee\r\nlee\r\n10\r\n5\r\n1\r\n2\r\n");
  KitSettings settings;
  settings.config_file = dir / "VOSTRAND.CFG";
  settings.drop_dir = dir.path();
  settings.charset = Charset::kCp437;
  Kit kit;
  KitInit(kit, settings);
  EXPECT_EQ(KitUser(kit).baud, 57600);
  KitPrint(kit, "hi\xff");
  ASSERT_EQ(write(sv[1], "k", 1), 1);
  EXPECT_EQ(KitGetKey(kit), 'k');
  char buf[16];
  EXPECT_EQ(read(sv[1], buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "hi\xff\xff");  // telnet on the BBS's socket
  close(sv[0]);
  close(sv[1]);
}

TEST(KitIo, CallerValuesAndLimits) {
  testing::TempDir dir;
  // The real name by VOSTRAND.CFG's setting (the alias, "kim", by default).
  dir.Write("VOSTRAND.CFG", "SystemName  Owl BBS\r\nSysopName  Ada\r\nMaximumDoorTime 20\r\nCallerName RealName");
  Line line(false);
  line.Start(dir, 1);
  const KitCaller& c = KitUser(line.kit);
  EXPECT_EQ(c.name, "Kim Key");
  EXPECT_EQ(c.bbs_name, "Owl BBS");  // DOOR32.SYS holds none
  EXPECT_EQ(c.sysop_name, "Ada");
  EXPECT_EQ(c.node, 4);
  EXPECT_EQ(c.security, 30);
  EXPECT_EQ(c.baud, 38400);
  EXPECT_EQ(c.drop_kind, kDropDoor32);
  EXPECT_EQ(KitMinutesLeft(line.kit), 20);  // 60 in the drop file, MaximumDoorTime 20
  EXPECT_EQ(KitPaging(line.kit), kPageWithinHours);
  KitSetPaging(line.kit, kPageNever);
  KitPage(line.kit);
  EXPECT_EQ(line.Received(), "\n\r\x1b[0;1;37;40mThe sysop is not available at this time.\x1b[0;37;40m\n\r");
}

TEST(KitIo, PageWithinPagingHours) {
  testing::TempDir dir;
  std::string config = "PageDuration 3";
  for (const char* day : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}) {
    config += std::string("\r\n") + day + "PagingHours   00:00 24:00";
  }
  dir.Write("VOSTRAND.CFG", config);
  Line line(false);
  line.Start(dir, 0);
  line.Send("x");  // the caller stops the paging after the first beep
  KitPage(line.kit);
  EXPECT_EQ(
      line.Received(),
      "\n\rPaging the sysop, press any key to stop \a.\n\rThe sysop does not answer. Please try again later.\n\r");
}

// The probe measures what the door's bytes do on the caller's screen, so a
// BBS that translates the door's CP437 gets CP437; keys typed while the kit
// asks are kept. The probe's letter is concealed black on black and taken
// off in the normal colours. "é" typed as UTF-8 is "é" in either mode (a
// BBS that translates only the door's output passes the caller's UTF-8 on).
TEST(KitCharset, ProbeOnATelnetLine) {
  struct Case {
    Screen screen;
    bool utf8;
    std::string rule;     // two rule-line bytes 0xC4 as they reach the caller
    std::string e_acute;  // "é" as it reaches the door
  };
  const Case cases[] = {
      {Screen::kUtf8, true, "\xE2\x94\x80\xE2\x94\x80", "\xC3\xA9"},
      {Screen::kCp437, false, "\xC4\xC4", "\x82"},
      {Screen::kSilent, false, "\xC4\xC4", "\x82"},
      {Screen::kTranslatingBbs, false, "\xC4\xC4", "\x82"},  // the BBS turns the caller's UTF-8 into CP437
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "screen " << static_cast<int>(c.screen));
    Line line(true);
    std::string shown;
    std::thread screen([&] { line.AnswerProbe(c.screen, &shown); });
    line.Start(dir, 1, std::nullopt);
    screen.join();
    EXPECT_EQ(shown, "\r\x1b[0;8;30;40m\xC3\xA9\x1b[6n");
    EXPECT_EQ(KitUser(line.kit).utf8, c.utf8);
    if (c.screen != Screen::kSilent) {
      EXPECT_EQ(KitGetKey(line.kit), 'k');
    }
    EXPECT_EQ(line.Received(), "\x1b[0m\r\x1b[K");
    KitRepeat(line.kit, '\xC4', 2);
    KitPrint(line.kit, "\xFF");
    EXPECT_EQ(line.Received(), c.rule + (c.utf8 ? "\xC2\xA0" : "\xFF\xFF"));
    for (const std::string& typed : {c.e_acute, std::string("caf\xC3\xA9")}) line.Send(typed);
    for (const int key : {0x82, int{'c'}, int{'a'}, int{'f'}, 0x82}) EXPECT_EQ(KitGetKey(line.kit), key);
  }
}

// The door's option wins over VOSTRAND.CFG; neither asks the caller, and a
// caller without ANSI is never asked.
TEST(KitCharset, SetCharsetIsNotProbed) {
  struct Case {
    const char* config;
    std::optional<Charset> option;
    int emulation;
    bool utf8;
  };
  const Case cases[] = {
      {"Charset UTF-8", std::nullopt, 1, true},
      {"Charset UTF-8", Charset::kCp437, 1, false},
      {"Charset CP437", Charset::kUtf8, 0, true},
      {"", std::nullopt, 0, false},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    dir.Write("VOSTRAND.CFG", c.config);
    Line line(false);
    line.Start(dir, c.emulation, c.option);
    EXPECT_EQ(KitUser(line.kit).utf8, c.utf8) << c.config;
    KitPrint(line.kit, "\xFE");
    EXPECT_EQ(line.Received(), c.utf8 ? "\xE2\x96\xA0" : "\xFE") << c.config;
  }
}

}  // namespace
}  // namespace vs::doorkit
