#pragma once
// Environment variables, host description and time-slice release.
#include <string>
#include <string_view>

namespace vs::platform {

std::string GetEnv(std::string_view name);  // empty when unset
bool HasEnv(std::string_view name);

// Whether the locale names UTF-8: the first of LC_ALL, LC_CTYPE and LANG
// that is set decides, as it does for the C library. Read from the
// variables, so a locale that is not installed still counts.
bool LocaleIsUtf8();

// "Linux 6.1" from uname: the host reported honestly.
std::string HostDescription();

void ReleaseTimeSlice();

// The current directory as a host path with a trailing "/".
std::string CurrentDirectory();

}  // namespace vs::platform
