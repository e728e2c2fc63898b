#pragma once
// The form of the log files. The sysop reads them on Linux with tail, less
// and grep, so they are UTF-8 with LF line ends by default;
// VOSTRAND_LOG_FORM=dos keeps the DOS bytes (CP437, CR LF) for tools that
// want those.
#include <string>
#include <string_view>

namespace vs::cp437 {

enum class LogForm { kUtf8, kDos };

// From VOSTRAND_LOG_FORM: "dos" (any case) gives kDos, anything else kUtf8.
LogForm LogFormFromEnvironment();

// dos_text is what a DOS log would hold (CP437, CR LF). kDos keeps it; kUtf8
// drops the carriage returns and translates the rest to UTF-8.
std::string LogText(std::string_view dos_text, LogForm form);

}  // namespace vs::cp437
