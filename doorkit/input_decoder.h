#pragma once
// From the bytes on the line to the door's keys: telnet command sequences
// stripped, Enter sent as CR LF or CR NUL read as one CR, any other NUL
// dropped, DEL read as backspace, and the ANSI escape sequences of cursor and
// function keys turned into 0 followed by the PC scan code.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace vs::doorkit {

// Scan codes of the extended keys.
enum ScanCode : int {
  kScanF1 = 0x3B,  // F1-F10 are 0x3B-0x44
  kScanHome = 0x47,
  kScanUp = 0x48,
  kScanPageUp = 0x49,
  kScanLeft = 0x4B,
  kScanRight = 0x4D,
  kScanEnd = 0x4F,
  kScanDown = 0x50,
  kScanPageDown = 0x51,
  kScanInsert = 0x52,
  kScanDelete = 0x53,
  kScanF11 = 0x85,
  kScanF12 = 0x86,
};

// Telnet: strips IAC sequences (option negotiation, subnegotiation, other
// commands) and undoubles IAC IAC, across reads. A subnegotiation that runs
// on far longer than any real one is junk: its end is not waited for, so the
// caller's keys after it are not swallowed.
class TelnetDecoder {
 public:
  std::string Decode(std::string_view bytes);

 private:
  enum class State { kData, kIac, kOption, kSub, kSubIac };
  State state_ = State::kData;
  std::size_t sub_length_ = 0;  // bytes of the subnegotiation so far
};

// Output to a telnet peer: each 0xFF doubled.
std::string TelnetEncode(std::string_view bytes);

// The UTF-8 sequences in a stream of bytes, across reads: each byte outside
// a sequence goes to `plain`, each complete sequence to `whole`, and a
// sequence that a byte cuts short to `cut` (the byte is then taken afresh).
class Utf8Sequences {
 public:
  using Handler = std::function<void(std::string_view)>;
  void Walk(std::string_view bytes, const Handler& plain, const Handler& whole, const Handler& cut);
  // A sequence begun and not finished, handed back; none is then pending.
  std::string TakePending();

 private:
  std::string pending_;  // a sequence begun
  int needed_ = 0;       // continuation bytes still to come
};

// A UTF-8 caller's bytes to CP437, across reads. A character CP437 lacks
// becomes "?", and so does every malformed sequence (stray continuation
// bytes, overlong forms, surrogates, codes beyond U+10FFFF, a sequence cut
// short). Glyphs that CP437 shows for its control bytes come in as "?" too:
// typed "←" must not arrive as an Esc key.
class Utf8Decoder {
 public:
  std::string Decode(std::string_view bytes);

 private:
  Utf8Sequences sequences_;
};

// A CP437 caller's bytes as they are, except a well-formed UTF-8 sequence
// of a character that CP437 has above 0x7F, which becomes that character: a
// BBS that translates the door's output for a UTF-8 caller but not what he
// types (ENiGMA½) hands his "é" on as C3 A9, and a CP437 caller does not
// type such pairs. Other bytes, and sequences of characters CP437 lacks,
// pass unchanged. A sequence begun at the end of a read waits for the next;
// Flush hands it on as it is when no more comes.
class Cp437InputDecoder {
 public:
  std::string Decode(std::string_view bytes);
  std::string Flush() { return sequences_.TakePending(); }

 private:
  Utf8Sequences sequences_;
};

class KeyDecoder {
 public:
  void Feed(std::string_view bytes);
  // An ESC with nothing after it yet: the reader waits a moment, then calls
  // EscapeTimeout so that it counts as the Esc key.
  bool escape_pending() const { return state_ == State::kEscape; }
  void EscapeTimeout();

  bool has_key() const { return !keys_.empty(); }
  int NextKey();  // the next code; -1 when none
  void Clear();   // drops decoded keys (a started sequence is kept)

 private:
  enum class State { kNormal, kEscape, kCsi, kSs3, kSkip };
  void FeedByte(unsigned char byte);
  void Extended(int scan) {
    keys_.push_back(0);
    keys_.push_back(scan);
  }
  void FinishCsi(unsigned char final_byte);

  State state_ = State::kNormal;
  bool after_cr_ = false;
  std::string params_;
  std::deque<int> keys_;
};

}  // namespace vs::doorkit
