/*
 * Chooses the log form from the environment and turns DOS log text into that form.
 */
#include "cp437/log_text.h"

#include <cstdlib>

#include "cp437/cp437.h"
#include "platform/ascii_text.h"

namespace vs::cp437 {

LogForm LogFormFromEnvironment() {
  const char* value = std::getenv("VOSTRAND_LOG_FORM");
  return value != nullptr && platform::EqualsIgnoreCase(value, "dos") ? LogForm::kDos : LogForm::kUtf8;
}

std::string LogText(std::string_view dos_text, LogForm form) {
  if (form == LogForm::kDos) return std::string(dos_text);
  std::string without_cr;
  without_cr.reserve(dos_text.size());
  for (char c : dos_text) {
    // Dropping every CR turns CR LF into LF and removes lone CRs as well.
    if (c != '\r') without_cr += c;
  }
  return Cp437ToUtf8(without_cr);
}

}  // namespace vs::cp437
