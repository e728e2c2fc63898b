/*
 * Each class here is a small state machine fed the caller's bytes chunk by chunk, so a telnet
 * command, UTF-8 sequence or escape sequence split across reads is still recognised. TelnetDecoder
 * drops telnet commands, and TelnetEncode doubles 0xFF for output. Utf8Sequences splits a byte
 * stream into single bytes, complete UTF-8 sequences and cut-short ones; Utf8Decoder and
 * Cp437InputDecoder each build on it to give CP437 text. KeyDecoder turns bytes into a queue of
 * key codes, with extended keys queued as 0 followed by a scan code.
 */
#include "doorkit/input_decoder.h"

#include <charconv>
#include <utility>

#include "cp437/cp437.h"

namespace vs::doorkit {
namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
constexpr unsigned char kWill = 251;
constexpr unsigned char kDont = 254;
constexpr unsigned char kEsc = 27;
// A CSI sequence keeps at most 16 parameter bytes; after that the rest of it is skipped up to its
// final byte.
constexpr std::size_t kMaxParams = 16;  // longer sequences are noise
// After this many bytes a subnegotiation is given up, and the bytes after it are read as data
// again.
constexpr std::size_t kMaxSubnegotiation = 1024;
// While 4096 keys wait unread, FeedByte drops each further byte whole, escape state included.
constexpr std::size_t kMaxQueuedKeys = 4096;  // type-ahead beyond this is dropped

// The length of the UTF-8 sequence a lead byte begins; 0 when it begins none.
int Utf8Length(unsigned char lead) {
  // 0xC0 and 0xC1 could only begin overlong two-byte forms, and 0xF5 and up only codes beyond
  // U+10FFFF, so they begin no sequence; ASCII and continuation bytes give 0 as well.
  if (lead < 0xC2 || lead > 0xF4) return 0;
  return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The CP437 byte of a complete sequence's character; -1 when the sequence is
// overlong, a surrogate or beyond U+10FFFF, or CP437 lacks the character.
int Cp437OfSequence(std::string_view sequence) {
  static constexpr char32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
  const int length = static_cast<int>(sequence.size());
  // The lead byte keeps 7 minus length payload bits: for C3 A9, 0xC3 & 0x1F = 0x03, then (0x03 <<
  // 6) | 0x29 = 0xE9, U+00E9.
  char32_t code = static_cast<unsigned char>(sequence[0]) & (0x7F >> length);
  for (int i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  // kLowest is indexed by length: E0 80 80 gives 0, which is below 0x800, so it is overlong and
  // rejected.
  const bool valid = code >= kLowest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  return valid ? cp437::UnicodeToCp437(code) : -1;
}

}  // namespace

std::string TelnetDecoder::Decode(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kData:
        if (b == kIac) {
          state_ = State::kIac;
        } else {
          out += ch;
        }
        break;
      case State::kIac:
        // IAC IAC is the data byte 0xFF. WILL, WONT, DO and DONT (251-254) take one option byte,
        // which kOption swallows, and any other command is two bytes long and ends here.
        if (b == kIac) {
          out += ch;
          state_ = State::kData;
        } else if (b == kSb) {
          state_ = State::kSub;
          sub_length_ = 0;
        } else if (b >= kWill && b <= kDont) {
          state_ = State::kOption;
        } else {
          state_ = State::kData;
        }
        break;
      case State::kOption: state_ = State::kData; break;
      case State::kSub:
        if (b == kIac) {
          state_ = State::kSubIac;
        } else if (++sub_length_ > kMaxSubnegotiation) {
          state_ = State::kData;
        }
        break;
      // Only IAC SE ends a subnegotiation; IAC followed by anything else, IAC included, stays
      // inside it.
      case State::kSubIac: state_ = b == kSe ? State::kData : State::kSub; break;
    }
  }
  return out;
}

std::string TelnetEncode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    out += ch;
    // A telnet peer reads IAC IAC as a single data byte 0xFF.
    if (static_cast<unsigned char>(ch) == kIac) out += ch;
  }
  return out;
}

void Utf8Sequences::Walk(std::string_view bytes, const Handler& plain, const Handler& whole, const Handler& cut) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // While a sequence is pending, a continuation byte extends it, and the last one hands it to
    // whole.
    if (needed_ > 0) {
      if ((b & 0xC0) == 0x80) {
        pending_ += bytes[i];
        if (--needed_ == 0) whole(TakePending());
        continue;
      }
      // Any other byte cuts the pending sequence short; it goes to cut, and the byte is then
      // examined below as a fresh start.
      cut(TakePending());
    }
    // Utf8Length gives 0 for a byte that begins no sequence, so needed_ becomes -1 here and is
    // reset to 0 before the byte goes to plain.
    needed_ = Utf8Length(b) - 1;
    if (needed_ > 0) {
      pending_ = bytes[i];
    } else {
      needed_ = 0;
      plain(bytes.substr(i, 1));
    }
  }
}

std::string Utf8Sequences::TakePending() {
  needed_ = 0;
  return std::exchange(pending_, {});
}

std::string Utf8Decoder::Decode(std::string_view bytes) {
  std::string out;
  // Bytes of 0x80 and up that reach plain are stray continuation bytes or invalid lead bytes, so
  // they become '?'.
  sequences_.Walk(
      bytes, [&out](std::string_view byte) { out += static_cast<unsigned char>(byte[0]) < 0x80 ? byte[0] : '?'; },
      [&out](std::string_view sequence) {
        const int cp437 = Cp437OfSequence(sequence);
        // A -1 result (malformed, or a character CP437 lacks), a control byte below 0x20 and 0x7F
        // all give '?'.
        out += cp437 >= 0x20 && cp437 != 0x7F ? static_cast<char>(cp437) : '?';
      },
      [&out](std::string_view) { out += '?'; });
  return out;
}

