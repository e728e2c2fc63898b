/*
 * Turns VOSTRAND.CFG text into a KitConfig. Each trimmed line is split at its first blank or tab
 * into keyword and value, and ApplyLine matches the keyword without regard to case and stores the
 * value. A value it cannot read adds a warning, and the field keeps its default. ReadKitConfig
 * reads the file by DOS path, and a missing file or path quietly gives the defaults.
 * WithinPagingHours tests a minute of the day against one weekday's paging window.
 */
#include "doorkit/kit_config.h"

#include <charconv>

#include "cp437/colours.h"
#include "doorkit/read_file.h"
#include "platform/ascii_text.h"
#include "platform/dos_error.h"

namespace vs::doorkit {
namespace {

// A whole number from 0 up; *value is left alone otherwise.
bool ParseCount(std::string_view s, int* value) {
  s = platform::Trim(s);
  int parsed = 0;
  // from_chars takes a leading '-', so "-5" parses and is then refused by the sign test. "+5", "",
  // "12x" and numbers too large for an int fail here or at the end check.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), parsed);
  if (ec != std::errc() || end != s.data() + s.size() || parsed < 0) return false;
  *value = parsed;
  return true;
}

// "HH:MM" to minutes after midnight.
bool ParseTime(std::string_view s, int* minutes) {
  int hours = 0, mins = 0;
  const std::size_t colon = s.find(':');
  if (colon == std::string_view::npos || !ParseCount(s.substr(0, colon), &hours) ||
      !ParseCount(s.substr(colon + 1), &mins) || hours > 24 || mins > 59 || (hours == 24 && mins != 0)) {
    return false;
  }
  *minutes = hours * 60 + mins;
  return true;
}

bool ParseColourName(std::string_view s, int limit, int* colour) {
  // The foreground may be any of the 16 colours and the background only the first 8; the first
  // matching index wins.
  for (int c = 0; c < limit; ++c) {
    if (platform::EqualsIgnoreCase(platform::Trim(s), cp437::ColourName(c))) {
      *colour = c;
      return true;
    }
  }
  return false;
}

// "blue on black"
bool ParseChatColour(std::string_view s, std::uint8_t* attribute) {
  // " on " must be lower case with a blank on each side, so "blue ON black" is refused. "blue on
  // black" gives 1 | (0 << 4) = 0x01.
  const std::size_t on = s.find(" on ");
  int fg = 0, bg = 0;
  if (on == std::string_view::npos || !ParseColourName(s.substr(0, on), 16, &fg) ||
      !ParseColourName(s.substr(on + 4), 8, &bg)) {
    return false;
  }
  *attribute = static_cast<std::uint8_t>(fg | (bg << 4));
  return true;
}

// "Yes" or "No".
bool ParseYesNo(std::string_view s, bool* value) {
  // No trim is done here; ApplyLine is given values that ParseKitConfig has already trimmed.
  if (!platform::EqualsIgnoreCase(s, "Yes") && !platform::EqualsIgnoreCase(s, "No")) return false;
  *value = platform::EqualsIgnoreCase(s, "Yes");
  return true;
}

// Words at blanks; a word in double quotes keeps its blanks. An unclosed
// quote is refused rather than guessed at.
bool SplitCommand(std::string_view s, std::vector<std::string>* words) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ' || s[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') {
      if (s[i] != '"') {
        word += s[i++];
        continue;
      }
      // A quoted part joins the text on either side, so ab"c d"e becomes the one word "abc de",
      // and "" adds nothing to the word.
      const std::size_t close = s.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      word += s.substr(i + 1, close - i - 1);
      i = close + 1;
    }
    out.push_back(word);
  }
  // A blank value is refused, so after_delivery keeps what it had and a warning is added.
  if (out.empty()) return false;
  *words = std::move(out);
  return true;
}

