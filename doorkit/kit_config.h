#pragma once
// VOSTRAND.CFG: the keyword file the setup program writes for the kit.
// Unknown keywords are ignored; a missing file gives the defaults.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/kit.h"

namespace vs::doorkit {

struct PagingHours {
  int start = 8 * 60;  // minutes after midnight
  int end = 22 * 60;
};

struct KitConfig {
  std::string system_name;
  std::string sysop_name;
  std::string door_dir;
  std::string swapping_dir;
  bool swapping_disabled = false;
  std::array<PagingHours, 7> paging{};  // Sunday first
  int page_duration = 10;               // seconds of beeps
  int maximum_door_time = 0;            // minutes; 0 = no limit of its own
  std::string locked_bps;
  bool no_fossil = false;
  int inactivity_timeout = 300;           // seconds; 0 = none
  std::uint8_t chat_user_colour = 0x01;   // blue on black
  std::uint8_t chat_sysop_colour = 0x02;  // green on black
  // The door's own keywords, kept by the setup program when it rewrites the
  // file: "CallerName Alias|RealName", "FilesBbs OneLine|MultiLine",
  // "BbsTakesCreditBack Yes|No", "AfterDelivery <program> [arguments]",
  // "AnswerRates Show|Hide".
  NameChoice caller_name = NameChoice::kAlias;
  bool files_bbs_multi_line = false;
  bool answer_rates = true;            // "AnswerRates Show|Hide": the selection screen's rates from the history
  Charset charset = Charset::kDetect;  // the callers' screens, unless the door says
  // The sysop's BBS reads the credit back from EXITINFO.BBS although it is
  // one (Synchronet) whose own build does not.
  bool bbs_takes_credit_back = false;
  // vsdscan runs this after it delivered a file into the file area, with
  // the file, the directory and the description as three more arguments;
  // words split at blanks, "double quotes" keep blanks in a word. Empty:
  // nothing is run.
  std::vector<std::string> after_delivery;
};

struct ConfigResult {
  KitConfig config;
  bool found = false;
  std::vector<std::string> warnings;  // values that could not be read (defaults kept)
};

// Reads the file text (CR LF or LF lines).
ConfigResult ParseKitConfig(std::string_view text);
// Reads the file by DOS path text; a missing file is not an error.
ConfigResult ReadKitConfig(std::string_view dos_path);

// Inside the paging hours of that weekday at that minute of the day. Equal
// start and end mean no paging; a start after the end runs past midnight.
bool WithinPagingHours(const PagingHours& hours, int minute_of_day);

}  // namespace vs::doorkit
