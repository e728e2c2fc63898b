#pragma once
// Case rules for ASCII letters only: CP437 bytes above 0x7F are letters of
// other alphabets and drawing characters whose case DOS never changed.
#include <string>
#include <string_view>

namespace vs::platform {

// These never consult the C locale: under tr_TR "i" would become a dotted
// capital I, and a Latin-1 locale would count 0xC4 as a letter.
char UpperAsciiChar(char c);
char LowerAsciiChar(char c);
std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool IsAsciiLetter(char c);
bool IsAsciiLetterOrDigit(char c);

// text without the blanks (space, tab, CR, LF, VT, FF) at either end.
std::string_view Trim(std::string_view text);

// Whether the first bytes of a file read as text (a file listing): no NUL
// and few other control bytes (CR, LF, tab, form feed, escape and ^Z are
// text). Nothing at all is no text.
bool LooksLikeText(std::string_view first_bytes);

}  // namespace vs::platform
