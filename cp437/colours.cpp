/*
 * Looks up the name that forms and configuration files give each of the 16 text-mode colours.
 */
#include "cp437/colours.h"

namespace vs::cp437 {

std::string_view ColourName(int colour) {
  static constexpr std::string_view kNames[16] = {"black",      "blue",           "green",         "cyan",
                                                  "red",        "magenta",        "brown",         "bright gray",
                                                  "dark gray",  "bright blue",    "bright green",  "bright cyan",
                                                  "bright red", "bright magenta", "bright yellow", "bright white"};
  // Numbers outside 0-15 get an empty name, so 16 gives empty rather than wrapping to black.
  return colour >= 0 && colour < 16 ? kNames[colour] : std::string_view{};
}

}  // namespace vs::cp437
