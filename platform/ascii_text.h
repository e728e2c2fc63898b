#pragma once
// Case rules for ASCII letters only: CP437 bytes above 0x7F are letters of
// other alphabets and drawing characters whose case DOS never changed.
#include <string>
#include <string_view>

namespace vs::platform {

std::string UpperAscii(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Whether the first bytes of a file read as text (a file listing): no NUL
// and few other control bytes (CR, LF, tab, form feed, escape and ^Z are
// text). Nothing at all is no text.
bool LooksLikeText(std::string_view first_bytes);

}  // namespace vs::platform
