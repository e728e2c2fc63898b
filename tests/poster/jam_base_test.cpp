// JAM base: the bytes of a posted notice, reading back, locking, upkeep.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "poster/base_factory.h"
#include "poster/jam_base.h"
#include "poster/poster_run.h"
#include "poster_test_util.h"

namespace vs::poster {
namespace {

using namespace testing;

// Expected bytes of one subfield: the id word, a zero word, the 32-bit data length, then the data.
std::string Subfield(std::uint16_t id, std::string_view data) {
  return U16(id) + U16(0) + U32(static_cast<std::uint32_t>(data.size())) + std::string(data);
}

// Each test starts from an empty base named NOTICE in its own scratch directory.
class JamBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_path_ = dir_ / "NOTICE";
    JamBase creator;
    creator.AttachPath(base_path_);
    // The ASSERT in SetUp stops the test if the base cannot be created.
    ASSERT_EQ(creator.CreateBase(0, 0), 0);
  }

  // Each call makes a new JamBase on the same path, so a reopened base reads what earlier handles
  // wrote. EXPECT lets a failed open be reported while the base is still returned.
  std::unique_ptr<JamBase> Open() {
    auto base = std::make_unique<JamBase>();
    base->AttachPath(base_path_);
    EXPECT_EQ(base->OpenBase(), 0);
    return base;
  }

  // One message through the operations the poster uses.
  MsgError Post(JamBase& base, std::string_view to, std::string_view text) {
    // Date and time are fixed, so the stamps in the header are the same on every run. The result
    // is that of SaveNew.
    base.StartNew();
    base.AddLine(text);
    base.PutFrom("Vostrand");
    base.PutTo(to);
    base.PutSubject("Notice");
    base.MarkPrivate(true);
    base.PutDate("03-05-95");
    base.PutTime("14:07:09");
    base.MarkLocal(true);
    return base.SaveNew();
  }

  // Whole contents of one base file, for example File(".jhr").
  std::string File(std::string_view extension) { return ReadFile(base_path_ + std::string(extension)); }

  FixedClock clock_;
  ScratchDir dir_;
  std::string base_path_;
};

