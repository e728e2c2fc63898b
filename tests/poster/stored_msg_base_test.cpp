// Stored-message directory: the file of a posted notice, numbering,
// address kludges, reading back and the failures of the temporary file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "poster/poster_run.h"
#include "poster/stored_msg_base.h"
#include "poster_test_util.h"

namespace vs::poster {
namespace {

using namespace testing;

class StoredMsgTest : public ::testing::Test {
 protected:
  // Opens a base on the scratch directory itself, so every file it makes shows up in Names().
  std::unique_ptr<StoredMsgBase> Open() {
    auto base = std::make_unique<StoredMsgBase>();
    base->AttachPath(dir_.path());
    EXPECT_EQ(base->OpenBase(), 0);
    return base;
  }

  // Saves a one-line message with fixed header fields. The seconds given here are dropped when the
  // time is read back.
  MsgError Post(StoredMsgBase& base, std::string_view to, std::string_view text) {
    base.StartNew();
    base.AddLine(text);
    base.PutFrom("Vostrand");
    base.PutTo(to);
    base.PutSubject("Notice");
    base.PutDate("03-05-95");
    base.PutTime("14:07:09");
    return base.SaveNew();
  }

  // File names in the scratch directory, sorted, dot files included.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  FixedClock clock_;
  ScratchDir dir_;
};

// The %-lines of the text file set the addressee and the addresses and do not appear in the stored
// text. "JOHN_smith" comes out as "John Smith".
TEST_F(StoredMsgTest, NoticeGivesTheGoldenFile) {
  WriteFile(dir_ / "VOSTRAND.TMP",
            "Your file ABC.ZIP has arrived.\r\n\x01MSGID: 2:250/100 1a2b3c4d\r\n%TJOHN_smith\r\n"
            "%D2:250/100.2\r\n%O2:250/101\r\n");
  PostSettings settings;
  settings.area_spec = "F" + dir_.path();
  std::ostringstream console;
  PostTextFile(settings, dir_ / "VOSTRAND.TMP", console);
  // A console holding only a newline means no warning was printed.
  EXPECT_EQ(console.str(), "\n");
  // The first message in an empty directory is number 2, under a lower-case name.
  ASSERT_EQ(Names(), std::vector<std::string>{"2.msg"});

  // The 190-byte header: names and subject in NUL-padded fields, the text date, node and net
  // numbers of both ends, two DOS-packed stamps that differ only in their seconds bits, and the
  // attribute word.
  const std::string header = Field("Vostrand", 36) + Field("John Smith", 36) +
                             Field("Your File Request Has Arrived", 72) + Field("05 Mar 95  14:07:00", 20) + U16(0) +
                             U16(101) + U16(100) + U16(0) + U16(250) + U16(250) + U32(0x1E6570E0) + U32(0x1E6570E4) +
                             U16(0) + U16(0x0101) + U16(0);
  // Origin first (with its point), then the destination with INTL.
  const std::string text =
      "Your file ABC.ZIP has arrived.\r\x01MSGID: 2:250/100 1a2b3c4d\r\x01"
      "FMPT 2\r"
      "\x01INTL 2:250/101 2:250/100\r";
  // CR LF line ends become single CRs in the stored text.
  EXPECT_EQ(ReadFile(dir_ / "2.msg"), header + text);
}

TEST_F(StoredMsgTest, NumbersFollowTheHighestNumberedFile) {
  auto base = Open();
  ASSERT_EQ(Post(*base, "A", "first"), 0);
  EXPECT_EQ(base->TakeMsgNumber(), 2);
  ASSERT_EQ(Post(*base, "B", "second"), 0);
  EXPECT_EQ(base->TakeMsgNumber(), 3);
  // README.MSG is not a number and does not count. 5.MSG counts even in upper case, so the high
  // number is 5 and the next save takes 6, leaving the gap at 4.
  WriteFile(dir_ / "README.MSG", "not a message");
  WriteFile(dir_ / "5.MSG", std::string(190, '\0'));
  EXPECT_EQ(base->HighNumber(), 5);
  EXPECT_EQ(base->ActiveCount(), 3);
  ASSERT_EQ(Post(*base, "C", "third"), 0);
  EXPECT_EQ(base->TakeMsgNumber(), 6);
  EXPECT_EQ(Names(), (std::vector<std::string>{"2.msg", "3.msg", "5.MSG", "6.msg", "README.MSG"}));
}

// A poster killed while it built a message leaves its temporary; the next
// post removes it once it is old, and never one that may still be in use.
TEST_F(StoredMsgTest, NextPostRemovesAKilledRunsTemporary) {
  WriteFile(dir_ / ".vsnew-NEW.MSG-Ab12Cd", "half a message");
  WriteFile(dir_ / ".vsnew-NEW.MSG-Young1", "being written");
  const timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  // Only the first temporary is dated an hour back. The second, just written, counts as possibly
  // in use.
  ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / ".vsnew-NEW.MSG-Ab12Cd").c_str(), hour_ago, 0), 0);
  auto base = Open();
  ASSERT_EQ(Post(*base, "A", "first"), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{".vsnew-NEW.MSG-Young1", "2.msg"}));
}

