// vsdimprt as a process: exit codes, console lines, the files it leaves,
// two posters at once, and a tosser reading what it wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "poster/base_factory.h"
#include "poster/delete_behind.h"
#include "poster/jam_base.h"
#include "poster/poster_run.h"
#include "poster/stored_msg_base.h"
#include "poster_test_util.h"

namespace vs::poster {
namespace {

using namespace testing;

struct Child {
  pid_t pid = -1;
  int out = -1;
};

struct Outcome {
  int exit_code = -1;
  int signal = 0;  // the signal it died of
  std::string output;
};

// Starts a program with separate arguments in cwd; its standard output
// comes back through a pipe, in the C locale so that the console square is
// the CP437 byte.
Child Start(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
            int pipe_size = 0) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  if (pipe_size > 0) ::fcntl(fds[1], F_SETPIPE_SZ, pipe_size);
  Child child;
  child.pid = ::fork();
  if (child.pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::setenv("LC_ALL", "C", 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  child.out = fds[0];
  return child;
}

Outcome Finish(Child& child) {
  Outcome outcome;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(child.out, buffer, sizeof buffer)) > 0) outcome.output.append(buffer, static_cast<std::size_t>(n));
  ::close(child.out);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return outcome;
}

const std::string kPoster = std::string(VS_BIN_DIR) + "/vsdimprt";

Outcome Poster(const std::vector<std::string>& args, const std::string& cwd) {
  Child child = Start(kPoster, args, cwd);
  return Finish(child);
}

const std::string kSquare = " * ";  // C locale, no terminal

void CreateJam(const std::string& base_path) {
  JamBase base;
  base.AttachPath(base_path);
  ASSERT_EQ(base.CreateBase(0, 0), 0);
}

struct ReadMessage {
  MsgNumber number;
  std::string to;
  std::string text;
};

std::vector<ReadMessage> ReadAll(MessageArea& base) {
  std::vector<ReadMessage> messages;
  for (base.StepFrom(1); base.StepValid(); base.StepNext()) {
    EXPECT_EQ(base.ReadHeader(), 0);
    ReadMessage message{base.TakeMsgNumber(), base.TakeTo(), {}};
    base.StartTextRead();
    while (!base.TextEnded()) message.text += base.NextLine(200) + "|";
    messages.push_back(message);
  }
  return messages;
}

TEST(PosterProcess, NoParameterPrintsTheUsageAndEndsWithOne) {
  ScratchDir dir;
  WriteFile(dir / "VOSTRAND.TMP", "text\r\n");
  const Outcome outcome = Poster({}, dir.path());
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.output, "");  // the usage goes to standard error
  EXPECT_TRUE(std::filesystem::exists(dir / "VOSTRAND.TMP"));
  std::ostringstream console, errors;
  EXPECT_EQ(RunPoster({}, console, errors), 1);
  EXPECT_EQ(errors.str(), kPosterUsage);
}