// The notice goes through PostTextFile, as the poster does, and the console gets one empty line
// for the file. "%TJOHN_smith" becomes the recipient "John Smith". The kludge lines leave the
// text, and "%Zebra line", which is no known command, stays in it.
TEST_F(JamBaseTest, NoticeIntoFreshBaseGivesTheGoldenBytes) {
  const std::string text =
      "Your file ABC.ZIP has arrived.\r\n\x01MSGID: 2:250/101 1a2b3c4d\r\n"
      "\x01INTL 2:250/101 2:250/100\r\n\x01PID: Vostrand\r\n%TJOHN_smith\r\n"
      "%O2:250/101\r\n%D2:250/100\r\n%Zebra line\r\n";
  WriteFile(dir_ / "VOSTRAND.TMP", text);
  PostSettings settings;
  settings.area_spec = "J" + base_path_;
  std::ostringstream console;
  PostTextFile(settings, dir_ / "VOSTRAND.TMP", console);
  EXPECT_EQ(console.str(), "\n");

  // Subfields in the order written: MSGID (4), PID (7), recipient (3), sender (2), subject (6),
  // then the two addresses (1 and 0). The INTL kludge adds no subfield of its own.
  const std::string subfields = Subfield(4, "2:250/101 1a2b3c4d") + Subfield(7, "Vostrand") +
                                Subfield(3, "John Smith") + Subfield(2, "Vostrand") +
                                Subfield(6, "Your File Request Has Arrived") + Subfield(1, "2:250/101") +
                                Subfield(0, "2:250/100");
  // Lines in the stored text end with a carriage return only.
  const std::string body = "Your file ABC.ZIP has arrived.\r%Zebra line\r";
  // The fixed header is 76 bytes. The tests read SubfieldLen at 8, the MSGID CRC at 16, the reply
  // CRC at 20 (0xFFFFFFFF without REPLY), DateWritten at 36, MessageNumber at 48, the text offset
  // at 60 and TxtLen at 64. Subfields follow at byte 76.
  const std::string header =
      std::string("JAM\0", 4) + U16(1) + U16(0) + U32(static_cast<std::uint32_t>(subfields.size())) + U32(0) +
      U32(0x6671D602) + U32(0xFFFFFFFF) + U32(0) + U32(0) + U32(0) + U32(794412420) + U32(0) + U32(794412429) + U32(1) +
      U32(0x00800005) + U32(0) + U32(0) + U32(static_cast<std::uint32_t>(body.size())) + U32(0xFFFFFFFF) + U32(0);
  // The base header pads to 1024 bytes, so the first message header starts at 1024. The tests read
  // ModCounter at 8, ActiveMsgs at 12 and BaseMsgNum at 20.
  const std::string base_header =
      std::string("JAM\0", 4) + U32(794412429) + U32(1) + U32(1) + U32(0xFFFFFFFF) + U32(1) + Zeros(1000);
  EXPECT_EQ(File(".jhr"), base_header + header + subfields);
  // An index record is 8 bytes: the CRC of the recipient name, then the offset of the message
  // header.
  EXPECT_EQ(File(".jdx"), U32(0xBE43D433) + U32(1024));
  EXPECT_EQ(File(".jdt"), body);
  // The last-read file stays empty until PutLastRead writes to it.
  EXPECT_EQ(File(".jlr"), "");

  // The next message follows on.
  auto base = Open();
  ASSERT_EQ(Post(*base, "John Smith", "again"), 0);
  EXPECT_EQ(base->TakeMsgNumber(), 2);
  const std::string jhr = File(".jhr");
  EXPECT_EQ(GetU32At(jhr, 8), 2u);   // ModCounter
  EXPECT_EQ(GetU32At(jhr, 12), 2u);  // ActiveMsgs
  const std::string jdx = File(".jdx");
  ASSERT_EQ(jdx.size(), 16u);
  const std::uint32_t second = GetU32At(jdx, 12);
  // The second header follows the first header and its subfields directly, and its text starts
  // where the first body ends.
  EXPECT_EQ(second, 1024 + header.size() + subfields.size());
  EXPECT_EQ(GetU32At(jhr, second + 48), 2u);           // MessageNumber
  EXPECT_EQ(GetU32At(jhr, second + 60), body.size());  // Offset
}

TEST_F(JamBaseTest, ReadingBackGivesWhatWasWritten) {
  auto base = Open();
  base->StartNew();
  base->AddLine("First line of the notice.");
  // Kludges added with AddKludge come back ahead of the text lines, whatever the order in which
  // lines and kludges were added.
  base->AddKludge("\x01MSGID: 2:250/101 0badcafe");
  base->AddKludge(
      "\x01"
      "CHRS: CP437 2");
  base->AddLine("Second line.");
  base->PutFrom("Vostrand");
  base->PutTo("John Smith");
  base->PutSubject("Your File Request Has Arrived");
  base->PutDate("03-05-95");
  base->PutTime("14:07:09");
  base->PutOrig({2, 250, 100, 0});
  base->PutDest({2, 250, 101, 7});
  base->PutCost(12);
  base->MarkPrivate(true);
  base->MarkCrash(true);
  ASSERT_EQ(base->SaveNew(), 0);
  ASSERT_EQ(base->CloseBase(), 0);

  base = Open();
  EXPECT_EQ(base->HighNumber(), 1);
  EXPECT_EQ(base->ActiveCount(), 1);
  base->StepFrom(1);
  ASSERT_TRUE(base->StepValid());
  ASSERT_EQ(base->ReadHeader(), 0);
  EXPECT_EQ(base->TakeMsgNumber(), 1);
  EXPECT_EQ(base->TakeFrom(), "Vostrand");
  EXPECT_EQ(base->TakeTo(), "John Smith");
  EXPECT_EQ(base->TakeSubject(), "Your File Request Has Arrived");
  EXPECT_EQ(base->TakeDate(), "03-05-95");
  // The stored seconds are dropped on reading.
  EXPECT_EQ(base->TakeTime(), "14:07");
  EXPECT_EQ(base->TakeOrig(), (NetAddress{2, 250, 100, 0}));
  EXPECT_EQ(base->TakeDest(), (NetAddress{2, 250, 101, 7}));
  EXPECT_EQ(base->TakeCost(), 12);
  EXPECT_TRUE(base->TestPrivate());
  EXPECT_TRUE(base->TestCrash());
  EXPECT_FALSE(base->TestReceived());
  EXPECT_TRUE(base->TestExport());
  base->StartTextRead();
  std::vector<std::string> lines;
  while (!base->TextEnded()) lines.push_back(base->NextLine(79));
  const std::vector<std::string> expected = {"\x01MSGID: 2:250/101 0badcafe",
                                             "\x01"
                                             "CHRS: CP437 2",
                                             "First line of the notice.", "Second line."};
  EXPECT_EQ(lines, expected);
  // The base holds only one message, so stepping on leaves it.
  base->StepNext();
  EXPECT_FALSE(base->StepValid());
}

