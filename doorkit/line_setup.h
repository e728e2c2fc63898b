#pragma once
// Setting up the caller's line at the start: which descriptors reach the
// caller (standard input/output, the DOOR32.SYS socket, or what a test hands
// in) and which character set the caller's screen shows.
#include <string>

#include "doorkit/charset.h"
#include "doorkit/connection.h"
#include "doorkit/drop_file.h"
#include "doorkit/kit.h"

namespace vs::doorkit {

// A DOOR32.SYS whose handle is an open socket in the door: the caller's
// telnet socket, whatever its comm type says.
bool DropNamesOpenSocket(const DropData& drop);

struct LineEnds {
  int input_fd = -1;
  int output_fd = -1;
  bool on_drop_socket = false;
};
// False, with *error for the caller, when -SOCKET asks for a socket the drop
// file does not name.
bool ChooseLineEnds(const KitSettings& settings, const DropData& drop, bool local_mode, bool stdin_is_terminal,
                    LineEnds* ends, std::string* error);

// The caller's character set: the door's option, else VOSTRAND.CFG's, else
// what the terminal shows. Only an ANSI terminal is asked; a plain one keeps
// CP437. *typed gets the keys typed during the question.
Charset ChooseCallerCharset(Charset chosen, bool graphics, Connection& line, std::string* typed);

// A line that reaches the caller before the drop file has told the
// terminal: plain ASCII, on standard error.
void EarlyMessage(const std::string& text);

}  // namespace vs::doorkit