// Each failure has its exit code, and the text that was not posted is kept
// beside it under a name that says so, numbered when that name is taken.
TEST(PosterProcess, FailuresEndWithTheirCodeAndKeepTheText) {
  ScratchDir dir;
  CreateJam(dir / "BASE");
  const std::string kept = dir.path() + "/VOSTRAND.TMP.unposted";
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string expected;
    std::string kept_as;  // empty: posted and deleted
  };
  const Case cases[] = {
      {{"/TJohn"},
       4,
       "\n" + kSquare + "Unable to open msg base: no area given (/A)\n" + kSquare + "Text kept as " + kept + "\n",
       kept},
      {{"/AJ" + dir.path() + "/NODIR/NONE"},
       4,
       "\n" + kSquare + "Unable to open msg base: JAM base " + dir.path() + "/NODIR/NONE\n" + kSquare +
           "cannot create " + dir.path() + "/NODIR/NONE.jhr: its directory does not exist\n" + kSquare +
           "Text kept as " + kept + ".2\n",
       kept + ".2"},
      {{"/AX" + dir.path()},
       4,
       "\n" + kSquare + "Unable to open msg base: unknown area type X in /AX" + dir.path() + "\n" + kSquare +
           "Text kept as " + kept + ".3\n",
       kept + ".3"},
      {{"/AF" + dir.path() + "/NODIR/SUB"},
       4,
       "\n" + kSquare + "Unable to open msg base: *.MSG directory " + dir.path() + "/NODIR/SUB\n" + kSquare +
           "cannot create the directory " + dir.path() + "/NODIR/SUB/\n" + kSquare + "Text kept as " + kept + ".4\n",
       kept + ".4"},
  };
  for (const Case& c : cases) {
    WriteFile(dir / "VOSTRAND.TMP", "text\r\n");
    const Outcome outcome = Poster(c.args, dir.path());
    EXPECT_EQ(outcome.exit_code, c.exit_code) << c.args[0];
    EXPECT_EQ(outcome.output, c.expected) << c.args[0];
    EXPECT_FALSE(std::filesystem::exists(dir / "VOSTRAND.TMP")) << c.args[0];
    if (!c.kept_as.empty()) {
      EXPECT_EQ(ReadFile(c.kept_as), "text\r\n") << c.args[0];
    }
  }
  // An unknown switch (or a bare "-") is a usage error: nothing is posted
  // or deleted, and the console stays empty (the complaint goes to stderr).
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/Q", "/AF" + dir.path()}, std::vector<std::string>{"-", "/AF" + dir.path()}}) {
    WriteFile(dir / "VOSTRAND.TMP", "text\r\n");
    const Outcome refused = Poster(args, dir.path());
    EXPECT_EQ(refused.exit_code, 2) << args[0];
    EXPECT_EQ(refused.output, "") << args[0];
    EXPECT_TRUE(std::filesystem::exists(dir / "VOSTRAND.TMP")) << args[0];
  }
  std::filesystem::remove(dir / "VOSTRAND.TMP");
  // A pattern that matches nothing has posted nothing.
  const Outcome none = Poster({"/AF" + dir.path(), "*.NONE"}, dir.path());
  EXPECT_EQ(none.exit_code, 3);
  EXPECT_EQ(none.output, "\n" + kSquare + "No msg text file matches: *.NONE\n");
}

// As tossers create their areas: a base none of whose files exists is made
// on first use.
TEST(PosterProcess, MissingBaseIsCreatedOnFirstUse) {
  ScratchDir dir;
  for (const std::string& area : {"J" + dir / "NOTICE", "S" + dir / "SQUISH", "F" + dir / "netmail"}) {
    WriteFile(dir / "VOSTRAND.TMP", "Your file has arrived.\r\n");
    const Outcome outcome = Poster({"/A" + area, "/TJane_Doe"}, dir.path());
    EXPECT_EQ(outcome.exit_code, 0) << area;
    EXPECT_EQ(outcome.output, "\n\n") << area;
    std::unique_ptr<MessageArea> base = MakeMessageArea(area[0]);
    base->AttachPath(area.substr(1));
    ASSERT_EQ(base->OpenBase(), 0) << area;
    const std::vector<ReadMessage> messages = ReadAll(*base);
    ASSERT_EQ(messages.size(), 1u) << area;
    EXPECT_EQ(messages[0].to, "Jane Doe") << area;
    EXPECT_EQ(messages[0].text, "Your file has arrived.|") << area;
  }
  // The new JAM base: a fresh base header counting the one message, whose
  // header follows it; numbering starts at 1.
  const std::string jhr = ReadFile(dir / "NOTICE.jhr");
  ASSERT_GT(jhr.size(), 1024u + 76u);
  EXPECT_EQ(jhr.substr(0, 4), std::string("JAM\0", 4));
  EXPECT_EQ(GetU32At(jhr, 8), 1u);            // ModCounter
  EXPECT_EQ(GetU32At(jhr, 12), 1u);           // ActiveMsgs
  EXPECT_EQ(GetU32At(jhr, 16), 0xFFFFFFFFu);  // PasswordCRC
  EXPECT_EQ(GetU32At(jhr, 20), 1u);           // BaseMsgNum
  EXPECT_EQ(jhr.substr(24, 1000), Zeros(1000));
  EXPECT_EQ(GetU32At(jhr, 1024 + 48), 1u);  // MessageNumber
  EXPECT_EQ(ReadFile(dir / "NOTICE.jdx").substr(4), U32(1024));
  EXPECT_EQ(ReadFile(dir / "NOTICE.jdt"), "Your file has arrived.\r");
  EXPECT_EQ(ReadFile(dir / "NOTICE.jlr"), "");
}

// The files of a directory and their bytes.
std::map<std::string, std::string> DirectoryFiles(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  return files;
}