// Message 1 has only text. Message 2 has a kludge as well, which lives in the subfields.
TEST_F(JamBaseTest, TextOffsetPast2GbInADamagedHeaderReadsAsNoText) {
  {
    auto base = Open();
    ASSERT_EQ(Post(*base, "John Smith", "plain"), 0);
    base->StartNew();
    base->AddKludge("\x01PID: X");
    base->AddLine("with kludge");
    ASSERT_EQ(base->SaveNew(), 0);
  }
  const std::string original_jhr = File(".jhr");
  const std::string jdx = File(".jdx");
  // Text offset and length: past 2 GB; past 2 GB but empty (so its "last
  // byte" lies within); ending on the last byte of 2 GB.
  constexpr std::uint32_t kLengthAsWritten = 0xFFFFFFFF;
  const std::pair<std::uint32_t, std::uint32_t> damages[] = {
      {0x80000000, kLengthAsWritten}, {0x80000000, 0}, {0x7FFFFFF0, 0x10}};
  for (const auto& [offset, length] : damages) {
    std::string jhr = original_jhr;
    for (std::size_t record : {0u, 1u}) {
      // The header offset is the second word of each 8-byte index record.
      const std::size_t header = GetU32At(jdx, record * 8 + 4);
      jhr.replace(header + 60, 4, U32(offset));
      if (length != kLengthAsWritten) jhr.replace(header + 64, 4, U32(length));
    }
    // Damaged offsets in both headers must not make ReadHeader fail. The text reads as empty, and
    // message 2 still yields its kludge from the subfields.
    WriteFile(base_path_ + ".jhr", jhr);

    auto base = Open();
    const std::vector<std::string> expected[] = {{}, {"\x01PID: X"}};
    for (MsgNumber number : {1, 2}) {
      base->SetCurrent(number);
      ASSERT_EQ(base->ReadHeader(), 0);
      base->StartTextRead();
      std::vector<std::string> lines;
      while (!base->TextEnded()) lines.push_back(base->NextLine(79));
      EXPECT_EQ(lines, expected[number - 1]) << number << " at " << offset << " length " << length;
    }
  }
}

