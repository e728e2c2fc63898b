#pragma once
// The door kit: the door's only way to its caller. The door holds one Kit
// for the call and names it in every kit operation. It owns the connection
// (stdio, a DOOR32.SYS socket, or the local terminal), the drop file, the
// formatted print with colour directives, display files, the log, the time
// limits, paging, and the one exit path of the door.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/charset.h"

namespace vs::doorkit {

// The kit's own exit codes; door/vostrand_exit_codes.h lists them with the
// door's.
enum KitExitCode : int {
  kKitExitInitFailure = 6,  // drop file missing or broken, connection unusable
  kKitExitCarrierLost = 3,  // end of input, EIO/EPIPE, SIGHUP or SIGTERM
  kKitExitTimeLimit = 4,    // the caller's minutes (or MaximumDoorTime) ran out
  kKitExitInactivity = 5,   // no key within InactivityTimeout seconds
};

// Drop-file kinds as the door tells them apart (0: local mode, no drop file).
enum DropKind : int {
  kDropNone = 0,
  kDropExitInfo = 1,      // RemoteAccess EXITINFO.BBS, classic layout
  kDropDorInfo = 3,       // DORINFOn.DEF
  kDropDoorSys = 6,       // DOOR.SYS (GAP form)
  kDropExitInfoRa2 = 11,  // RemoteAccess 2 EXITINFO.BBS (2363 bytes)
  kDropDoor32 = 20,       // DOOR32.SYS
};

// Which of the caller's names the door uses where a drop file holds both.
enum class NameChoice { kAlias, kRealName };

// How the caller is reached: chosen from the drop file and standard input,
// or forced by a door option.
enum class LineChoice { kAuto, kStdio, kSocket };

// What the caller's terminal shows; display files are picked by it.
enum class Terminal { kAscii, kAnsi, kAvatar, kRip };

// Paging permission.
constexpr int kPageNever = 0;
constexpr int kPageWithinHours = 2;

struct KitSettings {
  std::string config_file = "VOSTRAND.CFG";  // DOS path text; missing = defaults
  std::string program_name;                  // log header, e.g. "Vostrand(TM) V1.01"
  int paging_permission = kPageWithinHours;
  // Directory of the drop file, or the drop file itself (DOS or host path).
  // Empty: the current directory at KitInit; a door that changes directory
  // first passes the old one.
  std::string drop_dir;
  int drop_kind = kDropNone;  // a door option naming the drop file kind
  // The node by the door's option: the node of a drop file that names none
  // (EXITINFO.BBS), and the DORINFOn.DEF to read. 0: not given.
  int node = 0;
  bool has_name_choice = false;  // a door option; else VOSTRAND.CFG's CallerName
  NameChoice name_choice = NameChoice::kAlias;
  LineChoice line = LineChoice::kAuto;
  std::string local_name;  // local mode: the caller's name; empty = the sysop's
  // The caller's character set by the door's option; unset: VOSTRAND.CFG's
  // Charset, detect by default. Local mode follows the locale.
  std::optional<Charset> charset;

  // Injection points, for tests. Empty means the real thing.
  int input_fd = -1;                        // >= 0: read the caller from here instead of stdin/DOOR32 socket
  int output_fd = -1;                       // >= 0: write the caller here instead of stdout/DOOR32 socket
  std::function<long long()> monotonic_ms;  // elapsed time: limits, inactivity, paging
  std::function<std::time_t()> now;         // wall clock: log stamps, paging hours
  // Ends the process; must not return (if it does, the kit calls _Exit).
  std::function<void(int)> exit_process;
};

// Whether the BBS takes back the credit the door leaves in the drop file.
enum class BbsCredit {
  kTakenBack,    // EXITINFO.BBS, read back by a RemoteAccess-style BBS
  kNotPassed,    // the drop file holds no credit (or local mode)
  kNotReadBack,  // Synchronet: it reads only flags and level back, unless
                 // VOSTRAND.CFG's BbsTakesCreditBack says the sysop's does
};

// What the kit read about the caller. Valid after KitInit; `credit` may be
// changed by the door and is written back at exit where the drop file holds it.
struct KitCaller {
  std::string name;        // up to 35 characters
  std::string bbs_name;    // from the drop file, else VOSTRAND.CFG's SystemName
  std::string sysop_name;  // VOSTRAND.CFG's SysopName
  int node = 0;
  std::uint16_t security = 0;
  std::array<std::uint8_t, 4> flags{};  // flag sets A-D (EXITINFO.BBS only)
  std::uint32_t credit = 0;
  long baud = 0;          // 0 = local
  bool graphics = false;  // ANSI colour codes go to the caller
  bool utf8 = false;      // the caller's screen shows UTF-8; the kit translates
  Terminal terminal = Terminal::kAscii;
  int drop_kind = kDropNone;
  BbsCredit bbs_credit = BbsCredit::kNotPassed;
};

struct KitState;  // kit.cpp's own

// One caller's kit: line, caller, log, timers and exit path. Movable, not
// copyable; a moved-from kit is only fit to be destroyed or assigned to.
class Kit {
 public:
  Kit();
  ~Kit();
  Kit(Kit&&) noexcept;
  Kit& operator=(Kit&&) noexcept;
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  KitState& state() { return *state_; }
  const KitState& state() const { return *state_; }

