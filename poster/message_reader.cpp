/*
 * Defaults for the optional reader operations, and NextLine, which breaks the text read through
 * NextChar, TextPos and SetTextPos into display lines.
 */
#include "poster/message_reader.h"

namespace vs::poster {

bool MessageReader::BaseExists() { return false; }
bool MessageReader::LockBase() { return false; }
bool MessageReader::UnlockBase() { return false; }
void MessageReader::PutCost(std::uint16_t) {}

std::string MessageReader::NextLine(std::size_t max_length) {
  // line_wrapped_ stays set until a carriage return ends the line, so text that ends without one
  // also reports wrapped.
  bool drop_leading_blank = line_wrapped_;  // the line continues a wrapped one
  line_wrapped_ = true;
  std::string line;
  bool blank_met = false;
  std::size_t length_at_blank = 0;
  std::int32_t position_after_blank = 0;
  while (!TextEnded()) {
    const std::int32_t position_before = TextPos();
    const std::uint8_t c = NextChar();
    if (c == 0 || c == kLineFeed || c == kSoftLineEnd) continue;
    if (c == kCarriageReturn) {
      line_wrapped_ = false;
      return line;
    }
    // E.g. max_length 5, "ab cdef": "ab " is kept with its blank, the position goes back to after
    // the blank, and the next call starts at "cdef".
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
      // Only one leading blank of a continued line is dropped; later blanks stay.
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

bool MessageReader::LineWrapped() { return line_wrapped_; }
std::uint16_t MessageReader::TakeCost() { return 0; }
MsgNumber MessageReader::TakeNextReply() { return 0; }
void MessageReader::PutNextReply(MsgNumber) {}
MsgNumber MessageReader::DisplayNumber() { return TakeMsgNumber(); }

}  // namespace vs::poster