TEST_F(JamBaseTest, TextAndHeaderEdgeCases) {
  auto base = Open();
  // A text far beyond the 4000-character window arrives whole, with the
  // open last line closed by CR LF.
  std::string long_text;
  // 900 words, far more than 4000 characters.
  for (int i = 0; i < 900; ++i) long_text += "word" + std::to_string(i) + " ";
  base->StartNew();
  base->AddText(long_text);
  base->PutDate("03-05-02");
  base->PutTime("14:07");
  ASSERT_EQ(base->SaveNew(), 0);
  // The text is stored whole, and the missing line end is added as CR LF.
  EXPECT_EQ(File(".jdt"), long_text + "\r\n");
  const std::string jhr = File(".jhr");
  // The two-digit year "02" is taken as 2002.
  EXPECT_EQ(GetU32At(jhr, 1024 + 36), 1015337220u);   // DateWritten in 2002
  EXPECT_EQ(GetU32At(jhr, 1024 + 8), 0u);             // no names, no subfields
  EXPECT_EQ(GetU32At(File(".jdx"), 0), 0xFFFFFFFFu);  // CRC of the empty name

  // Word wrapping over the text read back.
  base->SetCurrent(1);
  // SetCurrent takes a message number, so 1 selects the message just saved.
  ASSERT_EQ(base->ReadHeader(), 0);
  base->StartTextRead();
  std::string joined;
  while (!base->TextEnded()) {
    const std::string line = base->NextLine(30);
    EXPECT_LE(line.size(), 30u);
    joined += line;
    // A blank is added back only where the line was wrapped and did not keep its blank.
    if (!line.empty() && base->LineWrapped() && line.back() != ' ') joined += ' ';
  }
  EXPECT_EQ(joined, long_text);

  // A full subfield area drops further kludges without an error.
  base->StartNew();
  // 100 kludges of about 65 characters each would pass 4000 bytes of subfields. The save still
  // returns 0, and the kept subfields stop between 3900 and 4000 bytes.
  for (int i = 0; i < 100; ++i)
    base->AddKludge(
        "\x01"
        "FOO: " +
        std::string(60, 'k'));
  base->PutTo("Someone");
  ASSERT_EQ(base->SaveNew(), 0);
  base->SetCurrent(base->HighNumber());
  ASSERT_EQ(base->ReadHeader(), 0);
  // Header offset of message 2, from the second index record.
  const std::uint32_t at = GetU32At(File(".jdx"), 12);
  EXPECT_GT(GetU32At(File(".jhr"), at + 8), 3900u);
  EXPECT_LT(GetU32At(File(".jhr"), at + 8), 4000u);
}

// A message whose text does not end with its line closed gets CR LF; a line
// feed after the last CR leaves the line closed.
TEST_F(JamBaseTest, AnOpenLastLineIsClosed) {
  auto base = Open();
  // "a\n" holds no carriage return, so CR LF is added. A lone "\n" is kept as it is, and empty
  // text adds nothing.
  const std::pair<std::string, std::string> cases[] = {
      {"ab", "ab\r\n"}, {"a\r", "a\r"}, {"a\r\n", "a\r\n"}, {"a\n", "a\n\r\n"}, {"\n", "\n"}, {"", ""},
  };
  // The .jdt file holds every saved text back to back, so the expected contents grow with each
  // case.
  std::string stored;
  for (const auto& [text, saved] : cases) {
    base->StartNew();
    base->AddText(text);
    ASSERT_EQ(base->SaveNew(), 0) << text;
    stored += saved;
    EXPECT_EQ(File(".jdt"), stored) << text;
  }
}

// MSGID, REPLY and PID become subfields 4, 5 and 7, PATH becomes 2002, and TZUTC becomes 2000 with
// its trailing blank removed. INTL, FMPT and TOPT give no subfield. The leading \x01 and the
// "NAME: " prefix are stripped, except for the 2000 subfield, which keeps "TZUTC:".
TEST_F(JamBaseTest, KludgesBecomeSubfields) {
  auto base = Open();
  base->StartNew();
  for (const char* kludge :
       {"\x01MSGID: 2:250/101 1a2b3c4d", "\x01REPLY: 2:250/9 77", "\x01PID: Tool 1", "\x01INTL 2:250/101 2:250/100",
        "\x01"
        "FMPT 3",
        "\x01TOPT 4", "\x01PATH: 250/100", "\x01TZUTC: 0100 "}) {
    base->AddKludge(kludge);
  }
  ASSERT_EQ(base->SaveNew(), 0);
  const std::string jhr = File(".jhr");
  const std::string expected = Subfield(4, "2:250/101 1a2b3c4d") + Subfield(5, "2:250/9 77") + Subfield(7, "Tool 1") +
                               Subfield(2002, "250/100") + Subfield(2000, "TZUTC: 0100");
  EXPECT_EQ(jhr.substr(1024 + 76), expected);
  EXPECT_EQ(GetU32At(jhr, 1024 + 16), 0x6671D602u);
  // A REPLY kludge sets the reply CRC, which is 0xFFFFFFFF without one.
  EXPECT_NE(GetU32At(jhr, 1024 + 20), 0xFFFFFFFFu);
}

