/*
 * Splits an area text into its leading board number and the directory after it, and flags a
 * directory that is too long instead of cutting it.
 */
#include "poster/format_helpers.h"

#include "platform/dos_path.h"
#include "poster/text_routines.h"

namespace vs::poster {

AreaPath SplitAreaPath(std::string_view text, std::size_t digits, std::size_t max_dir) {
  AreaPath area;
  area.number = NumberOrZero(CutTo(text, digits));
  std::string_view dir = text.size() > digits ? text.substr(digits) : std::string_view();
  area.fits = dir.size() <= max_dir;
  area.directory = platform::WithTrailingBackslash(dir);
  return area;
}

}  // namespace vs::poster