// JAM and Squish alike: the header, data and index files make the base, the
// last-read file is made when missing. A base found in part, or whole and
// damaged, is refused with its reason; nothing is created or changed, the
// text is kept.
TEST(PosterProcess, PartialAndDamagedBasesAreRefusedWithTheirReason) {
  const struct {
    std::string area;
    std::map<std::string, std::string> files;
    std::string shown;
    std::string reason;  // % for the directory
  } cases[] = {
      {"JPART",
       {{"PART.jdx", "12345678"}},
       "JAM base ",
       "incomplete message base, not created: %/PART.jhr, %/PART.jdt missing"},
      {"JLONE",
       {{"LONE.jlr", ""}},
       "JAM base ",
       "incomplete message base, not created: %/LONE.jhr, %/LONE.jdt, %/LONE.jdx missing"},
      {"JSHORT",
       {{"SHORT.jhr", std::string(100, 'J')}, {"SHORT.jdt", ""}, {"SHORT.jdx", ""}},
       "JAM base ",
       "%/SHORT.jhr is 100 bytes, shorter than its header"},
      {"SHALF",
       {{"HALF.SQD", "old squish data"}},
       "Squish base ",
       "incomplete message base, not created: %/HALF.sqi missing"},
      {"SLONE",
       {{"LONE.SQL", ""}},
       "Squish base ",
       "incomplete message base, not created: %/LONE.sqd, %/LONE.sqi missing"},
      {"SSHORT",
       {{"SHORT.SQD", std::string(10, 'S')}, {"SHORT.SQI", ""}},
       "Squish base ",
       "%/SHORT.SQD is 10 bytes, shorter than its header"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    for (const auto& [name, bytes] : c.files) WriteFile(dir / name, bytes);
    WriteFile(dir / "VOSTRAND.TMP", "text\r\n");
    const std::string base = dir / c.area.substr(1);
    const Outcome outcome = Poster({"/A" + c.area.substr(0, 1) + base}, dir.path());
    EXPECT_EQ(outcome.exit_code, 4) << c.area;
    std::string reason;
    for (char ch : c.reason) reason += ch == '%' ? dir.path() : std::string(1, ch);
    EXPECT_EQ(outcome.output, "\n" + kSquare + "Unable to open msg base: " + c.shown + base + "\n" + kSquare + reason +
                                  "\n" + kSquare + "Text kept as " + dir / "VOSTRAND.TMP.unposted\n")
        << c.area;
    std::map<std::string, std::string> expected = c.files;
    expected["VOSTRAND.TMP.unposted"] = "text\r\n";
    EXPECT_EQ(DirectoryFiles(dir), expected) << c.area;
  }
}

// A base without its last-read file is whole: posted to, the file made.
TEST(PosterProcess, BaseWithoutItsLastReadFileIsPostedTo) {
  ScratchDir dir;
  CreateJam(dir / "BASE");
  std::filesystem::remove(dir / "BASE.jlr");
  WriteFile(dir / "VOSTRAND.TMP", "text\r\n");
  const Outcome outcome = Poster({"/AJ" + dir / "BASE"}, dir.path());
  EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
  EXPECT_GT(ReadFile(dir / "BASE.jdt").size(), 0u);
}

TEST(PosterProcess, TextFileThatCannotBeOpenedIsReportedAndKept) {
  ScratchDir dir;
  WriteFile(dir / "VOSTRAND.TMP", "text\r\n");
  platform::File holder;
  platform::OpenFlags deny_all;
  deny_all.share = platform::Share::kDenyAll;
  ASSERT_EQ(holder.Open(dir / "VOSTRAND.TMP", deny_all), 0);
  CreateJam(dir / "BASE");
  const Outcome outcome = Poster({"/AJ" + dir.path() + "/BASE"}, dir.path());
  EXPECT_EQ(outcome.exit_code, 3);
  EXPECT_EQ(outcome.output, "\n" + kSquare + "Unable to open msg text file: " + dir.path() + "/VOSTRAND.TMP\n" +
                                kSquare + "Text kept as " + dir.path() + "/VOSTRAND.TMP.unposted\n");
  EXPECT_EQ(ReadFile(dir / "VOSTRAND.TMP.unposted"), "text\r\n");
  EXPECT_EQ(ReadFile(dir / "BASE.jdx"), "");
}

TEST(PosterProcess, TextCutToFitTheBaseIsPostedAndSaysSo) {
  ScratchDir dir;
  std::string text;
  for (int line = 0; line < 200; ++line) text += std::string(99, 'x') + "\r\n";  // 20,000 characters
  CreateJam(dir / "BASE");
  for (const std::string& area : {"/AH001" + dir.path() + "/", "/AJ" + dir.path() + "/BASE"}) {
    WriteFile(dir / "VOSTRAND.TMP", text);
    const Outcome outcome = Poster({area}, dir.path());
    EXPECT_EQ(outcome.exit_code, 0) << area;
    const bool hudson = area[2] == 'H';  // 16,320 characters; JAM holds 16 MB
    EXPECT_EQ(outcome.output, "\n" + (hudson ? kSquare + "Message text cut to fit the message base\n" : "") + "\n")
        << area;
  }
}

TEST(PosterProcess, WildcardPostsEachFileAndControlLinesCarryOver) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "work");
  CreateJam(dir / "BASE");
  WriteFile(dir / "work/A.TMP", "%TJOHN_smith\r\n%SFirst_notice\r\nfirst text\r\n");
  WriteFile(dir / "work/B.TMP", "second text\r\n%Unknown control\r\nlast line without end");
  WriteFile(dir / "work/C.TXT", "not matched\r\n");
  const Outcome outcome = Poster({"/AJ" + dir.path() + "/BASE", "/fsysop_name", "work/*.tmp"}, dir.path());
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.output, "\n\n\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "work/A.TMP"));
  EXPECT_FALSE(std::filesystem::exists(dir / "work/B.TMP"));
  EXPECT_TRUE(std::filesystem::exists(dir / "work/C.TXT"));

  JamBase base;
  base.AttachPath(dir / "BASE");
  ASSERT_EQ(base.OpenBase(), 0);
  const std::vector<ReadMessage> messages = ReadAll(base);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "first text|");
  EXPECT_EQ(messages[1].text, "second text|%Unknown control|last line without end|");
  for (MsgNumber number : {1, 2}) {
    base.SetCurrent(number);
    ASSERT_EQ(base.ReadHeader(), 0);
    EXPECT_EQ(base.TakeTo(), "John Smith");
    EXPECT_EQ(base.TakeFrom(), "Sysop Name");
    EXPECT_EQ(base.TakeSubject(), "First notice");
    EXPECT_TRUE(base.TestPrivate());
    EXPECT_TRUE(base.TestLocal());
  }
}

