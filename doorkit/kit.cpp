#include "doorkit/kit.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>

#include "cp437/cp437.h"
#include "doorkit/charset.h"
#include "doorkit/colour.h"
#include "doorkit/connection.h"
#include "doorkit/drop_file.h"
#include "doorkit/hangup_signal.h"
#include "doorkit/input_decoder.h"
#include "doorkit/kit_config.h"
#include "doorkit/kit_log.h"
#include "doorkit/line_setup.h"
#include "doorkit/local_screen.h"
#include "doorkit/read_file.h"
#include "doorkit/session_timer.h"
#include "platform/ascii_text.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/environment.h"

namespace vs::doorkit {
namespace {

constexpr int kPollMs = 100;        // how often a wait looks at signals and time
constexpr int kEscapeWaitMs = 100;  // a lone ESC is the Esc key after this
constexpr int kLocalMinutes = 60;   // local mode has no drop file
constexpr std::uint16_t kLocalSecurity = 255;
constexpr long kDefaultLineSpeed = 38400;

enum class Reason { kDoor, kCarrier, kTime, kInactivity, kInit };

struct Kit {
  KitSettings settings;
  KitConfig config;
  KitCaller caller;
  DropData drop;
  Connection line;
  KeyDecoder keys;
  KitLogFile log;
  std::function<void()> hook;
  LocalScreen screen;
  SessionTimer timer;
  int paging = kPageWithinHours;
  int current_attribute = -1;  // unknown
  bool on_drop_socket = false;
  bool initialised = false;
  bool leaving = false;
  bool finished = false;
  int exit_code = 0;
};

bool g_local_mode = false;

// Never destroyed while the process runs: the exit path uses it to the end.
Kit* g_kit = new Kit;

Kit& K() { return *g_kit; }

long long Ms() { return K().settings.monotonic_ms ? K().settings.monotonic_ms() : platform::MonotonicMs(); }

std::tm WallNow() { return platform::LocalTime(K().settings.now ? K().settings.now() : platform::Now()); }

std::string VFormat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

bool Log(const std::string& text) { return K().log.Write(text, WallNow()); }

void Out(std::string_view bytes) { K().line.Write(bytes); }

// Lines for the sysop's screen: before KitInit straight to the terminal.
void LocalOut(std::string_view bytes) {
  if (!g_local_mode) return;
  if (K().initialised) {
    Out(bytes);
  } else {
    WriteLocalTerminal(bytes);
  }
}

// Local status display: the terminal's title line.
void ShowStatus() {
  Kit& k = K();
  if (!g_local_mode || !k.initialised) return;
  const std::string update = k.screen.StatusUpdate(k.caller, k.timer.MinutesLeft(Ms()));
  if (!update.empty()) Out(update);
}

void Print(std::string_view text);

// Synchronet names its node directory in SBBSNODE for its doors, and itself
// in DOOR32.SYS.
bool UnderSynchronet(const DropData& drop) {
  return SoftwareIs(drop.bbs_software, "Synchronet") || BbsTakesHangUpRequest();
}

// Magicka runs a socket door inside the caller's node process, which ends
// without its clean-up when the socket goes: the node stays marked in use
// (nodeinuse.N) and the caller cannot log in again.
bool EndingCallSkipsBbsCleanUp(const Kit& k) { return k.on_drop_socket && SoftwareIs(k.drop.bbs_software, "Magicka"); }

// Whether dropping the line ends the call and leaves the BBS tidy.
bool CanEndCall(const Kit& k) {
  if (g_local_mode) return true;
  if (EndingCallSkipsBbsCleanUp(k)) return false;
  return DropNamesOpenSocket(k.drop) || BbsTakesHangUpRequest();
}

BbsCredit CreditReturn(const DropData& drop, const KitConfig& config) {
  if (!drop.has_credit) return BbsCredit::kNotPassed;
  return UnderSynchronet(drop) && !config.bbs_takes_credit_back ? BbsCredit::kNotReadBack : BbsCredit::kTakenBack;
}

[[noreturn]] void Finish(int code, bool drop_line) {
  Kit& k = K();
  if (!k.finished) {
    k.finished = true;
    k.line.Flush();
    if (drop_line) {
      k.line.Hangup();
      // Also the socket of a BBS that relays it through our pty: the only
      // way such a door can end the call.
      if (DropNamesOpenSocket(k.drop)) shutdown(k.drop.comm_handle, SHUT_RDWR);
    }
    k.line.RestoreTerminal();
    k.log.Close();
  }
  if (!k.settings.exit_process) std::exit(code);
  k.settings.exit_process(code);
  std::_Exit(code);
}

// The one exit path. The hook runs once; a second exit (from inside the hook)
// only ends the process.
[[noreturn]] void Leave(int code, Reason reason, bool drop_line) {
  Kit& k = K();
  if (!k.leaving) {
    k.leaving = true;
    k.exit_code = code;
    std::function<void()> hook = std::move(k.hook);
    k.hook = nullptr;
    if (hook) hook();
    // After the hook, which may clear the screen: the caller reads why the
    // door ended once back at the BBS.
    if (reason == Reason::kTime) Print("\n\r\n\rYour time for this call is used up.\n\r");
    if (reason == Reason::kInactivity) Print("\n\r\n\rNo key was pressed for too long; the call ends.\n\r");
    if (drop_line && !CanEndCall(k)) {
      const std::string bbs = k.caller.bbs_name.empty() ? "the BBS" : k.caller.bbs_name;
      Out("\n\r\n\rBack to " + bbs + ": this door cannot end the call, log off there.\n\r");
    }
    if (k.drop.has_credit && k.caller.credit != k.drop.credit) {
      const std::string error = WriteBackCredit(k.drop, k.caller.credit);
      if (!error.empty()) Log(error);
    }
    if (drop_line && EndingCallSkipsBbsCleanUp(k)) {
      Log("Line left open: " + k.drop.bbs_software + " ends the call itself when the caller logs off there");
    }
    if (drop_line && CanEndCall(k) && !g_local_mode) {
      const std::string asked = AskBbsToHangUp();
      if (!asked.empty()) Log(asked);
    }
    switch (reason) {
      case Reason::kDoor: Log("Exiting door with errorlevel " + std::to_string(code)); break;
      case Reason::kCarrier: Log("Carrier lost, exiting door"); break;
      case Reason::kTime: Log("User time expired, exiting door"); break;
      case Reason::kInactivity: Log("Inactivity timeout, exiting door"); break;
      case Reason::kInit: break;
    }
  }
  Finish(code, drop_line && CanEndCall(k));
}

// Carrier, signals and (while the door waits or idles) time. During the exit
// path nothing ends the door again, except a line gone while the hook waits
// for a key, which would otherwise wait for ever.
void Service(bool check_time, bool waiting_for_key) {
  Kit& k = K();
  if (!k.initialised || k.finished) return;
  if (k.leaving) return;
  if (k.line.lost() || HangupSignalled()) Leave(kKitExitCarrierLost, Reason::kCarrier, false);
  if (!check_time) return;
  const long long now = Ms();
  if (k.timer.TimeUp(now)) Leave(kKitExitTimeLimit, Reason::kTime, false);
  if (k.timer.TakeTimeWarning(now)) {
    Print("\a\n\r`bright red`Warning: `bright white`only " + std::to_string(k.timer.MinutesLeft(now)) +
          " minute(s) left for this call.`grey`\n\r");
  }
  ShowStatus();
  if (!waiting_for_key) return;
  const int timeout = k.config.inactivity_timeout;
  if (k.timer.IdleUp(now, timeout)) Leave(kKitExitInactivity, Reason::kInactivity, false);
  int warn_before = 0;
  if (k.timer.TakeIdleWarning(now, timeout, &warn_before)) {
    Print("\a\n\r`bright red`Are you still there? `bright white`Press a key within " + std::to_string(warn_before) +
          " seconds or the call ends.`grey`\n\r");
  }
}

void Feed(Connection::Read result, const std::string& bytes) {
  Kit& k = K();
  if (result == Connection::Read::kData) k.keys.Feed(bytes);
  if (result == Connection::Read::kTimeout) k.keys.EscapeTimeout();
}

// Takes what is waiting on the line without blocking (a bounded amount, so
// that a flooding line cannot hold the door).
void Poll() {
  Kit& k = K();
  std::string bytes;
  for (int reads = 0; reads < 16; ++reads) {
    const Connection::Read result = k.line.ReadInput(0, &bytes);
    if (result != Connection::Read::kData) return;
    k.keys.Feed(bytes);
  }
}

void SetColour(std::uint8_t attribute) {
  Kit& k = K();
  if (!k.caller.graphics || attribute == k.current_attribute) return;
  k.current_attribute = attribute;
  Out(AnsiSgr(attribute));
}

void Print(std::string_view text) {
  WalkDirectives(
      text, [](std::string_view plain) { Out(plain); }, [](std::uint8_t a) { SetColour(a); });
}

void Connect(const KitSettings& settings) {
  Kit& k = K();
  LineEnds ends;
  std::string error;
  if (!ChooseLineEnds(settings, k.drop, g_local_mode, isatty(STDIN_FILENO) != 0, &ends, &error)) {
    EarlyMessage(error);
    Leave(kKitExitInitFailure, Reason::kInit, false);
  }
  k.on_drop_socket = ends.on_drop_socket;
  k.caller.utf8 = g_local_mode && platform::LocaleIsUtf8();
  k.line.Open(ends.input_fd, ends.output_fd, k.caller.utf8);
}

// Keys typed during the terminal's question are kept.
void ChooseCharset(const KitSettings& settings) {
  Kit& k = K();
  if (g_local_mode) return;
  std::string typed;
  const Charset chosen = settings.charset.value_or(k.config.charset);
  k.caller.utf8 = ChooseCallerCharset(chosen, k.caller.graphics, k.line, &typed) == Charset::kUtf8;
  k.line.SetUtf8(k.caller.utf8);
  k.keys.Feed(k.line.DecodeText(typed));
}

}  // namespace

void KitSetLocalMode(bool local) { g_local_mode = local; }
bool KitLocalMode() { return g_local_mode; }

void KitLocalClear() { LocalOut("\x1b[2J\x1b[H"); }

void KitLocalPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = VFormat(format, args);
  va_end(args);
  LocalOut(text);
}

