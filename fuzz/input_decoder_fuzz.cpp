// The caller's byte stream through the telnet and key decoders. The first
// byte chooses how the stream is cut into reads (and whether a read that ends
// on a lone Esc times out); cutting must not change what telnet decoding
// gives, and every key code must be a plain byte or 0 plus a known scan code.
#include <cstdint>
#include <cstdlib>
#include <string>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned cut_choice = data[0];
  const std::string_view stream = fuzz::AsText(data + 1, size - 1);
  const std::size_t read_size = 1 + (cut_choice & 0x0F);
  const bool escape_timeouts = (cut_choice & 0x10) != 0;

  const std::string whole = doorkit::TelnetDecoder().Decode(stream);
  doorkit::TelnetDecoder telnet;
  doorkit::KeyDecoder keys;
  std::string pieces;
  for (std::size_t at = 0; at < stream.size(); at += read_size) {
    const std::string decoded = telnet.Decode(stream.substr(at, read_size));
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
