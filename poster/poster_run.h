#pragma once
// The poster's run: command line, control lines of the text files, and one
// message per text file into the area that "/A" names.
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "poster/message_base.h"

namespace vs::poster {

struct PostSettings {
  std::string area_spec;  // format letter, then the format's path text
  std::string from_name = "Vostrand";
  std::string to_name = "All";
  std::string subject = "Your File Request Has Arrived";
  NetAddress orig_address;
  NetAddress dest_address;
  std::string text_pattern = "VOSTRAND.TMP";
  bool private_flag = true;
  bool delete_after = true;
};

// Applies the switch letter (F, T, S, O, D, P, E, and A when allowed) with
// its value. False when the letter is not one of them.
bool ApplySetting(PostSettings& settings, char letter, std::string_view value, bool area_allowed);

// Applies one command-line parameter; an unknown switch is reported on the
// console as "Invalid cmd line param: " and the parameter.
void ApplyParameter(PostSettings& settings, std::string_view parameter, std::ostream& console);

// Posts one text file (host path) and deletes it; failures are reported on
// the console and never stop the run.
void PostTextFile(PostSettings& settings, const std::string& path, std::ostream& console);

// The whole program. Result: the exit code (1 without parameters, else 0).
int RunPoster(const std::vector<std::string>& parameters, std::ostream& console);

// The console's small filled square (CP437 254): UTF-8 when the locale says so.
std::string ConsoleSquare();

}  // namespace vs::poster