TEST_F(JamBaseTest, DeleteStepFindAndLastRead) {
  auto base = Open();
  ASSERT_EQ(Post(*base, "John Smith", "one"), 0);
  ASSERT_EQ(Post(*base, "Mary Major", "two"), 0);
  ASSERT_EQ(Post(*base, "John Smith", "three"), 0);

  base->SetCurrent(2);
  ASSERT_EQ(base->ReadHeader(), 0);
  base->DeleteCurrent();
  EXPECT_EQ(base->LastError(), 0);
  base = Open();
  EXPECT_EQ(base->ActiveCount(), 2);
  // ModCounter rises once for each save and once for the delete.
  EXPECT_EQ(GetU32At(File(".jhr"), 8), 4u);  // three saves and a delete
  // Stepping skips the deleted message 2 in both directions, and stepping back from 1 leaves the
  // base.
  base->StepFrom(1);
  EXPECT_EQ(base->CurrentNumber(), 1);
  base->StepNext();
  EXPECT_EQ(base->CurrentNumber(), 3);
  base->StepPrevious();
  EXPECT_EQ(base->CurrentNumber(), 1);
  base->StepPrevious();
  EXPECT_FALSE(base->StepValid());

  // The recipient search ignores case.
  base->FindAddressedFirst("JOHN SMITH", "nobody");
  ASSERT_TRUE(base->AddressedFound());
  EXPECT_EQ(base->CurrentNumber(), 1);
  base->MarkReceived(true);
  // After message 1 is marked received and its header rewritten, a new search skips it and finds
  // 3.
  base->RewriteHeader();
  EXPECT_EQ(base->LastError(), 0);
  base->FindAddressedFirst("john smith", "");
  ASSERT_TRUE(base->AddressedFound());
  EXPECT_EQ(base->CurrentNumber(), 3);
  base->FindAddressedNext();
  EXPECT_FALSE(base->AddressedFound());

  EXPECT_EQ(base->LastReadOf(7), 0);
  base->PutLastRead(7, 3);
  base->PutLastRead(9, 1);
  base->PutLastRead(7, 2);
  EXPECT_EQ(base->LastReadOf(7), 2);
  EXPECT_EQ(base->LastReadOf(9), 1);
  // Each .jlr record is four 32-bit words: the slot twice, then the message twice. Writing slot 7
  // again changes its record in place, so the records keep the order in which they were first
  // written.
  EXPECT_EQ(File(".jlr"), U32(7) + U32(7) + U32(2) + U32(2) + U32(9) + U32(9) + U32(1) + U32(1));
}

TEST_F(JamBaseTest, MissingBaseDoesNotOpenAndIsNotCreated) {
  JamBase base;
  base.AttachPath(dir_ / "ABSENT");
  // Opening a missing base fails with 2 and creates no files.
  EXPECT_FALSE(base.BaseExists());
  EXPECT_EQ(base.OpenBase(), 2);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ABSENT.jhr"));
}

TEST_F(JamBaseTest, LockHeldElsewhereRefusesTheSaveAndChangesNothing) {
  platform::File holder;
  ASSERT_EQ(holder.Open(base_path_ + ".jhr", platform::OpenFlags{platform::Access::kReadWrite}), 0);
  // Another handle holds byte 0 of the .jhr, the lock a save needs.
  ASSERT_EQ(holder.TryLockRange(0, 1), 0);
  auto base = Open();
  const std::string before = File(".jhr");
  // Nothing reaches any file before the refusal. Once the holder lets go, the same base saves
  // normally.
  EXPECT_EQ(Post(*base, "John Smith", "blocked"), 5);  // after 150 tries 100 ms apart
  EXPECT_EQ(File(".jhr"), before);
  EXPECT_EQ(File(".jdt"), "");
  holder.UnlockRange(0, 1);
  EXPECT_EQ(Post(*base, "John Smith", "free"), 0);
}