std::string KitLocalReadLine(std::size_t max_length) {
  std::string line;
  if (!g_local_mode || K().initialised) return line;
  char c = 0;
  while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
    if (c != '\r' && line.size() < max_length * 4) line += c;  // room for UTF-8
  }
  if (platform::LocaleIsUtf8()) line = cp437::Utf8ToCp437(line);
  return line.substr(0, std::min(line.size(), max_length));
}

void KitInit(const KitSettings& settings) {
  // Lines logged before the start wait for the log to open.
  KitLogFile early_log = std::move(g_kit->log);
  delete g_kit;  // a kit started again in the same process (tests)
  g_kit = new Kit;
  Kit& k = K();
  k.log = std::move(early_log);
  k.settings = settings;
  ClearHangupSignal();
  InstallHangupHandlers();

  ConfigResult config = ReadKitConfig(settings.config_file);
  k.config = config.config;
  for (const std::string& warning : config.warnings) Log(warning);
  KitCaller& c = k.caller;
  int minutes_limit = 0;
  c.sysop_name = k.config.sysop_name.empty() ? "Sysop" : k.config.sysop_name;
  c.bbs_name = k.config.system_name;
  if (g_local_mode) {
    c.name = (settings.local_name.empty() ? c.sysop_name : settings.local_name).substr(0, 35);
    c.security = kLocalSecurity;
    c.terminal = Terminal::kAnsi;
    // No drop file names the node: the option does, for the node's log.
    c.node = settings.node;
    minutes_limit = kLocalMinutes;
  } else {
    DropSearch search;
    search.location = settings.drop_dir;
    search.kind = settings.drop_kind;
    search.name_choice = settings.has_name_choice ? settings.name_choice : k.config.caller_name;
    search.node = settings.node;
    DropResult drop = ReadDropFile(search);
    if (!drop.ok) {
      EarlyMessage(drop.error);
      Leave(kKitExitInitFailure, Reason::kInit, false);
    }
    k.drop = drop.data;
    c.name = k.drop.name;
    if (!k.drop.bbs_name.empty()) c.bbs_name = k.drop.bbs_name;
    c.node = k.drop.node > 0 ? k.drop.node : settings.node;
    c.security = k.drop.security;
    c.flags = k.drop.flags;
    c.credit = k.drop.credit;
    c.terminal = k.drop.terminal;
    c.drop_kind = k.drop.kind;
    c.bbs_credit = CreditReturn(k.drop, k.config);
    // A caller on a line is never at speed 0, which the door reads as local.
    c.baud = k.drop.baud;
    if (c.baud == 0) c.baud = std::atol(k.config.locked_bps.c_str());
    if (c.baud <= 0) c.baud = kDefaultLineSpeed;
    minutes_limit = k.drop.minutes_left;
  }
  c.graphics = c.terminal != Terminal::kAscii;
  if (k.config.maximum_door_time > 0 && k.config.maximum_door_time < minutes_limit) {
    minutes_limit = k.config.maximum_door_time;
  }
  k.paging = settings.paging_permission;
  Connect(settings);
  ChooseCharset(settings);
  k.timer.Start(Ms(), minutes_limit);
  k.initialised = true;
}

