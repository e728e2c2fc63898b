#pragma once
// The sysop's screen in local mode: lines meant only for it, and the status
// line (the terminal's title) in the style of the BBS the door imitates. On a
// BBS connection nothing is shown here.
#include <string>
#include <string_view>

#include "doorkit/kit.h"

namespace vs::doorkit {

// "RemoteAccess", "PCBoard" and "Wildcat" have a style of their own; any
// other personality is "Default".
std::string KnownPersonality(std::string_view personality);

// The status line, control characters blanked.
std::string StatusLine(std::string_view personality, std::string_view banner, const KitCaller& caller,
                       int minutes_left);

class LocalScreen {
 public:
  void SetBanner(std::string banner) { banner_ = std::move(banner); }
  void SetPersonality(std::string_view personality) { personality_ = KnownPersonality(personality); }
  // The escape sequence that shows the status line when it changed since
  // the last one shown; empty otherwise.
  std::string StatusUpdate(const KitCaller& caller, int minutes_left);

 private:
  std::string banner_;
  std::string personality_ = "Default";
  std::string shown_;
};

// CP437 bytes to the local terminal straight (before the kit has a line),
// in UTF-8 when the locale asks for it.
void WriteLocalTerminal(std::string_view cp437_bytes);

}  // namespace vs::doorkit
