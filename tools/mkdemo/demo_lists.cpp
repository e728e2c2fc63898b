/*
 * Builds made-up remote file lists that come out the same for the same seed, and writes them to a
 * list database. ListGenerator keeps one 64-bit state, which is set by its constructor. Random
 * advances that state, Pick reduces each draw to a range, and Next spends a fixed sequence of
 * draws on the file name, the size and the description. WriteListDatabase runs one generator over
 * count entries. It encodes each entry as a fixed-size record of ListEntry::kSize bytes and writes
 * the records in batches.
 */
#include "tools/mkdemo/demo_lists.h"

#include <array>

#include "platform/file.h"

namespace vs::demo {
namespace {

// Stems may be up to 8 characters long, as NODELIST is; Next shortens them to make room for the
// version digits.
constexpr std::array<const char*, 48> kStems = {
    "PKZ",     "ARJ",      "LHA",      "TOOLS",    "QEDIT",    "TELIX",   "PROCOMM", "DOOM",    "WOLF",   "KEEN",
    "ANSI",    "THEDRAW",  "FDOOR",    "BINK",     "FRONT",    "SQUISH",  "GOLDED",  "TIMED",   "RA",     "PROBRD",
    "MAXIMUS", "LORD",     "TW2002",   "BRE",      "MODEM",    "FOSSIL",  "X00",     "BNU",     "ZMODEM", "HSLINK",
    "DSZ",     "GIFLITE",  "VPIC",     "CSHOW",    "MSDOS",    "4DOS",    "NORTON",  "PCTOOLS", "SCAN",   "FPROT",
    "TBAV",    "NODELIST", "NODEDIFF", "FILEBONE", "ECHOLIST", "SNDBLST", "MODPLAY", "TURBOC"};
// ZIP appears three times, so it comes out in 3 of every 9 draws, where each other extension comes
// out in 1 of 9.
constexpr std::array<const char*, 9> kExtensions = {"ZIP", "ARJ", "LZH", "EXE", "TXT", "ZIP", "ZIP", "RAR", "GIF"};
// Next joins these into one description and word-wraps it, so a phrase may be split across two
// lines.
constexpr std::array<const char*, 40> kPhrases = {"Shareware utility",
                                                  "for DOS 3.3 and up",
                                                  "with full source code",
                                                  "registered version",
                                                  "BBS door game",
                                                  "FidoNet mailer add-on",
                                                  "fast archiver",
                                                  "virus scanner update",
                                                  "ANSI screen editor",
                                                  "terminal program",
                                                  "with ZModem and Kermit",
                                                  "supports FOSSIL drivers",
                                                  "nodelist compiler",
                                                  "weekly nodediff",
                                                  "Fast Modem driver",
                                                  "for 14400 bps modems",
                                                  "sound card player",
                                                  "plays MOD and S3M files",
                                                  "GIF viewer for VGA",
                                                  "text editor",
                                                  "multi-node aware",
                                                  "RemoteAccess compatible",
                                                  "ProBoard version",
                                                  "Maximus config kit",
                                                  "new release",
                                                  "bug fix update",
                                                  "beta test version",
                                                  "German language pack",
                                                  "documentation only",
                                                  "Turbo Pascal units",
                                                  "C library",
                                                  "disk cache",
                                                  "memory manager",
                                                  "file manager",
                                                  "offline mail reader",
                                                  "QWK packer",
                                                  "echomail tosser",
                                                  "fix for Y2K",
                                                  "game levels pack",
                                                  "screen saver"};

}  // namespace

// Each call adds a fixed increment to state_ and then mixes the result. The output therefore
// depends only on the seed and the number of earlier calls, and unsigned 64-bit wraparound gives
// the same values on every platform.
std::uint64_t ListGenerator::Random() {
  // splitmix64: small, fast, and the same everywhere.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The order of the Pick calls is part of the output. Adding, removing or reordering a draw changes
// every entry made after it for a given seed.
records::ListEntry ListGenerator::Next() {
  records::ListEntry entry;
  std::string stem = kStems[Pick(kStems.size())];
  std::string version = std::to_string(Pick(300));
  // The stem is shortened so that stem plus version fits 8 characters. NODELIST with version 127
  // keeps 5 letters and becomes NODEL127; with version 7 it keeps 7 letters and becomes NODELIS7.
  stem = stem.substr(0, 8 - std::min<std::size_t>(version.size(), 3)) + version;
  entry.FileName = stem.substr(0, 8) + "." + kExtensions[Pick(kExtensions.size())];
  // One draw in four (Pick(4) == 0) gives a size of 0 to 2999 KB; the other three give 0 to 399
  // KB.
  entry.SizeKb = static_cast<std::int32_t>(Pick(4) == 0 ? Pick(3000) : Pick(400));

  // One running text, word-wrapped at 50 characters over up to four lines.
  std::string text;
  // Between 1 and 5 phrases.
  const std::size_t phrases = 1 + Pick(5);
  for (std::size_t i = 0; i < phrases; ++i) {
    // The separators alternate. Phrases A, B and C give "A, B. C", because the separator before
    // phrase i is ", " for odd i and ". " for even i.
    if (!text.empty()) text += i % 2 ? ", " : ". ";
    text += kPhrases[Pick(kPhrases.size())];
  }
  int line = 1;
  // Text that is left after the fourth line is dropped.
  while (!text.empty() && line <= 4) {
    std::size_t cut = text.size();
    if (cut > 50) {
      // The cut goes at the last space at or before position 50, so no line is longer than 50
      // characters. When there is no such space, or it is the first character, the line is cut
      // hard at 50.
      cut = text.rfind(' ', 50);
      if (cut == std::string::npos || cut == 0) cut = 50;
    }
    entry.DescLine(line++) = text.substr(0, cut);
    text.erase(0, cut);
    // Drops the space at which the cut was made, so that the next line does not start with a
    // blank.
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  }
  return entry;
}

// A count of 0 still creates or truncates the file, leaving it empty.
int WriteListDatabase(std::string_view dos_path, std::uint64_t seed, std::size_t count) {
  platform::File file;
  platform::OpenFlags flags = platform::FlagsForMode("wb");
  if (const int error = file.OpenDos(dos_path, flags); error != 0) return error;
  ListGenerator generator(seed);
  std::string block;
  // Records are collected in memory and written 4096 at a time. The last partial batch is written
  // when i + 1 reaches count.
  constexpr std::size_t kBlock = 4096;
  for (std::size_t i = 0; i < count; ++i) {
    std::array<platform::Byte, records::ListEntry::kSize> raw{};
    generator.Next().Encode(raw.data());
    block.append(reinterpret_cast<const char*>(raw.data()), raw.size());
    if ((i + 1) % kBlock == 0 || i + 1 == count) {
      // When the write fails but last_error reports 0, a fixed nonzero code is returned, so a
      // failure never reads as success.
      if (!file.Write(block)) return file.last_error() ? file.last_error() : 29;
      block.clear();
    }
  }
  // The result of Close is the result of the whole call.
  return file.Close();
}

}  // namespace vs::demo
