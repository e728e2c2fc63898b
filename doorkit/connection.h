#pragma once
// The caller's line: a pair of descriptors (stdio, a DOOR32.SYS socket, or
// the local terminal). Output is buffered until the door waits for input; a
// socket is spoken to as telnet; a terminal is put in raw mode and restored;
// the local terminal speaks UTF-8 (CP437 translated both ways) when its
// locale asks for it. End of
// input, EIO, EPIPE and the like mark the line lost.
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

#include "doorkit/input_decoder.h"
#include "doorkit/kit.h"

namespace vs::doorkit {

class Connection {
 public:
  enum class Read { kData, kTimeout, kLost, kInterrupted };

  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Open(int input_fd, int output_fd, bool utf8_screen);
  bool is_open() const { return input_fd_ >= 0; }
  bool telnet() const { return telnet_; }
  bool lost() const { return lost_; }
  void SetUtf8(bool utf8_screen) { utf8_ = utf8_screen; }
  // Input as it comes (telnet removed), not decoded by the charset: for the
  // character-set probe, whose answer decides how to decode.
  void SetRawInput(bool raw) { raw_input_ = raw; }

  void Write(std::string_view cp437);
  // Sends the buffer; false when the line is (or turns out) lost.
  bool Flush();
  // Flushes, then waits up to timeout_ms for input; bytes gets it with
  // telnet commands removed, in CP437. A CP437 caller's byte that may begin
  // a UTF-8 sequence comes when the next byte shows what it is, or when the
  // wait ends without one.
  Read ReadInput(int timeout_ms, std::string* bytes);
  // Caller's bytes (telnet already removed) to CP437 by the screen's charset.
  std::string DecodeText(std::string_view bytes);
  // Hangs up a socket line.
  void Hangup();
  void RestoreTerminal();

 private:
  void MakeRaw();

  int input_fd_ = -1;
  int output_fd_ = -1;
  bool telnet_ = false;
  bool utf8_ = false;
  bool lost_ = false;
  bool raw_input_ = false;
  std::string buffer_;
  TelnetDecoder telnet_decoder_;
  Utf8Decoder utf8_decoder_;
  Cp437InputDecoder cp437_decoder_;
  // The terminal's settings before raw mode, restored by the exit path (and
  // by the destructor, for a line the exit path never reaches).
  std::optional<struct termios> saved_terminal_;
  int saved_fd_ = -1;
};

// Whether the caller is reached through the socket a DOOR32.SYS names rather
// than standard input and output. A BBS that relays the call through a pty
// may still leave its socket open in the door (Magicka's stdio doors): then
// the pty is the line, since reading the socket too would split the keys
// between door and BBS.
bool UseDropSocket(LineChoice choice, bool stdin_is_terminal, bool open_socket_named);

// The BBS's own way for a door to end the call, where it has one: Synchronet
// hangs up when the node directory it names in SBBSNODE holds "hangup.now".
// Result: what was done, for the log (empty when the BBS has no such way).
std::string AskBbsToHangUp();
bool BbsTakesHangUpRequest();

bool IsSocket(int fd);

}  // namespace vs::doorkit
