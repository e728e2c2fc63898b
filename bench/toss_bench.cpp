// vsdimprt posting 2,000 notices into a fresh JAM base in one run, beside
// crashmail tossing one type-2+ packet of 2,000 messages of the same size
// into a fresh JAM area, in the same run of the benchmark.
#include "bench/toss_bench.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vs::bench {
namespace {

// Both sides handle the same count: the poster gets this many notice files and the packet holds
// this many netmails. Each run passes only when its JAM index counts exactly this many messages.
constexpr int kMessages = 2000;
// The poster shares two cores with the writeback that the runs before it
// leave, and some runs take a third longer: the median of many is steady.
constexpr int kRounds = 15;

// What the scanner hands the poster for one caller, line ends as it writes them.
const std::string kNoticeLines[] = {
    "Your file ABC.ZIP (123456 bytes) requested from 2:250/101 has arrived.",
    "It waits for you in the download area FREQ, as ABC.ZIP.",
    "The request cost you 25 credits; 475 are left.",
    "Thank you for using the file request service of this BBS.",
};
const char kFrom[] = "Vostrand";
const char kTo[] = "John Smith";
const char kSubject[] = "Your File Request Has Arrived";

// The result of one timed run. Run returns these defaults (-1 and ok false) when the fork or the
// wait fails, so such a run never passes the count check.
struct Timing {
  double wall = -1;  // seconds
  double cpu = -1;   // user + system seconds of the child
  bool ok = false;
};

// Adds the child's user and system time as wait4 reported them, summing seconds and microseconds
// separately. For example, 1 s 600000 us user plus 0 s 500000 us system gives 1 + 1.1 = 2.1 s.
double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a program with its output thrown away; ok when it exits with 0.
Timing Run(const std::vector<std::string>& words, const std::vector<std::string>& environment) {
  // execvp wants a null-terminated array of mutable char pointers. These point into words, which
  // stays alive until the exec in the child.
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // Flushing first keeps text still buffered in this process from being copied into the child and
  // written twice.
  std::fflush(stdout);
  // The wall clock starts before the fork, so process start-up and exec count in the figure.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // The entries are set only in the child, so the benchmark's own environment stays as it was
    // for later runs.
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    // Exit status 126 marks a failed redirect and 127 a failed exec. Both make ok false in the
    // parent.
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 both reaps the child and returns its resource use. A failed fork or wait gives the
  // default Timing.
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {};
  Timing timing;
  timing.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timing.cpu = CpuSeconds(usage);
  // Death by a signal or any non-zero exit counts as failure.
  timing.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return timing;
}

// Writes the low byte first, since the packet's 16-bit fields are little-endian: 0x0100 becomes 00
// 01.
void Put16(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// A type-2+ packet from 2:250/101 to 2:250/100 holding count netmails to
// that system, each with the notice as its text.
std::string Packet(int count) {
  std::string packet;
  // The header fields in order: origin node, destination node, the creation time fields, baud,
  // packet type 2, origin net and destination net.
  for (unsigned value : {101u, 100u, 2026u, 11u, 13u, 21u, 0u, 0u, 0u, 2u, 250u, 250u}) Put16(packet, value);
  packet.push_back(static_cast<char>(0xFE));                                      // product code, low byte
  packet.push_back(0);                                                            // revision, major
  packet.append(8, '\0');                                                         // password
  // 0x0100 is the capability word 0x0001 written further down, with its two bytes swapped. Put16
  // stores it as 00 01, where the capability itself goes out as 01 00.
  for (unsigned value : {2u, 2u, 0u, 0x0100u}) Put16(packet, value);              // zones, aux net, capability copy
  packet.push_back(0);                                                            // product code, high byte
  packet.push_back(0);                                                            // revision, minor
  for (unsigned value : {0x0001u, 2u, 2u, 0u, 0u, 0u, 0u}) Put16(packet, value);  // capability, zones, points, data
  // Each message is the packed message header, then null-terminated date, to, from and subject,
  // then a body of CR-ended lines closed by a null.
  for (int i = 0; i < count; ++i) {
    // Message type 2, origin node, destination node, origin net, destination net, attribute and
    // cost. The destination is the AKA in the settings, so the tosser files each message in the
    // NETMAIL area.
    for (unsigned value : {2u, 101u, 100u, 250u, 250u, 0x0001u, 0u}) Put16(packet, value);  // private
    std::string date = "13 Dec 26  21:00:00";
    packet.append(date).push_back('\0');
    packet.append(kTo).push_back('\0');
    packet.append(kFrom).push_back('\0');
    packet.append(kSubject).push_back('\0');
    packet.append("\x01INTL 2:250/100 2:250/101\r");
    char msgid[48];
    // Each message gets its own serial, i + 1 in eight hex digits (message 0 gives 00000001). This
    // is the serial its notice file carries, so both sides store texts of the same size.
    std::snprintf(msgid, sizeof msgid, "\x01MSGID: 2:250/101 %08x\r", static_cast<unsigned>(i + 1));
    packet.append(msgid);
    for (const std::string& line : kNoticeLines) packet.append(line).push_back('\r');
    packet.push_back('\0');
  }
  // A zero message type where the next message would start ends the packet.
  Put16(packet, 0);
  return packet;
}

// Binary mode keeps CR and null bytes as they are. The temporary stream flushes and closes at the
// end of the statement, before anything reads the file.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The notice text files as the scanner writes them, MSGID kludge included.
void WriteNotices(const std::filesystem::path& dir, int count) {
  // Names run N00000.TMP, N00001.TMP and upward in five digits, so every file matches the *.TMP
  // pattern passed to the poster.
  for (int i = 0; i < count; ++i) {
    char name[32];
    char msgid[48];
    std::snprintf(name, sizeof name, "N%05d.TMP", i);
    // Same serials and text as the packet's messages, but lines end in CR LF instead of CR.
    std::snprintf(msgid, sizeof msgid, "\x01MSGID: 2:250/101 %08x\r\n", static_cast<unsigned>(i + 1));
    std::string text = msgid;
    for (const std::string& line : kNoticeLines) text += line + "\r\n";
    WriteFile(dir / name, text);
  }
}

// Settings for one toss inside dir: inbound, outbound and temporary directories under the scratch
// root, and the AKA the packet is addressed to. They also name a NETMAIL area whose JAM base at
// msg/netmail is the one counted afterwards, and a BAD area for whatever cannot be placed.
std::string CrashmailSettings(const std::filesystem::path& dir) {
  const std::string d = dir.string();
  return "SYSOP \"Sysop\"\nLOGFILE \"" + d + "/crashmail.log\"\nLOGLEVEL 1\nDUPEFILE \"" + d +
         "/crashmail.dupes\" 200\nDUPEMODE IGNORE\nSTATSFILE \"" + d + "/crashmail.stats\"\nDEFAULTZONE 2\nINBOUND \"" +
         d + "/in\"\nOUTBOUND \"" + d + "/out\"\nTEMPDIR \"" + d + "/tmp\"\nCREATEPKTDIR \"" + d +
         "/tmp\"\nPACKETDIR \"" + d + "/out\"\nNOROUTE\nAKA 2:250/100.0\nNETMAIL \"NETMAIL\" 2:250/100.0 JAM \"" + d +
         "/msg/netmail\"\nAREA \"BAD\" 2:250/100.0 JAM \"" + d + "/msg/bad\"\n";
}

// Messages in a JAM base, from its index.
std::uintmax_t JamMessages(const std::filesystem::path& base) {
  std::error_code error;
  // A JAM index holds one 8-byte record per message, so a 16000-byte .jdx means 2000 messages. A
  // missing index reads as 0, which fails the count check.
  const std::uintmax_t size = std::filesystem::file_size(base.string() + ".jdx", error);
  return error ? 0 : size / 8;
}

// command -v exits 0 only when the shell finds the program, so ok tells whether it is on the PATH.
bool PeerInstalled() { return Run({"sh", "-c", "command -v crashmail"}, {}).ok; }

// A fresh temporary directory for each run, removed with everything in it when the run's scope
// ends, so each round starts from empty bases.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vstossbenchXXXXXX").string();
    // mkdtemp replaces the XXXXXX in place. On failure path_ stays empty and the destructor
    // removes nothing.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Times one poster run over kMessages fresh notice files into a base that does not exist yet.
Timing TimePoster(const std::string& poster) {
  Scratch scratch;
  const std::filesystem::path& dir = scratch.path();
  std::filesystem::create_directories(dir / "msg");
  std::filesystem::create_directories(dir / "work");
  WriteNotices(dir / "work", kMessages);
  Timing timing =
      Run({poster, "/AJC:\\MSG\\NOTICE", "/TJohn_Smith", "C:\\WORK\\*.TMP"}, {"VOSTRAND_DRIVES=C=" + dir.string()});
  // A zero exit is not enough: the run passes only when the base indexes exactly kMessages
  // messages.
  timing.ok = timing.ok && JamMessages(dir / "msg" / "NOTICE") == kMessages;
  return timing;
}

Timing TimeCrashmail() {
  Scratch scratch;
  const std::filesystem::path& dir = scratch.path();
  // Every directory the settings name exists before the tosser starts.
  for (const char* sub : {"in", "out", "tmp", "msg"}) std::filesystem::create_directories(dir / sub);
  WriteFile(dir / "crashmail.prefs", CrashmailSettings(dir));
  WriteFile(dir / "in" / "00000001.pkt", Packet(kMessages));
  Timing timing = Run({"crashmail", "SETTINGS", (dir / "crashmail.prefs").string(), "TOSS"}, {});
  // As for the poster, success also needs all kMessages messages in the netmail base.
  timing.ok = timing.ok && JamMessages(dir / "msg" / "netmail") == kMessages;
  return timing;
}

// Takes a copy, so sorting leaves the caller's order alone. With kRounds = 15 the index is 7, the
// eighth of fifteen. The vector must not be empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

// Each round times the poster and then, when installed, the peer, so both meet the machine in a
// like state. Any failed run stops the benchmark with 1 before any rate is printed.
int PrintTossComparison(const std::string& poster) {
  std::printf("\nvsdimprt, %d notices into a fresh JAM base in one run, beside crashmail tossing\n", kMessages);
  std::printf("one packet of %d netmails of the same size into a fresh JAM area:\n", kMessages);
  const bool peer = PeerInstalled();
  if (!peer) std::printf("  crashmail is not installed (scripts/install-deps adds it): no peer figures\n");
  std::vector<double> poster_wall, poster_cpu, peer_wall, peer_cpu;
  for (int round = 0; round < kRounds; ++round) {
    const Timing posted = TimePoster(poster);
    if (!posted.ok) {
      std::printf("  vsdimprt failed to post the %d notices\n", kMessages);
      return 1;
    }
    poster_wall.push_back(posted.wall);
    poster_cpu.push_back(posted.cpu);
    if (!peer) continue;
    const Timing tossed = TimeCrashmail();
    if (!tossed.ok) {
      std::printf("  crashmail failed to toss the %d messages\n", kMessages);
      return 1;
    }
    peer_wall.push_back(tossed.wall);
    peer_cpu.push_back(tossed.cpu);
  }
  // Rates are kMessages / seconds, so the slowest run gives the low end of the range and the
  // fastest the high end. For example, a 0.5 s median prints 4000 msgs/s.
  auto rates = [](const char* name, const std::vector<double>& wall, const std::vector<double>& cpu) {
    const auto [fastest, slowest] = std::minmax_element(wall.begin(), wall.end());
    std::printf("  %-9s %8.0f msgs/s wall (median of %d, range %.0f-%.0f), %8.0f msgs/s CPU\n", name,
                kMessages / Median(wall), kRounds, kMessages / *slowest, kMessages / *fastest, kMessages / Median(cpu));
  };
  rates("vsdimprt", poster_wall, poster_cpu);
  if (!peer) return 0;
  rates("crashmail", peer_wall, peer_cpu);
  // Dividing the peer's median time by the poster's gives the poster's rate over the peer's. For
  // example, 0.5 s against 0.4 s prints 1.25x, above the goal of 1.00.
  std::printf("  ratio: vsdimprt at %.2fx crashmail's rate wall, %.2fx CPU (goal 1.00)\n",
              Median(peer_wall) / Median(poster_wall), Median(peer_cpu) / Median(poster_cpu));
  return 0;
}

}  // namespace vs::bench
