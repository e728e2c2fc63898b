#include "poster/message_base.h"

namespace vs::poster {

bool MessageBase::BaseExists() { return false; }
bool MessageBase::LockBase() { return false; }
bool MessageBase::UnlockBase() { return false; }
void MessageBase::PutCost(std::uint16_t) {}

void MessageBase::AddText(std::string_view text) {
  for (char c : text) AddChar(static_cast<std::uint8_t>(c));
}

void MessageBase::AddLine(std::string_view text) {
  AddText(text);
  AddChar(kCarriageReturn);
}

void MessageBase::AddKludge(std::string_view line) { AddLine(line); }

std::string MessageBase::NextLine(std::size_t max_length) {
  bool drop_leading_blank = line_open_;  // the line continues a wrapped one
  line_open_ = true;
  std::string line;
  bool blank_met = false;
  std::size_t length_at_blank = 0;
  std::int32_t position_after_blank = 0;
  while (!TextEnded()) {
    const std::int32_t position_before = TextPos();
    const std::uint8_t c = NextChar();
    if (c == 0 || c == kLineFeed || c == kSoftLineEnd) continue;
    if (c == kCarriageReturn) {
      line_open_ = false;
      return line;
    }
    if (line.size() >= max_length) {
      // c does not fit: wrap after the last blank, or at the limit.
      if (c == ' ') return line;
      if (blank_met) {
        line.resize(length_at_blank);
        SetTextPos(position_after_blank);
      } else {
        SetTextPos(position_before);
      }
      return line;
    }
    if (c == ' ') {
      if (line.empty() && drop_leading_blank) {
        drop_leading_blank = false;
        continue;
      }
      blank_met = true;
      length_at_blank = line.size() + 1;
      line.push_back(' ');
      position_after_blank = TextPos();
      continue;
    }
    line.push_back(static_cast<char>(c));
  }
  return line;
}

bool MessageBase::LineWrapped() { return line_open_; }
std::uint16_t MessageBase::TakeCost() { return 0; }
MsgNumber MessageBase::TakeNextReply() { return 0; }
void MessageBase::PutNextReply(MsgNumber) {}
void MessageBase::MarkExport(bool) {}
MsgNumber MessageBase::DisplayNumber() { return TakeMsgNumber(); }

}  // namespace vs::poster
