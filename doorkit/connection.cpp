/*
 * Drives the caller's line over an input and an output descriptor. Open resets the decoders,
 * treats a socket input as telnet, and puts a terminal input into raw mode, saving its settings
 * for RestoreTerminal, which the destructor also runs. Write converts CP437 to UTF-8 for a UTF-8
 * screen, telnet-encodes for a socket and buffers the result. ReadInput flushes before it polls,
 * so pending output reaches the caller before the door waits. Any hard read or write failure sets
 * lost_, after which Write drops output and Flush returns false.
 */
#include "doorkit/connection.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "cp437/cp437.h"
#include "doorkit/hangup_signal.h"
#include "platform/ascii_text.h"
#include "platform/environment.h"
#include "platform/file.h"

namespace vs::doorkit {
namespace {

// Write flushes once this much is buffered, so a long screen goes out without waiting for the next
// read.
constexpr std::size_t kFlushAt = 4096;

}  // namespace

bool UseDropSocket(LineChoice choice, bool stdin_is_terminal, bool open_socket_named) {
  // Forced stdio never uses the socket, and forced socket only when it is open. On auto, an open
  // socket with a terminal on stdin (a pty relay) still gives false.
  switch (choice) {
    case LineChoice::kStdio: return false;
    case LineChoice::kSocket: return open_socket_named;
    case LineChoice::kAuto: break;
  }
  return open_socket_named && !stdin_is_terminal;
}

bool BbsTakesHangUpRequest() { return !platform::GetEnv("SBBSNODE").empty(); }

std::string AskBbsToHangUp() {
  if (!BbsTakesHangUpRequest()) return {};
  const std::string node_dir = platform::GetEnv("SBBSNODE");
  // SBBSNODE is non-empty here, so back() has a character; a slash is added only when the
  // directory lacks one.
  const std::string path = node_dir + (node_dir.back() == '/' ? "" : "/") + "hangup.now";
  platform::File file;
  platform::OpenFlags flags;
  flags.access = platform::Access::kWrite;
  flags.create = true;
  // Creating and closing the empty file is the whole request; a failure of either is reported.
  if (file.Open(path, flags) != 0 || file.Close() != 0) return "Unable to create " + path + " to end the call";
  return "Asked the BBS to end the call (" + path + ")";
}

bool IsSocket(int fd) {
  struct stat info {};
  return fd >= 0 && fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

Connection::~Connection() { RestoreTerminal(); }

void Connection::Open(int input_fd, int output_fd, bool utf8_screen) {
  input_fd_ = input_fd;
  output_fd_ = output_fd;
  utf8_ = utf8_screen;
  // Telnet is chosen once per Open, from the input descriptor alone.
  telnet_ = IsSocket(input_fd);
  lost_ = false;
  buffer_.clear();
  // Fresh decoders, so a half-decoded sequence from an earlier line cannot carry over.
  telnet_decoder_ = TelnetDecoder();
  utf8_decoder_ = Utf8Decoder();
  cp437_decoder_ = Cp437InputDecoder();
  MakeRaw();
}

void Connection::MakeRaw() {
  // Only a terminal is made raw, and only once, so a second Open cannot replace the saved settings
  // with raw ones.
  if (!isatty(input_fd_) || saved_terminal_) return;
  struct termios mode {};
  if (tcgetattr(input_fd_, &mode) != 0) return;
  saved_terminal_ = mode;
  saved_fd_ = input_fd_;
  cfmakeraw(&mode);
  // A read blocks for at least one byte with no timer; timeouts come from poll in ReadInput.
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  tcsetattr(input_fd_, TCSANOW, &mode);
}

void Connection::Write(std::string_view cp437) {
  if (lost_ || output_fd_ < 0) return;
  // The charset conversion comes first, so telnet encoding applies to the bytes actually sent.
  const std::string text = utf8_ ? cp437::Cp437ToUtf8(cp437) : std::string(cp437);
  buffer_ += telnet_ ? TelnetEncode(text) : text;
  if (buffer_.size() >= kFlushAt) Flush();
}

bool Connection::Flush() {
  std::size_t sent = 0;
  // Partial writes advance sent. EINTR retries unless a hangup was signalled, EAGAIN waits up to a
  // second for room, and any other result (including zero written) marks the line lost.
  while (!lost_ && sent < buffer_.size()) {
    const ssize_t n = write(output_fd_, buffer_.data() + sent, buffer_.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      if (HangupSignalled()) lost_ = true;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd p {
        output_fd_, POLLOUT, 0
      };
      if (poll(&p, 1, 1000) < 0 && errno == EINTR && HangupSignalled()) lost_ = true;
    } else {
      lost_ = true;  // EIO, EPIPE, ECONNRESET, or nothing written at all
    }
  }
  // The buffer is emptied even when lost, so unsent output is discarded.
  buffer_.clear();
  return !lost_;
}

Connection::Read Connection::ReadInput(int timeout_ms, std::string* bytes) {
  bytes->clear();
  if (!Flush()) return Read::kLost;
  struct pollfd p {
    input_fd_, POLLIN, 0
  };
  const int ready = poll(&p, 1, timeout_ms);
  // EINTR is returned as kInterrupted so the caller can check for a hangup signal before waiting
  // again.
  if (ready < 0) return errno == EINTR ? Read::kInterrupted : Read::kLost;
  if (ready == 0) {
    *bytes = cp437_decoder_.Flush();
    return bytes->empty() ? Read::kTimeout : Read::kData;
  }
  char chunk[512];
  const ssize_t n = read(input_fd_, chunk, sizeof chunk);
  // A read of zero bytes is end of input: the caller has gone.
  if (n == 0) {
    lost_ = true;
    return Read::kLost;
  }
  if (n < 0) {
    if (errno == EINTR) return Read::kInterrupted;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Read::kTimeout;
    lost_ = true;
    return Read::kLost;
  }
  const std::string_view got(chunk, static_cast<std::size_t>(n));
  *bytes = DecodeText(telnet_ ? telnet_decoder_.Decode(got) : std::string(got));
  // Input made up only of telnet commands, or held back by a decoder, is reported as a timeout,
  // not as data.
  return bytes->empty() ? Read::kTimeout : Read::kData;
}

std::string Connection::DecodeText(std::string_view bytes) {
  // Raw input skips the charset decoding for the probe.
  if (raw_input_) return std::string(bytes);
  return utf8_ ? utf8_decoder_.Decode(bytes) : cp437_decoder_.Decode(bytes);
}

void Connection::Hangup() {
  Flush();
  // Only a socket is shut down; stdio and terminal lines are just flushed.
  if (telnet_) shutdown(input_fd_, SHUT_RDWR);
}

void Connection::RestoreTerminal() {
  if (!saved_terminal_) return;
  // The settings go back to the descriptor they were taken from, and the reset turns a second call
  // into a no-op.
  tcsetattr(saved_fd_, TCSANOW, &*saved_terminal_);
  saved_terminal_.reset();
}

}  // namespace vs::doorkit
