/*
 * Turns CONVERT's command-line switches into ConvertSettings, one argument at a time. Each
 * argument is upper-cased, and the word switches must match whole. The rest are found by a "/" or
 * "-" key anywhere in the argument, with any number read from the third character on. Every key
 * switch but /K marks the layout as given, while a word switch or an unknown argument leaves that
 * mark as it was.
 */
#include "maint/convert_settings.h"

#include <cstdint>
#include <string_view>

#include "platform/ascii_text.h"

namespace vs::maint {
namespace {

// The number from the third character on, read as atol reads it (blanks, a
// sign, digits up to the first other character; none gives 0), held within
// 32 bits.
std::int32_t NumberFromThirdCharacter(std::string_view argument) {
  // A bare key such as "/C" gives 0.
  if (argument.size() <= 2) return 0;
  std::string_view text = argument.substr(2);
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // The value stops one past INT32_MAX, so long digit runs never overflow and a negative run
    // still reaches INT32_MIN exactly. For example, "/L99999999999" gives INT32_MAX and
    // "/B-99999999999" gives INT32_MIN.
    if (value > INT32_MAX) value = INT32_MAX + std::int64_t{1};
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// This is a substring search, so the key may stand anywhere in the argument. The order of the
// tests in ApplyConvertSwitch decides which switch an argument holding several keys sets.
bool HasKey(std::string_view upper, std::string_view key) {
  return upper.find(std::string("/") + std::string(key)) != std::string_view::npos ||
         upper.find(std::string("-") + std::string(key)) != std::string_view::npos;
}

std::int32_t AtLeastZero(std::int32_t value) { return value < 0 ? 0 : value; }
// Turns a 1-based column into an index: "/C33" gives 32, while "/C1", "/C0" and negatives all give
// 0, the value of kSecondLineDescription.
std::int32_t ColumnIndex(std::int32_t number) { return number <= 1 ? 0 : number - 1; }

}  // namespace

void ApplyConvertSwitch(const std::string& argument, ConvertSettings& settings) {
  const std::string upper = platform::UpperAscii(argument);
  bool layout = true;
  if (upper == "/SHOW" || upper == "-SHOW") {
    settings.show = true;
    layout = false;
  } else if (upper == "/APPEND" || upper == "-APPEND") {
    settings.append = true;
    layout = false;
  } else if (upper == "/NOHIGH" || upper == "-NOHIGH") {
    settings.no_high = true;
    layout = false;
  } else if (upper == "/BADLOG" || upper == "-BADLOG") {
    settings.bad_log = true;
    layout = false;
  } else if (upper == "/TEST" || upper == "-TEST") {
    settings.test_only = true;
    layout = false;
  } else if (HasKey(upper, "C")) {
    settings.desc_column = ColumnIndex(NumberFromThirdCharacter(upper));
  } else if (HasKey(upper, "L")) {
    settings.skip_lines = AtLeastZero(NumberFromThirdCharacter(upper));
  } else if (HasKey(upper, "K")) {
    settings.size_limit_kb = AtLeastZero(NumberFromThirdCharacter(upper));
    layout = false;  // a limit, not a layout
  } else if (HasKey(upper, "F")) {
    settings.name_column = ColumnIndex(NumberFromThirdCharacter(upper));
  } else if (HasKey(upper, "B")) {
    // The number is kept as given, negatives included; SetReadingRange ignores it unless it lies
    // within the listing's pieces.
    settings.end_line = NumberFromThirdCharacter(upper);
  } else if (HasKey(upper, "12")) {
    settings.fixed_name = true;
  } else if (HasKey(upper, "D")) {
    // The mark is the third character of the upper-cased argument, so "/Dx" gives 'X'; a bare "/D"
    // gives 0.
    settings.continuation_mark = upper.size() > 2 ? static_cast<unsigned char>(upper[2]) : 0;
  } else {
    layout = false;
  }
  // Once set, layout_given stays set whatever later switches follow.
  settings.layout_given = settings.layout_given || layout;
}

ConvertSettings ParseConvertSwitches(const std::vector<std::string>& arguments) {
  ConvertSettings settings;
  for (const std::string& argument : arguments) ApplyConvertSwitch(argument, settings);
  return settings;
}

}  // namespace vs::maint