 private:
  friend void KitInit(Kit& kit, const KitSettings& settings);
  std::unique_ptr<KitState> state_;
};

// --- Before KitInit ---------------------------------------------------------
// Local mode: the door runs at this terminal without a caller on a line. Set
// it as soon as the command line asks for it; the local-console calls below
// show output only in local mode.
void KitSetLocalMode(Kit& kit, bool local);
bool KitLocalMode(const Kit& kit);
// Local console: the sysop's screen. Nothing is shown on a BBS connection.
void KitLocalClear(Kit& kit);
void KitLocalPrint(Kit& kit, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Reads one line from the local keyboard before KitInit (local mode only;
// else empty), cut to max_length characters.
std::string KitLocalReadLine(Kit& kit, std::size_t max_length);

// --- Start -----------------------------------------------------------------
// Reads VOSTRAND.CFG and the drop file, opens the connection. A missing or
// broken drop file is reported on stderr and ends the process with
// kKitExitInitFailure.
void KitInit(Kit& kit, const KitSettings& settings);

KitCaller& KitUser(Kit& kit);
const KitCaller& KitUser(const Kit& kit);
int KitMinutesLeft(Kit& kit);  // live: drop-file minutes limited by MaximumDoorTime
void KitSetPaging(Kit& kit, int permission);
int KitPaging(const Kit& kit);

// Before-exit hook: run exactly once by the exit path, whatever ends the door.
void KitSetBeforeExit(Kit& kit, std::function<void()> hook);

// Log: opens (appends to) the named file, writes the header and
// "%s entering door". Result false when it cannot be opened.
bool KitOpenLog(Kit& kit, const std::string& file_name);
// One log line; false when it did not reach the log file.
bool KitLog(Kit& kit, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Local status display: one-line banner and the personality ("RemoteAccess",
// "PCBoard", "Wildcat" or "Default"; anything else counts as "Default").
void KitSetBanner(Kit& kit, const std::string& banner);
void KitSetPersonality(Kit& kit, std::string_view personality);

// --- Caller I/O --------------------------------------------------------------
// printf-style, then colour directives between backquotes.
void KitPrint(Kit& kit, const char* format, ...) __attribute__((format(printf, 2, 3)));
void KitClearScreen(Kit& kit);
void KitPutChar(Kit& kit, char c);
void KitSetColour(Kit& kit, std::uint8_t attribute);  // foreground + 16 * background, 0x80 blink
void KitRepeat(Kit& kit, char c, int count);
// Waits for one key. Cursor and function keys come as 0 followed by a second
// code (the PC scan code: 0x48 up, 0x50 down, 0x4B left, 0x4D right, ...).
int KitGetKey(Kit& kit);
// Waits for a key of the set (without regard to case); returns it as written
// in the set. Extended keys are skipped.
char KitGetAnswer(Kit& kit, std::string_view set);
void KitClearKeys(Kit& kit);
// A key has come and waits to be read; services the line and time like KitIdle.
bool KitKeyWaiting(Kit& kit);
// Services the connection, signals and time while the door is busy.
void KitIdle(Kit& kit);
// KitIdle as the wait callback of a lock or a busy file.
std::function<void()> KitIdler(Kit& kit);
// Sends base_name.RIP/.AVT/.ANS/.ASC, whichever suits the caller and exists.
// False when none does.
bool KitSendFile(Kit& kit, const std::string& base_name);
void KitPage(Kit& kit);

// --- End ---------------------------------------------------------------------
// The one exit: before-exit hook (once), "Exiting door with errorlevel %d",
// drop data written back, terminal restored, process ended with the code.
// drop_line ends the call where the door can and the BBS stays tidy: the
// DOOR32.SYS socket shut down, or the BBS asked (Synchronet). Where the door
// has no such way (a stdio line alone), or where ending the call would skip
// the BBS's own clean-up (Magicka's socket doors), the caller is told to log
// off at the BBS instead.
[[noreturn]] void KitExit(Kit& kit, int errorlevel, bool drop_line);

}  // namespace vs::doorkit
