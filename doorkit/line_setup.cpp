/*
 * Decides at start-up which descriptors carry the caller's line and which character set to use,
 * and reports early problems on standard error. ChooseLineEnds starts from the settings'
 * descriptors or standard input and output. It moves both ends to the drop file's handle when
 * UseDropSocket agrees and no input descriptor was handed in. DropNamesOpenSocket feeds both that
 * choice and the -SOCKET check.
 */
#include "doorkit/line_setup.h"

#include <unistd.h>

namespace vs::doorkit {
namespace {

constexpr int kCharsetProbeMs = 1000;  // a terminal answers in a round trip

}  // namespace

bool DropNamesOpenSocket(const DropData& drop) {
  // Whatever the comm type says: WWIV writes 0 (local) for its socket doors.
  return drop.kind == kDropDoor32 && IsSocket(drop.comm_handle);
}

bool ChooseLineEnds(const KitSettings& settings, const DropData& drop, bool local_mode, bool stdin_is_terminal,
                    LineEnds* ends, std::string* error) {
  ends->input_fd = settings.input_fd >= 0 ? settings.input_fd : STDIN_FILENO;
  ends->output_fd = settings.output_fd >= 0 ? settings.output_fd : STDOUT_FILENO;
  const bool socket_named = DropNamesOpenSocket(drop);
  // Local mode lets -SOCKET pass without a socket, and the standard or handed-in descriptors stay.
  if (settings.line == LineChoice::kSocket && !socket_named && !local_mode) {
    *error = "Drop file " + drop.file_path + " names no open socket, which -SOCKET asks for";
    return false;
  }
  // An input descriptor handed in by the settings wins over the socket; otherwise input and output
  // share the one socket handle.
  if (settings.input_fd < 0 && UseDropSocket(settings.line, stdin_is_terminal, socket_named)) {
    ends->input_fd = ends->output_fd = drop.comm_handle;
    ends->on_drop_socket = true;
  }
  return true;
}

Charset ChooseCallerCharset(Charset chosen, bool graphics, Connection& line, std::string* typed) {
  if (chosen != Charset::kDetect) return chosen;
  // Only a graphics-capable caller is probed; detection may wait up to kCharsetProbeMs for an
  // answer.
  return graphics ? DetectCharset(line, kCharsetProbeMs, typed) : Charset::kCp437;
}

void EarlyMessage(const std::string& text) {
  std::string message;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Control bytes and CP437 high bytes become '?', so "a\tb" prints as "a?b".
    message += u >= 0x20 && u < 0x7F ? c : '?';
  }
  message += "\r\n";
  // A short or failed write is not retried or reported.
  [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, message.data(), message.size());
}

}  // namespace vs::doorkit
