#pragma once
// The caller's character set: CP437 bytes as they are, or UTF-8 through the
// one CP437 table. Detection measures what the door's bytes do on the
// caller's screen: a two-byte UTF-8 letter is printed at the start of the
// line and the cursor position asked for. One column means a UTF-8 screen;
// two mean the bytes arrived as CP437, which is also what a BBS that
// translates the door's CP437 for its caller shows, so the door then rightly
// keeps sending CP437.
#include <string>
#include <string_view>

namespace vs::doorkit {

class Connection;

enum class Charset { kDetect, kCp437, kUtf8 };

// "CP437", "UTF-8" (or "UTF8") and "Detect", without regard to case.
bool ParseCharset(std::string_view text, Charset* charset);

// Picks the cursor position report (ESC [ row ; column R) out of the bytes
// the caller's terminal sends; everything else is kept as typed.
class CursorReportReader {
 public:
  void Feed(std::string_view bytes);
  bool done() const { return done_; }
  int column() const { return column_; }
  // The caller's own bytes, in order, with an unfinished report at the end.
  std::string TakeTyped();

 private:
  void FeedByte(char byte);
  std::string candidate_;  // a report begun
  std::string typed_;
  int column_ = 0;
  bool done_ = false;
};

// Asks the caller's terminal and waits up to timeout_ms for the answer. No
// answer (or a lost line) keeps CP437. What the caller typed meanwhile goes
// to *typed, not yet decoded.
Charset DetectCharset(Connection& line, int timeout_ms, std::string* typed);

}  // namespace vs::doorkit