KitCaller& KitUser() { return K().caller; }

int KitMinutesLeft() { return K().timer.MinutesLeft(Ms()); }

void KitSetPaging(int permission) { K().paging = permission; }
int KitPaging() { return K().paging; }

void KitSetBeforeExit(std::function<void()> hook) { K().hook = std::move(hook); }

bool KitOpenLog(const std::string& file_name) {
  Kit& k = K();
  const std::tm now = WallNow();
  if (!k.log.Open(file_name, k.settings.program_name, now)) return false;
  Log(k.caller.name + " entering door");
  if (!k.drop.file_path.empty()) {
    std::error_code ignored;
    const std::filesystem::path where = std::filesystem::absolute(k.drop.file_path, ignored).lexically_normal();
    Log("Drop file " + where.string() + ", caller on " +
        (k.on_drop_socket ? "socket " + std::to_string(k.drop.comm_handle) : std::string("standard input/output")));
  }
  return true;
}

bool KitLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = VFormat(format, args);
  va_end(args);
  return Log(text);
}

void KitSetBanner(const std::string& banner) {
  K().screen.SetBanner(banner);
  ShowStatus();
}

void KitSetPersonality(std::string_view personality) {
  K().screen.SetPersonality(personality);
  ShowStatus();
}

void KitPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = VFormat(format, args);
  va_end(args);
  Print(text);
  Service(false, false);
}