// Files "0000.TMP" on in dir, each with its number as its text.
void WriteNumberedTexts(const std::string& dir, int count) {
  std::filesystem::create_directory(dir);
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/%04d.TMP", i);
    WriteFile(dir + name, "text " + std::to_string(i) + "\r\n");
  }
}

// The numbers of the "*.TMP" files left in dir, in order.
std::vector<int> NumbersLeft(const std::string& dir) {
  std::vector<int> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".TMP") left.push_back(std::stoi(entry.path().stem().string()));
  }
  std::sort(left.begin(), left.end());
  return left;
}

// Whether another writer could take the JAM base's lock (byte 0 of .jhr) now.
bool JamLockIsFree(const std::string& base_path) {
  platform::File header;
  platform::OpenFlags shared;
  shared.access = platform::Access::kReadWrite;
  return header.Open(base_path + ".jhr", shared) == platform::kDosOk && header.TryLockRange(0, 1) == platform::kDosOk;
}

// Many files are deleted behind the posting, yet the console reads as if
// each were deleted at once: a failure comes after the empty lines of the
// files before it. While the poster waits for a text that another program
// holds, it holds no lock of the base.
TEST(PosterProcess, ManyFilesKeepTheConsoleInOrderAroundAFailure) {
  constexpr int kFiles = 40;
  constexpr int kLocked = 20;
  ScratchDir dir;
  CreateJam(dir / "BASE");
  WriteNumberedTexts(dir / "work", kFiles);
  platform::File holder;
  platform::OpenFlags deny_all;
  deny_all.share = platform::Share::kDenyAll;
  const std::string locked = dir.path() + "/work/0020.TMP";
  ASSERT_EQ(holder.Open(locked, deny_all), 0);
  Child child = Start(kPoster, {"/AJ" + dir.path() + "/BASE", "work/*.TMP"}, dir.path());
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::filesystem::file_size(dir / "BASE.jdx") < 8 * kLocked && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // well into the wait of three seconds
  EXPECT_TRUE(JamLockIsFree(dir / "BASE")) << "the base stays locked while the poster waits";

  const Outcome outcome = Finish(child);
  EXPECT_EQ(outcome.exit_code, 3);
  EXPECT_EQ(outcome.output, "\n" + std::string(kLocked, '\n') + kSquare + "Unable to open msg text file: " + locked +
                                "\n" + kSquare + "Text kept as " + locked + ".unposted\n" +
                                std::string(kFiles - kLocked - 1, '\n'));
  EXPECT_EQ(NumbersLeft(dir / "work"), std::vector<int>{});
  JamBase base;
  base.AttachPath(dir / "BASE");
  ASSERT_EQ(base.OpenBase(), 0);
  const std::vector<ReadMessage> messages = ReadAll(base);
  ASSERT_EQ(messages.size(), static_cast<std::size_t>(kFiles - 1));
  for (int i = 0; i < kFiles - 1; ++i) {
    EXPECT_EQ(messages[static_cast<std::size_t>(i)].text, "text " + std::to_string(i < kLocked ? i : i + 1) + "|");
  }
}