// A lock held across saves is taken only when it is free at once, and each
// save under it leaves the base's header counting its message.
TEST_F(JamBaseTest, HeldLockIsTakenWhenFreeAndEachSaveUnderItIsWhole) {
  // TryHoldLock gives up at once, while a plain save would retry.
  auto base = Open();
  {
    platform::File holder;
    ASSERT_EQ(holder.Open(base_path_ + ".jhr", platform::OpenFlags{platform::Access::kReadWrite}), 0);
    ASSERT_EQ(holder.TryLockRange(0, 1), 0);
    EXPECT_FALSE(base->TryHoldLock());  // at once, not after the retries of a save
  }
  // The holder closed at the end of the block above, so byte 0 is free now.
  ASSERT_TRUE(base->TryHoldLock());
  for (std::uint32_t posted = 1; posted <= 3; ++posted) {
    ASSERT_EQ(Post(*base, "John Smith", "held"), 0);
    // Each save under the held lock updates ActiveMsgs in the base header at once.
    EXPECT_EQ(GetU32At(File(".jhr"), 12), posted) << "ActiveMsgs";
  }
  platform::File other;
  ASSERT_EQ(other.Open(base_path_ + ".jhr", platform::OpenFlags{platform::Access::kReadWrite}), 0);
  // The held lock keeps other handles out until UnlockBase releases it.
  EXPECT_NE(other.TryLockRange(0, 1), 0);
  EXPECT_TRUE(base->UnlockBase());
  EXPECT_EQ(other.TryLockRange(0, 1), 0);
}

TEST_F(JamBaseTest, FailedSaveLeavesNoPartOfTheMessage) {
  {
    auto base = Open();
    ASSERT_EQ(Post(*base, "John Smith", "first"), 0);
  }
  const std::string jhr = File(".jhr"), jdt = File(".jdt"), jdx = File(".jdx");
  // Text and index fit; the header does not.
  EXPECT_FALSE(SucceedsWithFileSizeLimit(jhr.size() + 20, [&] {
    auto base = Open();
    return static_cast<int>(Post(*base, "Mary Major", "second"));
  }));
  EXPECT_EQ(File(".jhr").size(), jhr.size());
  EXPECT_TRUE(File(".jhr") == jhr);
  EXPECT_EQ(File(".jdt"), jdt);
  EXPECT_EQ(File(".jdx"), jdx);

  // The failed attempt used up no number: the next save gets 2.
  auto base = Open();
  ASSERT_EQ(Post(*base, "Mary Major", "third"), 0);
  EXPECT_EQ(base->HighNumber(), 2);
  base->SetCurrent(2);
  ASSERT_EQ(base->ReadHeader(), 0);
  EXPECT_EQ(base->TakeTo(), "Mary Major");
  EXPECT_EQ(base->TakeMsgNumber(), 2);
}

TEST_F(JamBaseTest, TextFilePastThe32BitOffsetsTakesNoMessage) {
  auto base = Open();
  ASSERT_EQ(Post(*base, "John Smith", "first"), 0);
  const std::string jdx = File(".jdx"), jhr = File(".jhr");
  // A sparse text file just below 4 GB: the next text would end past it.
  std::filesystem::resize_file(base_path_ + ".jdt", 0xFFFFFFF0u);
  EXPECT_EQ(Post(*base, "Mary Major", "this text does not fit"), platform::kDosDiskFull);
  EXPECT_EQ(std::filesystem::file_size(base_path_ + ".jdt"), 0xFFFFFFF0u);
  EXPECT_EQ(File(".jdx"), jdx);
  EXPECT_TRUE(File(".jhr") == jhr);
}