void KitClearScreen() {
  Out(K().caller.graphics ? "\x1b[2J\x1b[H" : "\x0c");
  Service(false, false);
}

void KitPutChar(char c) {
  Out(std::string_view(&c, 1));
  Service(false, false);
}

void KitSetColour(std::uint8_t attribute) {
  SetColour(attribute);
  Service(false, false);
}

void KitRepeat(char c, int count) {
  if (count > 0) Out(std::string(static_cast<std::size_t>(count), c));
  Service(false, false);
}

int KitGetKey() {
  Kit& k = K();
  k.timer.KeyWaitBegins(Ms());
  std::string bytes;
  for (;;) {
    if (k.keys.has_key()) {
      k.timer.Activity(Ms());
      return k.keys.NextKey();
    }
    Service(true, true);
    if (k.leaving && k.line.lost()) Finish(k.exit_code, false);
    const Connection::Read result = k.line.ReadInput(k.keys.escape_pending() ? kEscapeWaitMs : kPollMs, &bytes);
    if (result == Connection::Read::kData) k.timer.Activity(Ms());
    Feed(result, bytes);
  }
}

char KitGetAnswer(std::string_view set) {
  for (;;) {
    const int key = KitGetKey();
    if (key == 0) {
      KitGetKey();  // the second code of an extended key
      continue;
    }
    for (const char c : set) {
      if (key > 0 && key <= 0xFF && platform::LowerAsciiChar(c) == platform::LowerAsciiChar(static_cast<char>(key)))
        return c;
    }
  }
}

void KitClearKeys() {
  Poll();
  K().keys.Clear();
  Service(false, false);
}

void KitIdle() {
  Poll();
  Service(true, false);
}

bool KitKeyWaiting() {
  KitIdle();
  return K().keys.has_key();
}

bool KitSendFile(const std::string& base_name) {
  Kit& k = K();
  const char* const* order = nullptr;
  static constexpr const char* kRip[] = {".RIP", ".ANS", ".ASC", nullptr};
  static constexpr const char* kAvatar[] = {".AVT", ".ANS", ".ASC", nullptr};
  static constexpr const char* kAnsi[] = {".ANS", ".ASC", nullptr};
  static constexpr const char* kAscii[] = {".ASC", nullptr};
  switch (k.caller.graphics ? k.caller.terminal : Terminal::kAscii) {
    case Terminal::kRip: order = kRip; break;
    case Terminal::kAvatar: order = kAvatar; break;
    case Terminal::kAnsi: order = kAnsi; break;
    case Terminal::kAscii: order = kAscii; break;
  }
  for (; *order != nullptr; ++order) {
    std::string bytes;
    if (ReadWholeFile(base_name + *order, &bytes, 16 << 20) != platform::kDosOk) continue;
    // A DOS end-of-file byte ends the picture; what follows (SAUCE) is not shown.
    Out(std::string_view(bytes).substr(0, bytes.find('\x1a')));
    k.current_attribute = -1;
    Service(false, false);
    return true;
  }
  return false;
}

void KitPage() {
  Kit& k = K();
  const std::tm now = WallNow();
  if (k.paging == kPageNever || !WithinPagingHours(k.config.paging[now.tm_wday % 7], now.tm_hour * 60 + now.tm_min)) {
    KitPrint("\n\r`bright white`The sysop is not available at this time.`grey`\n\r");
    return;
  }
  Log("Paging the sysop");
  KitPrint("\n\r`bright white`Paging the sysop, press any key to stop `grey`");
  std::string bytes;
  for (int beep = 0; beep < k.config.page_duration; ++beep) {
    Out("\a.");
    const long long until = Ms() + 1000;
    while (!k.keys.has_key() && Ms() < until) {
      Service(true, false);
      Feed(k.line.ReadInput(kPollMs, &bytes), bytes);
    }
    if (k.keys.has_key()) break;
  }
  k.keys.Clear();
  Log("The sysop did not answer");
  KitPrint("\n\r`bright white`The sysop does not answer. Please try again later.`grey`\n\r");
}

void KitExit(int errorlevel, bool drop_line) { Leave(errorlevel, Reason::kDoor, drop_line); }

}  // namespace vs::doorkit
