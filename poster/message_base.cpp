/*
 * Defaults shared by every format: text goes character by character through AddChar, a kludge is
 * stored as an ordinary line, export marking is ignored, and opening never creates.
 */
#include "poster/message_base.h"

namespace vs::poster {

MsgError MessageBase::OpenCreatingMissing() { return OpenBase(); }

void MessageBase::AddText(std::string_view text) {
  for (char c : text) AddChar(static_cast<std::uint8_t>(c));
}

void MessageBase::AddLine(std::string_view text) {
  AddText(text);
  AddChar(kCarriageReturn);
}

void MessageBase::AddKludge(std::string_view line) { AddLine(line); }
void MessageBase::MarkExport(bool) {}

}  // namespace vs::poster