TEST_F(JamBaseTest, SaveTriedAgainAfterAFailureWritesEachSubfieldOnce) {
  // In a child whose files cannot grow past 1044 bytes (a full disk): the
  // text and the index fit, the header does not; then room again, and the
  // same message saved once more.
  const pid_t pid = ::fork();
  // Ignoring SIGXFSZ makes writes past the limit fail instead of killing the child. 1044 is the
  // 1024-byte base header plus 20 bytes: enough for the text and the index record, not for the
  // header.
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit size_limit{1044, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &size_limit);
    auto base = Open();
    base->StartNew();
    base->AddKludge("\x01MSGID: 2:250/100 1a2b3c4d");
    base->AddLine("text");
    base->PutFrom("Vostrand");
    base->PutTo("John Smith");
    base->PutSubject("Notice");
    base->PutOrig({2, 250, 100, 0});
    base->PutDest({2, 250, 101, 0});
    const bool failed_first = base->SaveNew() != 0;
    size_limit.rlim_cur = RLIM_INFINITY;
    ::setrlimit(RLIMIT_FSIZE, &size_limit);
    ::_exit(failed_first && base->SaveNew() == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const std::string subfields = Subfield(4, "2:250/100 1a2b3c4d") + Subfield(3, "John Smith") +
                                Subfield(2, "Vostrand") + Subfield(6, "Notice") + Subfield(1, "2:250/101") +
                                Subfield(0, "2:250/100");
  const std::string jhr = File(".jhr");
  // The header and its subfields must hold each subfield once, so nothing from the failed attempt
  // is counted twice.
  EXPECT_EQ(GetU32At(jhr, 1024 + 8), subfields.size()) << "SubfieldLen";
  EXPECT_EQ(jhr.substr(1024 + 76), subfields);
  // The text is stored once, too.
  EXPECT_EQ(File(".jdt"), "text\r");
}

TEST_F(JamBaseTest, TextBeyondItsBoundIsDropped) {
  auto base = Open();
  base->StartNew();
  const std::string line(4096, 'x');
  // Each added line counts its 4096 characters plus one for the CR, so lines are added until more
  // than kMaxText is queued.
  for (std::size_t added = 0; added <= jam::kMaxText; added += line.size() + 1) base->AddLine(line);
  base->PutTo("John Smith");
  ASSERT_EQ(base->SaveNew(), 0);
  EXPECT_EQ(std::filesystem::file_size(base_path_ + ".jdt"), jam::kMaxText);
  // Both the stored text and TxtLen stop at exactly kMaxText.
  EXPECT_EQ(GetU32At(File(".jhr"), 1024 + 64), jam::kMaxText) << "TxtLen";
}

TEST_F(JamBaseTest, BaseNumberThatLeavesNoRoomForNumbersDoesNotOpen) {
  {
    auto base = Open();
    ASSERT_EQ(Post(*base, "John Smith", "first"), 0);
  }
  const std::string jhr = File(".jhr");
  // A base number this large leaves no room for further message numbers, so OpenBase fails with
  // kBadBaseNumber.
  for (std::uint32_t base_number : {0x7FFFFFFFu, 0x80000000u}) {
    std::string damaged = jhr;
    damaged.replace(20, 4, U32(base_number));  // BaseMsgNum
    WriteFile(base_path_ + ".jhr", damaged);
    JamBase base;
    base.AttachPath(base_path_);
    EXPECT_EQ(base.OpenBase(), jam::kBadBaseNumber) << base_number;
  }
}

// 'j' and 'J' both give a JamBase, 'f' gives some area, and an unknown letter or '\0' gives
// nullptr.
TEST(BaseFactory, LettersChooseTheFormat) {
  EXPECT_NE(dynamic_cast<JamBase*>(MakeMessageArea('j').get()), nullptr);
  EXPECT_NE(dynamic_cast<JamBase*>(MakeMessageArea('J').get()), nullptr);
  EXPECT_NE(MakeMessageArea('f'), nullptr);
  EXPECT_EQ(MakeMessageArea('X'), nullptr);
  EXPECT_EQ(MakeMessageArea('\0'), nullptr);
}

}  // namespace
}  // namespace vs::poster
