#pragma once
// The message-base targets: one input holds the files of a base (in the
// format's fixed order, split at kFileSeparator) behind one byte of choices.
// The base is opened and read through every reading call, and when the
// choice byte says so, a message is posted into it as the poster does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "poster/message_area.h"

namespace vs::fuzz {

struct BaseLayout {
  char letter;                     // the poster's area letter
  std::string area_prefix;         // before the directory in the area text
  std::string area_suffix;         // after it
  std::vector<std::string> files;  // relative to the directory, in input order
};

inline constexpr std::uint8_t kPostMessage = 0x01;

// The base of that layout in the scratch directory, opened; a format whose
// opening does not make a missing base gets it made first. Null on failure.
std::unique_ptr<poster::MessageArea> OpenOrCreateBase(const BaseLayout& layout);

// Every reading call of the base over all its messages, bounded.
void ReadWholeBase(poster::MessageArea& base, std::uint8_t choices);

int FuzzMessageBase(const BaseLayout& layout, const std::uint8_t* data, std::size_t size);

// The layouts of the five formats, shared with the seed maker.
const BaseLayout& JamLayout();
const BaseLayout& SquishLayout();
const BaseLayout& HudsonLayout();
const BaseLayout& EzycomLayout();
const BaseLayout& StoredMsgLayout();

}  // namespace vs::fuzz