// A run of many files stopped by SIGTERM ends after deleting every text it
// posted, so the next run posts each of the others once; one killed outright
// leaves at most the files in hand posted and not yet deleted.
TEST(PosterProcess, StoppedRunOfManyFilesPostsEachTextOnce) {
  constexpr int kFiles = 5000;
  for (const int signal_number : {SIGTERM, SIGINT, SIGKILL}) {
    ScratchDir dir;
    CreateJam(dir / "BASE");
    WriteNumberedTexts(dir / "work", kFiles);
    Child child = Start(kPoster, {"/AJ" + dir.path() + "/BASE", "work/*.TMP"}, dir.path());
    const std::string index = dir / "BASE.jdx";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::filesystem::file_size(index) < 8 * 200 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(child.pid, signal_number);
    const Outcome outcome = Finish(child);
    ASSERT_EQ(outcome.signal, signal_number) << "ended " << outcome.exit_code << " before the signal";

    const int posted = static_cast<int>(std::filesystem::file_size(index) / 8);
    const std::vector<int> left = NumbersLeft(dir / "work");
    ASSERT_FALSE(left.empty()) << signal_number;
    // Deleted in order: what is left is the run's tail.
    EXPECT_EQ(left.back() - left.front() + 1, static_cast<int>(left.size())) << signal_number;
    EXPECT_EQ(left.back(), kFiles - 1) << signal_number;
    const int posted_and_left = posted - left.front();
    // The base's header counts every message saved whole (one torn by the
    // kill may be in the index without being counted).
    const std::uint32_t active = GetU32At(ReadFile(dir / "BASE.jhr"), 12);
    EXPECT_GE(active + 1, static_cast<std::uint32_t>(posted)) << signal_number;
    EXPECT_LE(active, static_cast<std::uint32_t>(posted)) << signal_number;
    if (signal_number == SIGKILL) {
      EXPECT_GE(posted_and_left, 0);
      EXPECT_LE(posted_and_left, static_cast<int>(DeleteBehind::kMostInHand) + 1);  // + one being saved
    } else {
      EXPECT_EQ(posted_and_left, 0) << signal_number;
      // The first empty line, then one for each file deleted.
      EXPECT_EQ(outcome.output.find_first_not_of('\n'), std::string::npos) << signal_number;
      EXPECT_EQ(outcome.output.size(), static_cast<std::size_t>(posted) + 1) << signal_number;
    }
  }
}

// A console that takes nothing (a pipe nobody reads, a terminal stopped with
// XOFF) stops the run, but never with the base locked.
TEST(PosterProcess, BlockedConsoleHoldsNoLockOfTheBase) {
  constexpr int kFiles = 6000;  // more empty lines than the pipe holds
  ScratchDir dir;
  CreateJam(dir / "BASE");
  WriteNumberedTexts(dir / "work", kFiles);
  Child child = Start(kPoster, {"/AJ" + dir.path() + "/BASE", "work/*.TMP"}, dir.path(), 4096);
  const std::string index = dir / "BASE.jdx";
  std::uintmax_t size = 0;
  for (int still = 0; still < 20;) {  // 200 ms without a message: it is blocked
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::uintmax_t now = std::filesystem::file_size(index);
    still = now == size ? still + 1 : 0;
    size = now;
  }
  EXPECT_LT(size, 8u * kFiles) << "the run was not stopped by its console";
  EXPECT_TRUE(JamLockIsFree(dir / "BASE"));
  const Outcome outcome = Finish(child);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.output.size(), kFiles + 1u);
  EXPECT_EQ(std::filesystem::file_size(index), 8u * kFiles);
}

