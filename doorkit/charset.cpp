#include "doorkit/charset.h"

#include <cctype>
#include <cstdlib>

#include "doorkit/connection.h"
#include "doorkit/hangup_signal.h"
#include "platform/ascii_text.h"
#include "platform/clock.h"

namespace vs::doorkit {
namespace {

// "é" at the start of the line, then the question. The continuation byte is
// above 0x9F, so an 8-bit terminal prints it rather than taking it as a C1
// control, and shows two columns as a CP437 one does. The letter is drawn
// concealed, black on black, so that the caller never sees it ("├⌐" on a
// CP437 screen); colours do not move the cursor.
constexpr std::string_view kProbeRequest = "\r\x1b[0;8;30;40m\xC3\xA9\x1b[6n";
// Takes the probe's letter off the line again, in the normal colours.
constexpr std::string_view kProbeCleanup = "\x1b[0m\r\x1b[K";
constexpr int kUtf8Column = 2;
constexpr std::size_t kMaxDigits = 5;

// Whether text is a beginning of ESC [ digits ; digits R.
bool ReportPrefix(std::string_view text) {
  if (text.size() > 2 + 2 * kMaxDigits + 2) return false;
  std::size_t i = 0;
  if (i < text.size() && text[i++] != '\x1b') return false;
  if (i < text.size() && text[i++] != '[') return false;
  for (int field = 0; field < 2; ++field) {
    const std::size_t digits_from = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size()) return true;
    if (i == digits_from) return false;
    if (text[i++] != (field == 0 ? ';' : 'R')) return false;
  }
  return i == text.size();
}

}  // namespace

bool ParseCharset(std::string_view text, Charset* charset) {
  const std::string upper = platform::UpperAscii(text);
  if (upper == "CP437") {
    *charset = Charset::kCp437;
  } else if (upper == "UTF-8" || upper == "UTF8") {
    *charset = Charset::kUtf8;
  } else if (upper == "DETECT") {
    *charset = Charset::kDetect;
  } else {
    return false;
  }
  return true;
}

void CursorReportReader::Feed(std::string_view bytes) {
  for (const char byte : bytes) FeedByte(byte);
}

void CursorReportReader::FeedByte(char byte) {
  if (done()) {
    typed_ += byte;
    return;
  }
  if (!candidate_.empty()) {
    candidate_ += byte;
    if (ReportPrefix(candidate_)) {
      if (byte == 'R') {
        const std::size_t semicolon = candidate_.find(';');
        column_ = std::atoi(candidate_.c_str() + semicolon + 1);
        done_ = true;
        candidate_.clear();
      }
      return;
    }
    candidate_.pop_back();
    typed_ += candidate_;
    candidate_.clear();
  }
  if (byte == '\x1b') {
    candidate_ = byte;
  } else {
    typed_ += byte;
  }
}

std::string CursorReportReader::TakeTyped() {
  std::string typed = typed_ + candidate_;
  typed_.clear();
  candidate_.clear();
  return typed;
}

Charset DetectCharset(Connection& line, int timeout_ms, std::string* typed) {
  line.Write(kProbeRequest);
  line.SetRawInput(true);
  CursorReportReader reader;
  const long long until = platform::MonotonicMs() + timeout_ms;
  std::string bytes;
  for (long long left = timeout_ms; left > 0 && !reader.done() && !HangupSignalled();
       left = until - platform::MonotonicMs()) {
    const Connection::Read result = line.ReadInput(static_cast<int>(left), &bytes);
    if (result == Connection::Read::kLost) break;
    if (result == Connection::Read::kData) reader.Feed(bytes);
  }
  line.SetRawInput(false);
  line.Write(kProbeCleanup);
  *typed = reader.TakeTyped();
  return reader.column() == kUtf8Column ? Charset::kUtf8 : Charset::kCp437;
}

}  // namespace vs::doorkit
