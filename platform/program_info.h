#pragma once
// What every program answers before it acts: --help, -h and --version; and
// how a command line tells a host path from a DOS "/" switch.
#include <string>
#include <string_view>
#include <vector>

namespace vs::platform {

// The version every program shows, from the project's version in CMake.
inline constexpr const char* kSuiteVersion = VS_VERSION;

enum class InfoRequest { kNone, kHelp, kVersion };

// "--help" or "-h" asks for the usage, "--version" for the version; the
// first such argument wins.
InfoRequest FindInfoRequest(const std::vector<std::string>& args);

// "vsdscan (Vostrand) 1.01" and a line end.
std::string VersionText(std::string_view program);

// Prints the usage (--help, -h) or the version (--version) on standard
// output and gives 0; gives kGoOn when the arguments ask for neither.
inline constexpr int kGoOn = -1;
int AnswerInfoRequest(const std::vector<std::string>& args, std::string_view program, std::string_view usage);

// "<program>: unknown option <arg>", then the usage, on standard error;
// gives exit_code.
int RefuseOption(std::string_view program, std::string_view arg, std::string_view usage, int exit_code);

// "--word": a Linux option, never one of the DOS switches.
bool IsLongOption(std::string_view arg);

// "/srv/bbs/work/*.TMP": begins with "/", holds a second "/", and the part
// before the last "/" is an existing directory. Anything else beginning with
// "/" stays a switch, so "/AJ/srv/bbs/msg/notice" is still a switch.
bool IsHostPathArgument(std::string_view arg);

// Empty when the DOS path has no drive or its drive is mapped; otherwise the
// message that names the drive and VOSTRAND_DRIVES.
std::string DriveMapError(std::string_view dos_path);

}  // namespace vs::platform