// Under a limit on the user's processes that leaves no thread to be had,
// the files are deleted in line.
TEST(PosterProcess, ManyFilesWithoutASecondThreadAreDeletedInLine) {
  if (geteuid() != 0) GTEST_SKIP() << "a limit that binds needs another user, and root to become one";
  ScratchDir dir;
  CreateJam(dir / "BASE");
  WriteNumberedTexts(dir / "work", 40);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    ASSERT_EQ(::chown(entry.path().c_str(), 4102, 4100), 0);
  }
  ASSERT_EQ(::chown(dir.path().c_str(), 4102, 4100), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Child child{::fork(), fds[0]};
  if (child.pid == 0) {
    ::dup2(fds[1], 1);
    const rlimit one_process{1, 1};
    if (::chdir(dir.path().c_str()) != 0 || ::setgid(4100) != 0 || ::setuid(4102) != 0 ||
        ::setrlimit(RLIMIT_NPROC, &one_process) != 0) {
      ::_exit(126);
    }
    // The sanitizer build's leak check needs a process of its own at exit.
    const char* sanitizer = ::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0").c_str(), 1);
    const std::string area = "/AJ" + dir.path() + "/BASE";
    ::execl(kPoster.c_str(), kPoster.c_str(), area.c_str(), "work/*.TMP", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  const Outcome outcome = Finish(child);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.output, std::string(41, '\n'));
  EXPECT_EQ(NumbersLeft(dir / "work"), std::vector<int>{});
  EXPECT_EQ(ReadFile(dir / "BASE.jdx").size(), 40u * 8);
}

TEST(PosterProcess, TwoPostersAtOnceLoseNothing) {
  constexpr int kEach = 200;
  ScratchDir dir;
  CreateJam(dir / "BASE");
  const std::vector<std::string> writers = {"one", "two"};
  for (const std::string& writer : writers) {
    std::filesystem::create_directory(dir / writer);
    for (int i = 0; i < kEach; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%04d.TMP", i);
      WriteFile(dir / writer + "/" + name,
                "%T" + writer + "\r\nmessage " + std::to_string(i) + " of " + writer + "\r\n");
    }
  }
  std::vector<Child> children;
  for (const std::string& writer : writers) {
    children.push_back(Start(kPoster, {"/AJ" + dir.path() + "/BASE", "*.TMP"}, dir / writer));
  }
  for (Child& child : children) EXPECT_EQ(Finish(child).exit_code, 0);

  JamBase base;
  base.AttachPath(dir / "BASE");
  ASSERT_EQ(base.OpenBase(), 0);
  EXPECT_EQ(base.ActiveCount(), 2 * kEach);
  EXPECT_EQ(base.HighNumber(), 2 * kEach);
  const std::string jhr = ReadFile(dir / "BASE.jhr");
  EXPECT_EQ(GetU32At(jhr, 8), 2u * kEach);  // ModCounter

  const std::vector<ReadMessage> messages = ReadAll(base);
  ASSERT_EQ(messages.size(), 2u * kEach);
  std::set<std::string> texts;
  std::map<std::string, int> next_of_writer;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i].number, static_cast<MsgNumber>(i + 1));
    const std::string& writer = messages[i].to == "One" ? writers[0] : writers[1];
    // Each writer's messages keep their order and their text.
    const int expected = next_of_writer[writer]++;
    EXPECT_EQ(messages[i].text, "message " + std::to_string(expected) + " of " + writer + "|");
    texts.insert(messages[i].text);
  }
  EXPECT_EQ(texts.size(), 2u * kEach);
}

// Crashmail, a tosser of the field that reads JAM and *.msg bases, exports
// what we wrote into packets; the packets must carry our header and text.
struct PacketMessage {
  std::string to, from, subject, text;
};

std::vector<PacketMessage> ReadPackets(const std::string& directory) {
  std::vector<PacketMessage> messages;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().extension() != ".pkt") continue;
    const std::string bytes = ReadFile(entry.path().string());
    std::size_t at = 58;
    auto text_until_nul = [&](std::size_t& pos) {
      const std::size_t end = bytes.find('\0', pos);
      std::string s = bytes.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      pos = end == std::string::npos ? bytes.size() : end + 1;
      return s;
    };
    while (at + 34 <= bytes.size() && bytes[at] == 2 && bytes[at + 1] == 0) {
      at += 14 + 20;  // type and header words, date and time
      PacketMessage message;
      message.to = text_until_nul(at);
      message.from = text_until_nul(at);
      message.subject = text_until_nul(at);
      message.text = text_until_nul(at);
      messages.push_back(message);
    }
  }
  return messages;
}