TEST_F(StoredMsgTest, AnotherWriterTakingTheNumberFirstMovesUsOn) {
  // A name the directory search cannot see stands for a message that
  // another writer has just renamed into place.
  ASSERT_EQ(::symlink("elsewhere", (dir_ / "2.msg").c_str()), 0);
  auto base = Open();
  // The save finds number 2 taken and moves on to 3, leaving the link as it was.
  ASSERT_EQ(Post(*base, "A", "mine"), 0);
  EXPECT_EQ(base->TakeMsgNumber(), 3);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "2.msg"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"2.msg", "3.msg"}));
}

TEST_F(StoredMsgTest, TempFileFailureIsReportedBySaveNew) {
  StoredMsgBase base;
  // The directory does not exist, so StartNew cannot make its temporary. The error is kept and
  // given again by SaveNew.
  base.AttachPath(dir_ / "MISSING");
  base.StartNew();
  EXPECT_EQ(base.LastError(), stored_msg::kNoTempName);
  EXPECT_EQ(base.SaveNew(), stored_msg::kNoTempName);

  // A message never saved leaves no temporary file behind.
  {
    // Dropping the base with a message still unsaved removes its temporary.
    auto unsaved = Open();
    unsaved->StartNew();
    unsaved->AddLine("dropped");
  }
  EXPECT_TRUE(Names().empty());
}

TEST_F(StoredMsgTest, TextThatCouldNotBeWrittenFailsTheSave) {
  // The text runs past the size limit; the header fields set after it lie
  // below it and close cleanly.
  EXPECT_FALSE(SucceedsWithFileSizeLimit(6000, [&] {
    auto base = Open();
    return static_cast<int>(Post(*base, "John Smith", std::string(10000, 't')));
  }));
  EXPECT_TRUE(Names().empty()) << "neither a short message nor the temporary file stays";
}

