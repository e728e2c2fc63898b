/*
 * Runs one door session from the single KitState that each Kit owns. KitInit reads the
 * configuration, then either sets up local mode or reads the drop file; it then opens the line,
 * settles the caller's character set and starts the session timer, and only then marks the kit
 * initialised. Output calls write through the Connection and then call Service, which ends the
 * door on a lost line or a hang-up signal. Key waits and idling also let Service enforce the time
 * limit and its warning, and key waits also the inactivity limit. Every end goes through Leave,
 * which runs the before-exit hook once, writes back a changed credit and logs why, and then
 * through Finish, which flushes, closes and ends the process.
 */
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

// Why the door is ending: it picks the caller's message and the log line in Leave, and kInit logs
// nothing.
enum class Reason { kDoor, kCarrier, kTime, kInactivity, kInit };

}  // namespace

// KitInit replaces this whole state. initialised stays false until the line is open and the timer
// started. leaving and finished let the exit work in Leave and Finish run once each.
struct KitState {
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
  // -1 matches no attribute, so the next SetColour always sends its SGR.
  int current_attribute = -1;  // unknown
  bool on_drop_socket = false;
  bool initialised = false;
  bool leaving = false;
  bool finished = false;
  int exit_code = 0;
  bool local_mode = false;
};

namespace {

// Both the monotonic clock and the wall clock can be supplied through KitSettings; otherwise the
// platform's clocks are used.
long long Ms(const KitState& k) {
  return k.settings.monotonic_ms ? k.settings.monotonic_ms() : platform::MonotonicMs();
}

std::tm WallNow(const KitState& k) { return platform::LocalTime(k.settings.now ? k.settings.now() : platform::Now()); }

std::string VFormat(const char* format, va_list args) {
  va_list copy;
  // The measuring vsnprintf consumes a va_list, so it gets a copy and args stays usable for the
  // second call.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A format error (negative) and an empty result both give an empty string.
  if (n <= 0) return {};
  // One extra byte holds vsnprintf's terminating NUL and is trimmed off afterwards.
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

bool Log(KitState& k, const std::string& text) { return k.log.Write(text, WallNow(k)); }

void Out(KitState& k, std::string_view bytes) { k.line.Write(bytes); }

// Lines for the sysop's screen: before KitInit straight to the terminal.
void LocalOut(KitState& k, std::string_view bytes) {
  if (!k.local_mode) return;
  if (k.initialised) {
    Out(k, bytes);
  } else {
    // Before KitInit the line is not open yet, so the text goes straight to the terminal.
    WriteLocalTerminal(bytes);
  }
}

// Local status display: the terminal's title line.
void ShowStatus(KitState& k) {
  if (!k.local_mode || !k.initialised) return;
  const std::string update = k.screen.StatusUpdate(k.caller, k.timer.MinutesLeft(Ms(k)));
  if (!update.empty()) Out(k, update);
}

void Print(KitState& k, std::string_view text);

// Synchronet names its node directory in SBBSNODE for its doors, and itself
// in DOOR32.SYS.
bool UnderSynchronet(const DropData& drop) {
  return SoftwareIs(drop.bbs_software, "Synchronet") || BbsTakesHangUpRequest();
}

// Magicka runs a socket door inside the caller's node process, which ends
// without its clean-up when the socket goes: the node stays marked in use
// (nodeinuse.N) and the caller cannot log in again.
bool EndingCallSkipsBbsCleanUp(const KitState& k) {
  return k.on_drop_socket && SoftwareIs(k.drop.bbs_software, "Magicka");
}

// Whether dropping the line ends the call and leaves the BBS tidy.
bool CanEndCall(const KitState& k) {
  // Local mode always can end the call. A socket door for which EndingCallSkipsBbsCleanUp holds
  // never can, so its line is left open. Otherwise it can only when the drop file names an open
  // socket or the BBS takes a hang-up request.
  if (k.local_mode) return true;
  if (EndingCallSkipsBbsCleanUp(k)) return false;
  return DropNamesOpenSocket(k.drop) || BbsTakesHangUpRequest();
}

BbsCredit CreditReturn(const DropData& drop, const KitConfig& config) {
  if (!drop.has_credit) return BbsCredit::kNotPassed;
  // With no credit in the drop file nothing goes back. Under UnderSynchronet the credit counts as
  // not read back, unless the configuration says the BBS takes it back.
  return UnderSynchronet(drop) && !config.bbs_takes_credit_back ? BbsCredit::kNotReadBack : BbsCredit::kTakenBack;
}

[[noreturn]] void Finish(KitState& k, int code, bool drop_line) {
  // finished guards the clean-up, so a Finish reached again, from the hook or from exit_process,
  // only ends the process.
  if (!k.finished) {
    k.finished = true;
    // Flushing comes before the hang-up so that the last output reaches the caller.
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
  // exit_process lets the embedding code end the process its own way; if it returns, _Exit still
  // ends it without running atexit handlers, so the function never returns.
  if (!k.settings.exit_process) std::exit(code);
  k.settings.exit_process(code);
  std::_Exit(code);
}

// The one exit path. The hook runs once; a second exit (from inside the hook)
// only ends the process.
[[noreturn]] void Leave(KitState& k, int code, Reason reason, bool drop_line) {
  if (!k.leaving) {
    k.leaving = true;
    k.exit_code = code;
    // The hook is moved out and cleared before it runs, and leaving is already set. A KitExit
    // inside the hook therefore skips this block and goes straight to Finish.
    std::function<void()> hook = std::move(k.hook);
    k.hook = nullptr;
    if (hook) hook();
    // After the hook, which may clear the screen: the caller reads why the
    // door ended once back at the BBS.
    if (reason == Reason::kTime) Print(k, "\n\r\n\rYour time for this call is used up.\n\r");
    if (reason == Reason::kInactivity) Print(k, "\n\r\n\rNo key was pressed for too long; the call ends.\n\r");
    if (drop_line && !CanEndCall(k)) {
      const std::string bbs = k.caller.bbs_name.empty() ? "the BBS" : k.caller.bbs_name;
      Out(k, "\n\r\n\rBack to " + bbs + ": this door cannot end the call, log off there.\n\r");
    }
    // Credit goes back only when the door changed it; a failed write is logged and not shown to
    // the caller.
    if (k.drop.has_credit && k.caller.credit != k.drop.credit) {
      const std::string error = WriteBackCredit(k.drop, k.caller.credit);
      if (!error.empty()) Log(k, error);
    }
    if (drop_line && EndingCallSkipsBbsCleanUp(k)) {
      Log(k, "Line left open: " + k.drop.bbs_software + " ends the call itself when the caller logs off there");
    }
    // Local mode has no BBS to ask.
    if (drop_line && CanEndCall(k) && !k.local_mode) {
      const std::string asked = AskBbsToHangUp();
      if (!asked.empty()) Log(k, asked);
    }
    switch (reason) {
      case Reason::kDoor: Log(k, "Exiting door with errorlevel " + std::to_string(code)); break;
      case Reason::kCarrier: Log(k, "Carrier lost, exiting door"); break;
      case Reason::kTime: Log(k, "User time expired, exiting door"); break;
      case Reason::kInactivity: Log(k, "Inactivity timeout, exiting door"); break;
      case Reason::kInit: break;
    }
  }
  // The line is dropped only when that was asked for and dropping it ends the call tidily;
  // otherwise it is left open for the BBS.
  Finish(k, code, drop_line && CanEndCall(k));
}

// Carrier, signals and (while the door waits or idles) time. During the exit
// path nothing ends the door again, except a line gone while the hook waits
// for a key, which would otherwise wait for ever.
void Service(KitState& k, bool check_time, bool waiting_for_key) {
  // Nothing is checked before initialisation, once finished, or while leaving, so Leave is never
  // entered again from here.
  if (!k.initialised || k.finished) return;
  if (k.leaving) return;
  // A lost line, or SIGHUP or SIGTERM, ends the door with kKitExitCarrierLost without asking to
  // drop the line.
  if (k.line.lost() || HangupSignalled()) Leave(k, kKitExitCarrierLost, Reason::kCarrier, false);
  if (!check_time) return;
  const long long now = Ms(k);
  if (k.timer.TimeUp(now)) Leave(k, kKitExitTimeLimit, Reason::kTime, false);
  if (k.timer.TakeTimeWarning(now)) {
    Print(k, "\a\n\r`bright red`Warning: `bright white`only " + std::to_string(k.timer.MinutesLeft(now)) +
                 " minute(s) left for this call.`grey`\n\r");
  }
  ShowStatus(k);
  // The inactivity limit and its warning apply only while a key is awaited; time spent working
  // between keys never counts as idle.
  if (!waiting_for_key) return;
  const int timeout = k.config.inactivity_timeout;
  if (k.timer.IdleUp(now, timeout)) Leave(k, kKitExitInactivity, Reason::kInactivity, false);
  int warn_before = 0;
  if (k.timer.TakeIdleWarning(now, timeout, &warn_before)) {
    Print(k, "\a\n\r`bright red`Are you still there? `bright white`Press a key within " + std::to_string(warn_before) +
                 " seconds or the call ends.`grey`\n\r");
  }
}

void Feed(KitState& k, Connection::Read result, const std::string& bytes) {
  if (result == Connection::Read::kData) k.keys.Feed(bytes);
  // A read timeout turns a pending lone ESC into the Esc key; otherwise EscapeTimeout ignores it.
  if (result == Connection::Read::kTimeout) k.keys.EscapeTimeout();
}

// Takes what is waiting on the line without blocking (a bounded amount, so
// that a flooding line cannot hold the door).
void Poll(KitState& k) {
  std::string bytes;
  // At most 16 non-blocking reads are made. Any result other than data, such as nothing waiting or
  // a lost line, ends the poll.
  for (int reads = 0; reads < 16; ++reads) {
    const Connection::Read result = k.line.ReadInput(0, &bytes);
    if (result != Connection::Read::kData) return;
    k.keys.Feed(bytes);
  }
}

void SetColour(KitState& k, std::uint8_t attribute) {
  // Plain ASCII callers get no colour codes, and an attribute already in force is not sent again.
  if (!k.caller.graphics || attribute == k.current_attribute) return;
  k.current_attribute = attribute;
  Out(k, AnsiSgr(attribute));
}

void Print(KitState& k, std::string_view text) {
  WalkDirectives(
      text, [&k](std::string_view plain) { Out(k, plain); }, [&k](std::uint8_t a) { SetColour(k, a); });
}

void Connect(KitState& k, const KitSettings& settings) {
  LineEnds ends;
  std::string error;
  // A failure here is shown through EarlyMessage, and the door ends with kKitExitInitFailure
  // before initialisation completes.
  if (!ChooseLineEnds(settings, k.drop, k.local_mode, isatty(STDIN_FILENO) != 0, &ends, &error)) {
    EarlyMessage(error);
    Leave(k, kKitExitInitFailure, Reason::kInit, false);
  }
  k.on_drop_socket = ends.on_drop_socket;
  // Until ChooseCharset runs, only a local session on a UTF-8 locale counts as UTF-8.
  k.caller.utf8 = k.local_mode && platform::LocaleIsUtf8();
  k.line.Open(ends.input_fd, ends.output_fd, k.caller.utf8);
}

// Keys typed during the terminal's question are kept.
void ChooseCharset(KitState& k, const KitSettings& settings) {
  if (k.local_mode) return;
  std::string typed;
  // A charset given in the settings wins over the configured one.
  const Charset chosen = settings.charset.value_or(k.config.charset);
  k.caller.utf8 = ChooseCallerCharset(chosen, k.caller.graphics, k.line, &typed) == Charset::kUtf8;
  k.line.SetUtf8(k.caller.utf8);
  // Bytes typed during the charset question are decoded and queued as keys, so nothing typed early
  // is lost.
  k.keys.Feed(k.line.DecodeText(typed));
}

}  // namespace

Kit::Kit() : state_(std::make_unique<KitState>()) {}
Kit::~Kit() = default;
Kit::Kit(Kit&&) noexcept = default;
Kit& Kit::operator=(Kit&&) noexcept = default;

void KitSetLocalMode(Kit& kit, bool local) { kit.state().local_mode = local; }
bool KitLocalMode(const Kit& kit) { return kit.state().local_mode; }

void KitLocalClear(Kit& kit) { LocalOut(kit.state(), "\x1b[2J\x1b[H"); }

void KitLocalPrint(Kit& kit, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = VFormat(format, args);
  va_end(args);
  LocalOut(kit.state(), text);
}

std::string KitLocalReadLine(Kit& kit, std::size_t max_length) {
  std::string line;
  // It reads only in local mode and before KitInit, while standard input is still read directly
  // here.
  if (!kit.state().local_mode || kit.state().initialised) return line;
  char c = 0;
  while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
    // Four bytes per character are kept because one UTF-8 character may take four: max_length 35
    // keeps up to 140 bytes, which are converted to CP437 and then cut to 35.
    if (c != '\r' && line.size() < max_length * 4) line += c;  // room for UTF-8
  }
  if (platform::LocaleIsUtf8()) line = cp437::Utf8ToCp437(line);
  return line.substr(0, std::min(line.size(), max_length));
}

void KitInit(Kit& kit, const KitSettings& settings) {
  // Lines logged before the start wait for the log to open; local mode is
  // chosen before the start too.
  KitLogFile early_log = std::move(kit.state_->log);
  const bool local_mode = kit.state_->local_mode;
  // The fresh state resets every field; the early log and the local-mode flag saved above are
  // carried over.
  kit.state_ = std::make_unique<KitState>();  // a kit started again (tests)
  KitState& k = kit.state();
  k.log = std::move(early_log);
  k.local_mode = local_mode;
  k.settings = settings;
  // A signal left over from an earlier kit must not end this one at once.
  ClearHangupSignal();
  InstallHangupHandlers();

  ConfigResult config = ReadKitConfig(settings.config_file);
  k.config = config.config;
  // Configuration warnings are logged; they do not stop the start.
  for (const std::string& warning : config.warnings) Log(k, warning);
  KitCaller& c = k.caller;
  int minutes_limit = 0;
  c.sysop_name = k.config.sysop_name.empty() ? "Sysop" : k.config.sysop_name;
  c.bbs_name = k.config.system_name;
  if (k.local_mode) {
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
    // A name choice given in the settings overrides the configured one.
    search.name_choice = settings.has_name_choice ? settings.name_choice : k.config.caller_name;
    search.node = settings.node;
    DropResult drop = ReadDropFile(search);
    if (!drop.ok) {
      // A missing or malformed drop file ends the door with kKitExitInitFailure, and the message
      // names the file.
      EarlyMessage(drop.error);
      Leave(k, kKitExitInitFailure, Reason::kInit, false);
    }
    k.drop = drop.data;
    c.name = k.drop.name;
    if (!k.drop.bbs_name.empty()) c.bbs_name = k.drop.bbs_name;
    // A drop file without a node (0) falls back to the node option.
    c.node = k.drop.node > 0 ? k.drop.node : settings.node;
    c.security = k.drop.security;
    c.flags = k.drop.flags;
    c.credit = k.drop.credit;
    c.terminal = k.drop.terminal;
    c.drop_kind = k.drop.kind;
    c.bbs_credit = CreditReturn(k.drop, k.config);
    // A caller on a line is never at speed 0, which the door reads as local.
    c.baud = k.drop.baud;
    // The speed falls back from the drop file's value to the configured locked speed and then to
    // 38400: an empty locked_bps gives atol 0, so 38400.
    if (c.baud == 0) c.baud = std::atol(k.config.locked_bps.c_str());
    if (c.baud <= 0) c.baud = kDefaultLineSpeed;
    minutes_limit = k.drop.minutes_left;
  }
  c.graphics = c.terminal != Terminal::kAscii;
  // maximum_door_time caps the limit only when it is set and lower: a drop file giving 90 minutes
  // with a maximum of 30 gives 30, while a maximum of 0 leaves 90.
  if (k.config.maximum_door_time > 0 && k.config.maximum_door_time < minutes_limit) {
    minutes_limit = k.config.maximum_door_time;
  }
  k.paging = settings.paging_permission;
  // The line is opened before the charset question, which needs it. The timer starts after that
  // question, so its time is not charged.
  Connect(k, settings);
  ChooseCharset(k, settings);
  k.timer.Start(Ms(k), minutes_limit);
  k.initialised = true;
}

KitCaller& KitUser(Kit& kit) { return kit.state().caller; }
const KitCaller& KitUser(const Kit& kit) { return kit.state().caller; }

int KitMinutesLeft(Kit& kit) { return kit.state().timer.MinutesLeft(Ms(kit.state())); }

void KitSetPaging(Kit& kit, int permission) { kit.state().paging = permission; }
int KitPaging(const Kit& kit) { return kit.state().paging; }

void KitSetBeforeExit(Kit& kit, std::function<void()> hook) { kit.state().hook = std::move(hook); }

bool KitOpenLog(Kit& kit, const std::string& file_name) {
  KitState& k = kit.state();
  const std::tm now = WallNow(k);
  // When the log cannot be opened, nothing is logged and false is returned.
  if (!k.log.Open(file_name, k.settings.program_name, now)) return false;
  Log(k, k.caller.name + " entering door");
  if (!k.drop.file_path.empty()) {
    std::error_code ignored;
    // The drop file's path is logged absolute and normalised; an error from absolute is ignored
    // and gives an empty path.
    const std::filesystem::path where = std::filesystem::absolute(k.drop.file_path, ignored).lexically_normal();
    Log(k,
        "Drop file " + where.string() + ", caller on " +
            (k.on_drop_socket ? "socket " + std::to_string(k.drop.comm_handle) : std::string("standard input/output")));
  }
  return true;
}

bool KitLog(Kit& kit, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = VFormat(format, args);
  va_end(args);
  return Log(kit.state(), text);
}

void KitSetBanner(Kit& kit, const std::string& banner) {
  kit.state().screen.SetBanner(banner);
  ShowStatus(kit.state());
}

void KitSetPersonality(Kit& kit, std::string_view personality) {
  kit.state().screen.SetPersonality(personality);
  ShowStatus(kit.state());
}

void KitPrint(Kit& kit, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = VFormat(format, args);
  va_end(args);
  Print(kit.state(), text);
  // Every output call ends with Service without the time checks, so a lost line or a hang-up
  // signal ends the door even while it only writes.
  Service(kit.state(), false, false);
}

void KitClearScreen(Kit& kit) {
  KitState& k = kit.state();
  // ANSI callers get erase-display and cursor-home; all others get a form feed.
  Out(k, k.caller.graphics ? "\x1b[2J\x1b[H" : "\x0c");
  Service(k, false, false);
}

void KitPutChar(Kit& kit, char c) {
  Out(kit.state(), std::string_view(&c, 1));
  Service(kit.state(), false, false);
}

void KitSetColour(Kit& kit, std::uint8_t attribute) {
  SetColour(kit.state(), attribute);
  Service(kit.state(), false, false);
}

void KitRepeat(Kit& kit, char c, int count) {
  // A count of 0 or less sends nothing, but Service still runs.
  if (count > 0) Out(kit.state(), std::string(static_cast<std::size_t>(count), c));
  Service(kit.state(), false, false);
}

int KitGetKey(Kit& kit) {
  KitState& k = kit.state();
  // KeyWaitBegins marks the start of this wait for the idle checks. A key already queued is
  // returned at once and counts as activity.
  k.timer.KeyWaitBegins(Ms(k));
  std::string bytes;
  for (;;) {
    if (k.keys.has_key()) {
      k.timer.Activity(Ms(k));
      return k.keys.NextKey();
    }
    Service(k, true, true);
    // Service does nothing while leaving, so a line lost while the exit hook waits for a key is
    // caught here, and the door ends with the code Leave stored.
    if (k.leaving && k.line.lost()) Finish(k, k.exit_code, false);
    // While an ESC is pending the read waits kEscapeWaitMs, and Feed then turns a timeout into the
    // Esc key.
    const Connection::Read result = k.line.ReadInput(k.keys.escape_pending() ? kEscapeWaitMs : kPollMs, &bytes);
    // Any data counts as activity, even bytes that yield no key.
    if (result == Connection::Read::kData) k.timer.Activity(Ms(k));
    Feed(k, result, bytes);
  }
}

char KitGetAnswer(Kit& kit, std::string_view set) {
  for (;;) {
    const int key = KitGetKey(kit);
    // An extended key arrives as 0 and then its scan code; both are consumed and ignored.
    if (key == 0) {
      KitGetKey(kit);  // the second code of an extended key
      continue;
    }
    for (const char c : set) {
      // Matching ignores ASCII case, and the set's own character is returned: with set "YN", the
      // key 'y' gives 'Y'. Keys matching nothing are skipped, so the function returns only on a
      // match.
      if (key > 0 && key <= 0xFF && platform::LowerAsciiChar(c) == platform::LowerAsciiChar(static_cast<char>(key)))
        return c;
    }
  }
}

void KitClearKeys(Kit& kit) {
  // Polling first means bytes already on the line are dropped too, not only keys decoded so far.
  Poll(kit.state());
  kit.state().keys.Clear();
  Service(kit.state(), false, false);
}

void KitIdle(Kit& kit) {
  Poll(kit.state());
  // The time limit and its warning are checked, but not inactivity, which counts only while a key
  // is awaited.
  Service(kit.state(), true, false);
}

std::function<void()> KitIdler(Kit& kit) {
  // The returned function keeps a reference to kit, which must outlive it.
  return [&kit] { KitIdle(kit); };
}

bool KitKeyWaiting(Kit& kit) {
  KitIdle(kit);
  return kit.state().keys.has_key();
}

bool KitSendFile(Kit& kit, const std::string& base_name) {
  KitState& k = kit.state();
  const char* const* order = nullptr;
  static constexpr const char* kRip[] = {".RIP", ".ANS", ".ASC", nullptr};
  static constexpr const char* kAvatar[] = {".AVT", ".ANS", ".ASC", nullptr};
  static constexpr const char* kAnsi[] = {".ANS", ".ASC", nullptr};
  static constexpr const char* kAscii[] = {".ASC", nullptr};
  // Callers without graphics get only .ASC, whatever their terminal. An ANSI caller with base MENU
  // tries MENU.ANS, then MENU.ASC.
  switch (k.caller.graphics ? k.caller.terminal : Terminal::kAscii) {
    case Terminal::kRip: order = kRip; break;
    case Terminal::kAvatar: order = kAvatar; break;
    case Terminal::kAnsi: order = kAnsi; break;
    case Terminal::kAscii: order = kAscii; break;
  }
  for (; *order != nullptr; ++order) {
    std::string bytes;
    // A file that is missing or fails to read within the 16 MiB cap is skipped for the next
    // extension; false comes back only when none could be sent.
    if (ReadWholeFile(base_name + *order, &bytes, 16 << 20) != platform::kDosOk) continue;
    // A DOS end-of-file byte ends the picture; what follows (SAUCE) is not shown.
    Out(k, std::string_view(bytes).substr(0, bytes.find('\x1a')));
    // The file's own codes may have changed the colour, so the known attribute is forgotten.
    k.current_attribute = -1;
    Service(k, false, false);
    return true;
  }
  return false;
}

void KitPage(Kit& kit) {
  KitState& k = kit.state();
  const std::tm now = WallNow(k);
  // tm_wday picks the day's paging hours, and the time is given as minutes since midnight: 14:30
  // gives 870.
  if (k.paging == kPageNever || !WithinPagingHours(k.config.paging[now.tm_wday % 7], now.tm_hour * 60 + now.tm_min)) {
    KitPrint(kit, "\n\r`bright white`The sysop is not available at this time.`grey`\n\r");
    return;
  }
  Log(k, "Paging the sysop");
  KitPrint(kit, "\n\r`bright white`Paging the sysop, press any key to stop `grey`");
  std::string bytes;
  // Paging runs for page_duration one-second rounds. Each beeps once, then reads the line while
  // Service checks the time limit; a key stops the paging.
  for (int beep = 0; beep < k.config.page_duration; ++beep) {
    Out(k, "\a.");
    const long long until = Ms(k) + 1000;
    while (!k.keys.has_key() && Ms(k) < until) {
      Service(k, true, false);
      Feed(k, k.line.ReadInput(kPollMs, &bytes), bytes);
    }
    if (k.keys.has_key()) break;
  }
  // The key that stopped the page is dropped rather than left as input, and the same message
  // follows whether or not a key was pressed.
  k.keys.Clear();
  Log(k, "The sysop did not answer");
  KitPrint(kit, "\n\r`bright white`The sysop does not answer. Please try again later.`grey`\n\r");
}

void KitExit(Kit& kit, int errorlevel, bool drop_line) { Leave(kit.state(), errorlevel, Reason::kDoor, drop_line); }

}  // namespace vs::doorkit
