#pragma once
// The format of message base that an area letter names.
#include <memory>

#include "poster/message_area.h"

namespace vs::poster {

// The letter is taken without regard to case: J JAM, H Hudson, S Squish,
// E Ezycom, F stored-message directory. Null when the letter names no
// format or the object cannot be made.
std::unique_ptr<MessageArea> MakeMessageArea(char area_letter);

}  // namespace vs::poster
