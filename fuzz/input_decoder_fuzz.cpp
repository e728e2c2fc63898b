// The caller's byte stream through the telnet, UTF-8 and key decoders, and
// the reader of the terminal's cursor report. The first byte chooses how the
// stream is cut into reads, whether a read that ends on a lone Esc times out
// and whether the caller is on UTF-8. Cutting must not change what decoding
// gives, every key code must be a plain byte or 0 plus a known scan code, and
// no UTF-8 sequence may come out as a control byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doorkit/charset.h"
#include "doorkit/input_decoder.h"
#include "fuzz/fuzz_support.h"

using namespace vs;

namespace {

bool KnownScanCode(int code) {
  return (code >= doorkit::kScanF1 && code <= doorkit::kScanF1 + 9) || code == doorkit::kScanHome ||
         code == doorkit::kScanUp || code == doorkit::kScanPageUp || code == doorkit::kScanLeft ||
         code == doorkit::kScanRight || code == doorkit::kScanEnd || code == doorkit::kScanDown ||
         code == doorkit::kScanPageDown || code == doorkit::kScanInsert || code == doorkit::kScanDelete ||
         code == doorkit::kScanF11 || code == doorkit::kScanF12;
}

void DrainKeys(doorkit::KeyDecoder& keys) {
  while (keys.has_key()) {
    const int key = keys.NextKey();
    if (key == 0) {
      if (!KnownScanCode(keys.NextKey())) std::abort();
    } else if (key < 1 || key > 255) {
      std::abort();
    }
  }
}

bool ControlByte(char byte) { return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F; }

std::size_t CountControlBytes(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) count += ControlByte(byte) ? 1 : 0;
  return count;
}

// The report reader keeps every byte that is not the one report.
void CheckCursorReport(std::string_view stream) {
  doorkit::CursorReportReader reader;
  reader.Feed(stream);
  const bool done = reader.done();
  const std::string typed = reader.TakeTyped();
  if (done ? typed.size() + 6 > stream.size() || reader.column() < 0 : typed != stream) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned cut_choice = data[0];
  const std::string_view stream = fuzz::AsText(data + 1, size - 1);
  const std::size_t read_size = 1 + (cut_choice & 0x0F);
  const bool escape_timeouts = (cut_choice & 0x10) != 0;
  const bool utf8 = (cut_choice & 0x20) != 0;

  const std::string telnet_whole = doorkit::TelnetDecoder().Decode(stream);
  const std::string whole = utf8 ? doorkit::Utf8Decoder().Decode(telnet_whole) : telnet_whole;
  if (utf8 && CountControlBytes(whole) != CountControlBytes(telnet_whole)) std::abort();
  CheckCursorReport(telnet_whole);
  doorkit::TelnetDecoder telnet;
  doorkit::Utf8Decoder utf8_decoder;
  doorkit::KeyDecoder keys;
  std::string pieces;
  for (std::size_t at = 0; at < stream.size(); at += read_size) {
    std::string decoded = telnet.Decode(stream.substr(at, read_size));
    if (utf8) decoded = utf8_decoder.Decode(decoded);
    pieces += decoded;
    keys.Feed(decoded);
    if (escape_timeouts && keys.escape_pending()) keys.EscapeTimeout();
    DrainKeys(keys);
  }
  keys.EscapeTimeout();
  DrainKeys(keys);
  if (pieces != whole) std::abort();
  if (doorkit::TelnetDecoder().Decode(doorkit::TelnetEncode(stream)) != stream) std::abort();
  return 0;
}