TEST_F(StoredMsgTest, ReadingBackGivesWhatWasWritten) {
  auto base = Open();
  base->StartNew();
  base->AddLine("Hello John.");
  base->AddKludge("\x01MSGID: 2:250/100 1");
  base->PutFrom("Vostrand");
  base->PutTo("John Smith");
  base->PutSubject("Your File Request Has Arrived");
  base->PutDate("03-05-95");
  base->PutTime("14:07:09");
  base->PutCost(3);
  base->MarkPrivate(true);
  base->MarkLocal(true);
  base->PutOrig({2, 250, 100, 0});
  base->PutDest({3, 251, 101, 4});
  base->AddText("no line end");  // the text may go on after the kludges
  ASSERT_EQ(base->SaveNew(), 0);

  base = Open();
  base->SetAreaKind(2);
  base->StepFrom(1);
  // StepFrom(1) goes to the first existing message, number 2 here.
  ASSERT_EQ(base->CurrentNumber(), 2);
  ASSERT_EQ(base->ReadHeader(), 0);
  EXPECT_EQ(base->TakeFrom(), "Vostrand");
  EXPECT_EQ(base->TakeTo(), "John Smith");
  EXPECT_EQ(base->TakeSubject(), "Your File Request Has Arrived");
  EXPECT_EQ(base->TakeDate(), "03-05-95");
  EXPECT_EQ(base->TakeTime(), "14:07");
  EXPECT_EQ(base->TakeCost(), 3);
  EXPECT_EQ(base->TakeOrig(), (NetAddress{2, 250, 100, 0}));
  EXPECT_EQ(base->TakeDest(), (NetAddress{3, 251, 101, 4}));
  EXPECT_TRUE(base->TestPrivate());
  EXPECT_TRUE(base->TestLocal());
  EXPECT_FALSE(base->TestReceived());
  base->StartTextRead();
  std::vector<std::string> lines;
  while (!base->TextEnded()) lines.push_back(base->NextLine(79));
  // The destination's point 4 adds a TOPT kludge, and INTL names the destination before the
  // origin. Text added after the kludges without a line end still comes back as a last line.
  const std::vector<std::string> expected = {"Hello John.", "\x01MSGID: 2:250/100 1", "\x01TOPT 4",
                                             "\x01INTL 3:251/101 2:250/100", "no line end"};
  EXPECT_EQ(lines, expected);

  // Either name may match. The second one matches here, whatever its case.
  base->FindAddressedFirst("nobody", "JOHN SMITH");
  EXPECT_EQ(base->CurrentNumber(), 2);
  // Once the message is marked received, a search by addressee no longer finds it, even without a
  // header rewrite.
  base->MarkReceived(true);
  base->FindAddressedFirst("john smith", "");
  EXPECT_FALSE(base->AddressedFound());

  // There is no file numbered 9, so ReadHeader reports kNoSuchMessage.
  base->SetCurrent(9);
  EXPECT_EQ(base->ReadHeader(), stored_msg::kNoSuchMessage);
  base->SetCurrent(2);
  // Deleting the only message removes its file and leaves the directory empty.
  base->DeleteCurrent();
  EXPECT_TRUE(Names().empty());
}

TEST_F(StoredMsgTest, OtherDateFormsAndLastRead) {
  struct Case {
    const char* field;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {"05 Mar 95  14:07:00", "03-05-95", "14:07"},
      {"Sun  5 Mar 95 14:07", "03-05-95", "14:07"},
      {"03-05-95 14:07", "03-05-95", "14:07"},
      {"garbage", "09-06-89", "19:76"},
  };
  for (const Case& c : cases) {
    // A 190-byte header (144 zero bytes of names and subject, the 20-byte date field under test,
    // 26 zero bytes for the rest), then text. Each readable form yields mm-dd-yy and hh:mm.
    WriteFile(dir_ / "7.msg", std::string(144, '\0') + Field(c.field, 20) + std::string(26, '\0') + "text");
    auto base = Open();
    base->SetCurrent(7);
    ASSERT_EQ(base->ReadHeader(), 0);
    EXPECT_EQ(base->TakeDate(), c.date) << c.field;
    EXPECT_EQ(base->TakeTime(), c.time) << c.field;
  }
  auto base = Open();
  EXPECT_EQ(base->LastReadOf(3), 0);
  base->PutLastRead(3, 7);
  EXPECT_EQ(base->LastReadOf(3), 7);
  // User 3's lastread sits in a 2-byte slot at offset 6, with the slots before it zero.
  EXPECT_EQ(ReadFile(dir_ / "LastRead"), Zeros(6) + U16(7));
}

}  // namespace
}  // namespace vs::poster
