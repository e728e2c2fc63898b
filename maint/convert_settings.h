#pragma once
// CONVERT's settings and the switches that set them.
#include <cstdint>
#include <string>
#include <vector>

namespace vs::maint {

inline constexpr int kAutoDescColumn = -1;        // index 32 or 35, by the line
inline constexpr int kSecondLineDescription = 0;  // description on the lines below
inline constexpr std::int32_t kNoSizeLimit = 10000000;

struct ConvertSettings {
  bool show = false;
  bool append = false;
  bool no_high = false;    // drop CP437 bytes 128-255 from descriptions
  bool bad_log = false;    // log excluded files (only together with show)
  bool test_only = false;  // convert and report, write nothing
  // Any of /C, /L, /F, /B, /12, /D: the listing is read by these columns
  // exactly; without them its layout is found from the listing itself.
  bool layout_given = false;
  int desc_column = kAutoDescColumn;  // or kSecondLineDescription, or an index
  std::int32_t skip_lines = 0;
  std::int32_t size_limit_kb = kNoSizeLimit;
  int name_column = 0;
  std::int32_t end_line = 0;  // outside 1..line total: to the end
  bool fixed_name = false;    // the name is 12 fixed columns, blanks dropped
  unsigned char continuation_mark = ' ';
};

// Applies one switch argument; an argument that fits no switch is ignored.
void ApplyConvertSwitch(const std::string& argument, ConvertSettings& settings);

ConvertSettings ParseConvertSwitches(const std::vector<std::string>& arguments);

}  // namespace vs::maint
