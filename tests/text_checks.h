#pragma once
// Checks on the text a program left: its console, its log, its files.
#include <string>

namespace vs::testing {

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace vs::testing