constexpr std::string_view kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Returns false only for a value that is not understood. Unknown keywords return true and are
// ignored. SwappingDisable and NoFossil are switched on whatever their value, and the text
// keywords keep an empty value as given.
bool ApplyLine(std::string_view keyword, std::string_view value, KitConfig& config) {
  if (platform::EqualsIgnoreCase(keyword, "SystemName")) {
    config.system_name = value;
  } else if (platform::EqualsIgnoreCase(keyword, "SysopName")) {
    config.sysop_name = value;
  } else if (platform::EqualsIgnoreCase(keyword, "DoorDir")) {
    config.door_dir = value;
  } else if (platform::EqualsIgnoreCase(keyword, "SwappingDir")) {
    config.swapping_dir = value;
  } else if (platform::EqualsIgnoreCase(keyword, "SwappingDisable")) {
    config.swapping_disabled = true;
  } else if (platform::EqualsIgnoreCase(keyword, "PageDuration")) {
    return ParseCount(value, &config.page_duration);
  } else if (platform::EqualsIgnoreCase(keyword, "MaximumDoorTime")) {
    return ParseCount(value, &config.maximum_door_time);
  } else if (platform::EqualsIgnoreCase(keyword, "LockedBPS")) {
    config.locked_bps = value;
  } else if (platform::EqualsIgnoreCase(keyword, "NoFossil")) {
    config.no_fossil = true;
  } else if (platform::EqualsIgnoreCase(keyword, "InactivityTimeout")) {
    return ParseCount(value, &config.inactivity_timeout);
  } else if (platform::EqualsIgnoreCase(keyword, "ChatUserColour")) {
    return ParseChatColour(value, &config.chat_user_colour);
  } else if (platform::EqualsIgnoreCase(keyword, "CallerName")) {
    if (platform::EqualsIgnoreCase(value, "Alias")) {
      config.caller_name = NameChoice::kAlias;
    } else if (platform::EqualsIgnoreCase(value, "RealName")) {
      config.caller_name = NameChoice::kRealName;
    } else {
      return false;
    }
  } else if (platform::EqualsIgnoreCase(keyword, "FilesBbs")) {
    if (platform::EqualsIgnoreCase(value, "OneLine") || platform::EqualsIgnoreCase(value, "MultiLine")) {
      config.files_bbs_multi_line = platform::EqualsIgnoreCase(value, "MultiLine");
    } else {
      return false;
    }
  } else if (platform::EqualsIgnoreCase(keyword, "AnswerRates")) {
    if (platform::EqualsIgnoreCase(value, "Show") || platform::EqualsIgnoreCase(value, "Hide")) {
      config.answer_rates = platform::EqualsIgnoreCase(value, "Show");
    } else {
      return false;
    }
  } else if (platform::EqualsIgnoreCase(keyword, "ChatSysopColour")) {
    return ParseChatColour(value, &config.chat_sysop_colour);
  } else if (platform::EqualsIgnoreCase(keyword, "BbsTakesCreditBack")) {
    return ParseYesNo(value, &config.bbs_takes_credit_back);
  } else if (platform::EqualsIgnoreCase(keyword, "AfterDelivery")) {
    return SplitCommand(value, &config.after_delivery);
  } else if (platform::EqualsIgnoreCase(keyword, "Charset")) {
    return ParseCharset(value, &config.charset);
  } else {
    for (int day = 0; day < 7; ++day) {
      // "PagingHours" is 11 characters long, so "MondayPagingHours" must be 6 + 11 = 17
      // characters. Its halves are then compared without regard to case.
      if (keyword.size() == kDays[day].size() + 11 &&
          platform::EqualsIgnoreCase(keyword.substr(0, kDays[day].size()), kDays[day]) &&
          platform::EqualsIgnoreCase(keyword.substr(kDays[day].size()), "PagingHours")) {
        // "08:00 22:00"; both empty (the setup program's "no paging") is
        // equal start and end.
        const std::size_t blank = value.find(' ');
        PagingHours hours;
        // A value that fails to parse leaves paging[day] as it was. An empty value stores 0-0,
        // which WithinPagingHours reads as no paging.
        if (value.empty()) {
          hours.start = hours.end = 0;
        } else if (blank == std::string_view::npos || !ParseTime(value.substr(0, blank), &hours.start) ||
                   !ParseTime(platform::Trim(value.substr(blank)), &hours.end)) {
          return false;
        }
        config.paging[day] = hours;
      }
    }
  }
  return true;
}

}  // namespace

ConfigResult ParseKitConfig(std::string_view text) {
  ConfigResult result;
  // found is set here for any parsed text, while ReadKitConfig's fall-back result keeps false.
  result.found = true;
  for (const std::string& raw : SplitLines(text)) {
    const std::string_view line = platform::Trim(raw);
    if (line.empty()) continue;
    const std::size_t blank = line.find_first_of(" \t");
    const std::string_view keyword = line.substr(0, blank);
    // A line with only a keyword gets an empty value, which the flag keywords accept and most
    // parsers refuse.
    const std::string_view value =
        blank == std::string_view::npos ? std::string_view() : platform::Trim(line.substr(blank));
    if (!ApplyLine(keyword, value, result.config)) {
      result.warnings.push_back("VOSTRAND.CFG: unreadable value in \"" + std::string(line) + "\", default kept");
    }
  }
  return result;
}

ConfigResult ReadKitConfig(std::string_view dos_path) {
  std::string text;
  const int rc = ReadWholeFile(dos_path, &text);
  if (rc == platform::kDosOk) return ParseKitConfig(text);
  ConfigResult result;
  // Only errors other than a missing file or path, such as a denied read, produce the warning.
  if (rc != platform::kDosFileNotFound && rc != platform::kDosPathNotFound) {
    result.warnings.push_back("Unable to read " + std::string(dos_path) + ", defaults used");
  }
  return result;
}

bool WithinPagingHours(const PagingHours& hours, int minute_of_day) {
  // With start 22:00 (1320) and end 06:00 (360), minute 30 passes the second test and minute 720
  // fails both.
  if (hours.start == hours.end) return false;
  if (hours.start < hours.end) return minute_of_day >= hours.start && minute_of_day < hours.end;
  return minute_of_day >= hours.start || minute_of_day < hours.end;
}

}  // namespace vs::doorkit
