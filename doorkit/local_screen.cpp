/*
 * Builds the local status line in the style of a BBS personality and writes CP437 output straight
 * to the local terminal. StatusLine only formats. LocalScreen::StatusUpdate wraps that text in a
 * terminal title sequence, but only when it differs from the last text it returned, so repeated
 * calls with unchanged caller and minutes yield nothing to send.
 */
#include "doorkit/local_screen.h"

#include <unistd.h>

#include "cp437/cp437.h"
#include "platform/environment.h"

namespace vs::doorkit {

std::string KnownPersonality(std::string_view personality) {
  const bool known = personality == "RemoteAccess" || personality == "PCBoard" || personality == "Wildcat";
  // Matching is exact and case-sensitive: "pcboard" falls back to "Default".
  return known ? std::string(personality) : "Default";
}

std::string StatusLine(std::string_view personality, std::string_view banner, const KitCaller& caller,
                       int minutes_left) {
  const std::string minutes = std::to_string(minutes_left);
  const std::string b(banner);
  const std::string& name = caller.name;
  std::string status;
  if (personality == "RemoteAccess") {
    status = name + "  Sec: " + std::to_string(caller.security) + "  Time: " + minutes + "  " + b;
  } else if (personality == "PCBoard") {
    // For node 2, security 100, 45 minutes, name "Guest" and banner "Door" this gives "(2) Guest -
    // Sec 100 - 45 min - Door".
    status = "(" + std::to_string(caller.node) + ") " + name + " - Sec " + std::to_string(caller.security) + " - " +
             minutes + " min - " + b;
  } else if (personality == "Wildcat") {
    status = b + " | " + name + " | Level " + std::to_string(caller.security) + " | " + minutes + " min";
  } else {
    status = b + "  " + name + "  " + minutes + " min left";
  }
  for (char& ch : status) {
    // Blanking control bytes keeps a BEL or ESC inside the name or banner from ending the title
    // sequence early or starting another.
    if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
  }
  return status;
}

std::string LocalScreen::StatusUpdate(const KitCaller& caller, int minutes_left) {
  std::string status = StatusLine(personality_, banner_, caller, minutes_left);
  // shown_ starts empty, so the first call returns a sequence; after that only a changed status
  // does.
  if (status == shown_) return {};
  shown_ = status;
  // OSC 2 ... BEL sets the terminal's window title.
  return "\x1b]2;" + status + "\x07";
}

void WriteLocalTerminal(std::string_view cp437_bytes) {
  // Conversion happens only in a UTF-8 locale; otherwise the CP437 bytes go out unchanged.
  const std::string text = platform::LocaleIsUtf8() ? cp437::Cp437ToUtf8(cp437_bytes) : std::string(cp437_bytes);
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + sent, text.size() - sent);
    // A failed or zero-byte write ends the loop, and the rest of the text is not sent.
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace vs::doorkit