std::string Cp437InputDecoder::Decode(std::string_view bytes) {
  std::string out;
  const auto as_typed = [&out](std::string_view typed) { out += typed; };
  sequences_.Walk(
      bytes, as_typed,
      [&out](std::string_view sequence) {
        const int cp437 = Cp437OfSequence(sequence);
        // Only characters CP437 has above 0x7F are converted, so C3 A9 becomes one byte. A -1
        // result or an ASCII-range result keeps the bytes as typed.
        if (cp437 >= 0x80) {
          out += static_cast<char>(cp437);
        } else {
          out += sequence;
        }
      },
      as_typed);
  return out;
}

void KeyDecoder::Feed(std::string_view bytes) {
  for (const char ch : bytes) FeedByte(static_cast<unsigned char>(ch));
}

void KeyDecoder::EscapeTimeout() {
  // Only an ESC still waiting for '[' or 'O' becomes the Esc key; a timeout at any other moment
  // changes nothing.
  if (state_ != State::kEscape) return;
  keys_.push_back(kEsc);
  state_ = State::kNormal;
}

int KeyDecoder::NextKey() {
  if (keys_.empty()) return -1;
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Clear() { keys_.clear(); }

void KeyDecoder::FeedByte(unsigned char byte) {
  if (keys_.size() >= kMaxQueuedKeys) return;
  switch (state_) {
    case State::kNormal: break;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        params_.clear();
        return;
      }
      if (byte == 'O') {
        state_ = State::kSs3;
        return;
      }
      // Esc followed by anything other than '[' or 'O' is the Esc key followed by that byte, which
      // falls through to the normal handling below: Esc then 'x' gives 27, then 'x'.
      keys_.push_back(kEsc);
      state_ = State::kNormal;
      break;
    case State::kCsi:
      if (byte < 0x20) {
        // A broken sequence is dropped; the control key that broke it (Enter,
        // a new Esc) is read as usual.
        state_ = State::kNormal;
        break;
      }
      // 0x40-0x7E is a final byte; the parameter and intermediate bytes before it are collected in
      // params_.
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::kNormal;
        FinishCsi(byte);
      } else if (params_.size() >= kMaxParams) {
        state_ = State::kSkip;
      } else {
        params_ += static_cast<char>(byte);
      }
      return;
    case State::kSkip:  // the rest of an over-long sequence
      if (byte >= 0x40 && byte <= 0x7E) state_ = State::kNormal;
      return;
    case State::kSs3:
      state_ = State::kNormal;
      // A control byte after ESC O drops those two bytes and is read as a key itself.
      if (byte < 0x20) break;
      if (byte >= 'P' && byte <= 'S') {
        Extended(kScanF1 + (byte - 'P'));
      } else {
        FinishCsi(byte);  // application-mode cursor keys, Home, End
      }
      return;
  }
  // after_cr_ is updated for every byte that reaches this point, so CR LF and CR NUL give one CR,
  // while CR CR gives two.
  const bool after_cr = after_cr_;
  after_cr_ = byte == '\r';
  if (after_cr && (byte == '\n' || byte == 0)) return;
  // A NUL of its own is line noise or telnet padding, never a key: as a key
  // code 0 it would announce an extended key and swallow the next real one.
  if (byte == 0) return;
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte == 0x7F) {
    // DEL becomes 8, so both backspace conventions read as backspace.
    keys_.push_back(8);
  } else {
    keys_.push_back(byte);
  }
}

void KeyDecoder::FinishCsi(unsigned char final_byte) {
  switch (final_byte) {
    case 'A': Extended(kScanUp); return;
    case 'B': Extended(kScanDown); return;
    case 'C': Extended(kScanRight); return;
    case 'D': Extended(kScanLeft); return;
    case 'H': Extended(kScanHome); return;
    case 'F': Extended(kScanEnd); return;
    case '~': break;
    default: return;  // not a key
  }
  int code = 0;
  // Only the number before the first ';' counts, so a modified key such as ESC [ 3 ; 5 ~ is still
  // Delete. Empty or non-numeric parameters make from_chars fail, and then no key is queued.
  const std::size_t semicolon = params_.find(';');
  const std::string_view number = std::string_view(params_).substr(0, semicolon);
  if (std::from_chars(number.data(), number.data() + number.size(), code).ec != std::errc()) return;
  switch (code) {
    case 1:
    case 7: Extended(kScanHome); return;
    case 2: Extended(kScanInsert); return;
    case 3: Extended(kScanDelete); return;
    case 4:
    case 8: Extended(kScanEnd); return;
    case 5: Extended(kScanPageUp); return;
    case 6: Extended(kScanPageDown); return;
    case 11:
    case 12:
    case 13:
    case 14:
    // ESC [ 1 5 ~ gives 0x3B + 4, which is F5. Codes 16 and 22 give no key, hence the second
    // range: 17 gives 0x3B + 5, which is F6.
    case 15: Extended(kScanF1 + code - 11); return;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: Extended(kScanF1 + 5 + code - 17); return;
    case 23: Extended(kScanF11); return;
    case 24: Extended(kScanF12); return;
    default: return;
  }
}

}  // namespace vs::doorkit
