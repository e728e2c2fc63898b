#pragma once
// The one file-name pattern rule of the suite (the door's file search and
// BADFILE.VSD): "?" takes one character; a run of "*" matches the rest when
// the pattern ends there, lets a following "?" take the next character, and
// otherwise skips to the FIRST occurrence of the next pattern character, never
// trying a later one (so *.ZIP does not match A.B.ZIP); any other character
// must match itself. Pattern and name must end together. Compared byte for
// byte: callers upper-case both first where case is to be ignored.
#include <string_view>

namespace vs::records {

bool WildMatch(std::string_view pattern, std::string_view name);

}  // namespace vs::records
