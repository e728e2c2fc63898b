/*
 * Drives one message base from fuzz input. FuzzMessageBase writes the input's parts as the
 * layout's files in the scratch directory, opens the base without creating it and reads it through
 * ReadWholeBase. If the low bit of the choice byte is set, it posts one fixed message and reads
 * the base again. ReadWholeBase walks forward from message 1, then backward from the highest
 * number, then through messages addressed to a name. The forward and addressed walks read each
 * message fully through ReadCurrent. Every loop is capped, so a base whose links cycle still ends.
 */
#include "fuzz/message_base_driver.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "poster/base_factory.h"

namespace vs::fuzz {
namespace {

// Caps each walk in ReadWholeBase, so a damaged base whose chain loops back on itself still
// finishes.
constexpr int kMaxMessages = 64;
constexpr int kMaxLines = 512;

void ReadCurrent(poster::MessageArea& base) {
  // A nonzero result means the header could not be read, and the message's fields and text are
  // left untouched.
  if (base.ReadHeader() != 0) return;
  base.TakeFrom();
  base.TakeTo();
  base.TakeSubject();
  base.TakeCost();
  base.TakeDate();
  base.TakeTime();
  base.TakeReplyTo();
  base.TakeFirstReply();
  base.TakeNextReply();
  base.TakeMsgNumber();
  base.TakeOrig();
  base.TakeDest();
  base.TestLocal();
  base.TestPrivate();
  base.TestDeleted();
  base.TestExport();
  base.TestReceived();
  base.DisplayNumber();
  base.StartTextRead();
  for (int lines = 0; lines < kMaxLines && !base.TextEnded(); ++lines) {
    // A line asked for at width 79 must never come back longer; abort reports it to the fuzzer.
    if (base.NextLine(79).size() > 79) std::abort();
    base.LineWrapped();
    base.TextPos();
  }
  // Restarting the text makes the character read cover the same text the line read used, up to 256
  // characters.
  base.StartTextRead();
  for (int chars = 0; chars < 256 && !base.TextEnded(); ++chars) base.NextChar();
}

void PostMessage(poster::MessageBase& base) {
  base.StartNew();
  base.AddKludge("\x01MSGID: 2:280/464 12345678");
  base.AddLine("Your file request has arrived.");
  base.PutFrom("Vostrand");
  base.PutTo("Jane Doe");
  base.PutSubject("Your File Request Has Arrived");
  base.MarkPrivate(true);
  base.PutDate("03-05-95");
  base.PutTime("14:07:09");
  base.MarkLocal(true);
  base.MarkExport(true);
  base.PutOrig({2, 280, 464, 0});
  base.PutDest({2, 280, 464, 1});
  base.SaveNew();
}

}  // namespace

std::unique_ptr<poster::MessageArea> OpenOrCreateBase(const BaseLayout& layout) {
  std::unique_ptr<poster::MessageArea> base = poster::MakeMessageArea(layout.letter);
  base->AttachPath(layout.area_prefix + ScratchDir() + layout.area_suffix);
  // Creation is tried only when opening fails, and is followed by a second open. Null if creating
  // or reopening fails.
  if (base->OpenBase() != 0 && (base->CreateBase(0, 0) != 0 || base->OpenBase() != 0)) return nullptr;
  return base;
}

void ReadWholeBase(poster::MessageArea& base, std::uint8_t choices) {
  base.HighNumber();
  base.ActiveCount();
  base.SubAreaNumber();
  // The high nibble of the choice byte picks the last-read slot, 0 to 15; for example, 0x31 asks
  // for slot 3.
  base.LastReadOf(choices >> 4);
  int count = 0;
  for (base.StepFrom(1); count < kMaxMessages && base.StepValid(); base.StepNext(), ++count) {
    base.CurrentNumber();
    ReadCurrent(base);
  }
  count = 0;
  // The backward walk starts at the highest number and asks only for each message's number.
  base.SetCurrent(base.HighNumber());
  for (; count < kMaxMessages && base.StepValid(); base.StepPrevious(), ++count) base.CurrentNumber();
  count = 0;
  for (base.FindAddressedFirst("Jane Doe", "Sysop"); count < kMaxMessages && base.AddressedFound();
       base.FindAddressedNext(), ++count) {
    ReadCurrent(base);
  }
}

int FuzzMessageBase(const BaseLayout& layout, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choices = data[0];
  // The first byte holds the choices, and the rest splits into one part per file, in the layout's
  // order.
  const auto parts = SplitParts(AsText(data + 1, size - 1), layout.files.size());
  ClearScratch();
  for (std::size_t i = 0; i < layout.files.size(); ++i) {
    const std::string path = ScratchPath(layout.files[i]);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // An empty part stands for a missing file, so that opening meets both.
    if (!parts[i].empty()) WriteFile(path, parts[i]);
  }
  std::unique_ptr<poster::MessageArea> base = poster::MakeMessageArea(layout.letter);
  base->AttachPath(layout.area_prefix + ScratchDir() + layout.area_suffix);
  // Unlike OpenOrCreateBase, this never creates the base, so a base that cannot be opened ends the
  // input quietly.
  if (base->OpenBase() != 0) return 0;
  ReadWholeBase(*base, choices);
  if ((choices & kPostMessage) != 0) {
    PostMessage(*base);
    // A second full read checks that the base is still readable once the new message is in it.
    ReadWholeBase(*base, choices);
  }
  base->CloseBase();
  return 0;
}

const BaseLayout& JamLayout() {
  // The area text is the prefix, then the scratch directory, then the suffix: here, the directory
  // followed by /BASE.
  static const BaseLayout layout{'J', "", "/BASE", {"BASE.JHR", "BASE.JDT", "BASE.JDX", "BASE.JLR"}};
  return layout;
}

const BaseLayout& SquishLayout() {
  static const BaseLayout layout{'S', "", "/BASE", {"BASE.SQD", "BASE.SQI", "BASE.SQL"}};
  return layout;
}

const BaseLayout& HudsonLayout() {
  // The prefix goes before the directory, so the area text is 001, the scratch directory, then a
  // slash.
  static const BaseLayout layout{
      'H', "001", "/", {"MSGINFO.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS", "LastRead.Bbs"}};
  return layout;
}

const BaseLayout& EzycomLayout() {
  static const BaseLayout layout{
      'E', "0001", "/", {"AREA1/MsgH001.BBS", "AREA1/MsgT001.BBS", "MsgFast.Bbs", "MsgExprt.Bbs", "MsgCount.Bbs"}};
  return layout;
}

const BaseLayout& StoredMsgLayout() {
  static const BaseLayout layout{'F', "", "/", {"1.MSG", "2.MSG", "3.MSG", "LastRead"}};
  return layout;
}

}  // namespace vs::fuzz