TEST(PosterProcess, TosserReadsOurJamAndStoredMessages) {
  const char* const kCrashmail = "/usr/bin/crashmail";
  if (::access(kCrashmail, X_OK) != 0) GTEST_SKIP() << "crashmail is not installed (apt-get install crashmail)";
  ScratchDir dir;
  for (const char* sub : {"in", "out", "tmp", "pkt", "net", "echo"}) std::filesystem::create_directory(dir / sub);
  WriteFile(dir / "cm.prefs",
            "SYSOP \"Test Sysop\"\nLOGFILE \"" + dir / "cm.log" + "\"\nDUPEFILE \"" + dir / "dupes" +
                "\" 200\nDEFAULTZONE 2\nINBOUND \"" + dir / "in" + "\"\nOUTBOUND \"" + dir / "out" + "\"\nTEMPDIR \"" +
                dir / "tmp" + "\"\nCREATEPKTDIR \"" + dir / "tmp" + "\"\nPACKETDIR \"" + dir / "pkt" +
                "\"\nAKA 2:250/100.0\nDOMAIN \"FidoNet\"\n"
                "NODE 2:250/101.0 \"\" \"\" PACKNETMAIL\nROUTE \"*:*/*.*\" \"2:250/101.0\" 2:250/100.0\n"
                "NETMAIL \"NETMAIL\" 2:250/100.0 MSG \"" +
                dir / "net" +
                "\"\n"
                "AREA \"NOTICE\" 2:250/100.0 JAM \"" +
                dir / "echo/NOTICE" + "\"\nEXPORT 2:250/101.0\n");
  // The netmail directory through the poster itself; an echomail area
  // through the same operations (a local area is never exported).
  WriteFile(dir / "VOSTRAND.TMP", "Your file ABC.ZIP has arrived.\r\n");
  Poster({"/AF" + dir / "net", "/TJOHN_SMITH", "/O2:250/101", "/D2:250/100"}, dir.path());
  CreateJam(dir / "echo/NOTICE");
  JamBase echo;
  echo.AttachPath(dir / "echo/NOTICE");
  ASSERT_EQ(echo.OpenBase(), 0);
  echo.SetAreaKind(kEchomailArea);
  echo.StartNew();
  echo.AddLine("Your file XYZ.ZIP has arrived.");
  echo.PutFrom("Vostrand");
  echo.PutTo("Mary Major");
  echo.PutSubject("Your File Request Has Arrived");
  echo.PutDate("03-05-95");
  echo.PutTime("14:07:09");
  echo.MarkLocal(true);
  echo.PutOrig({2, 250, 100, 0});
  ASSERT_EQ(echo.SaveNew(), 0);
  echo.CloseBase();

  Child crashmail = Start(kCrashmail, {"SETTINGS", dir / "cm.prefs", "SCAN"}, dir.path());
  const Outcome scan = Finish(crashmail);
  ASSERT_EQ(scan.exit_code, 0) << scan.output;
  const std::vector<PacketMessage> messages = ReadPackets(dir / "pkt");
  ASSERT_EQ(messages.size(), 2u) << scan.output << ReadFile(dir / "cm.log");
  bool net_seen = false, echo_seen = false;
  for (const PacketMessage& message : messages) {
    EXPECT_EQ(message.from, "Vostrand");
    EXPECT_EQ(message.subject, "Your File Request Has Arrived");
    if (message.to == "John Smith") {
      net_seen = true;
      EXPECT_NE(message.text.find("Your file ABC.ZIP has arrived.\r"), std::string::npos) << message.text;
    } else {
      echo_seen = message.to == "Mary Major";
      EXPECT_EQ(message.text.rfind("AREA:NOTICE\r", 0), 0u) << message.text;
      EXPECT_NE(message.text.find("Your file XYZ.ZIP has arrived.\r"), std::string::npos) << message.text;
    }
  }
  EXPECT_TRUE(net_seen);
  EXPECT_TRUE(echo_seen);
}

}  // namespace
}  // namespace vs::poster
