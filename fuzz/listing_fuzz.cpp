// CONVERT's listing parser over a remote system's listing, by the layout
// switches or by the layout found from the listing. Input: 8 bytes of
// settings, then the listing, separator, BADFILE.VSD text. A layout found
// writes only names the record holds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "maint/listing_parser.h"
#include "platform/bytes.h"
#include "platform/file.h"

using namespace vs;

namespace {

// Bit 0 of the first byte sets no_high and bit 1 sets fixed_name. Bits 2-3 choose the description
// column: 0 means auto, 1 means second line, and 2 or 3 take 1 + b[1] % 90. For example, b[0] =
// 0x08 gives case 2, and b[1] = 95 then gives column 6.
maint::ConvertSettings SettingsFrom(const std::uint8_t* b) {
  maint::ConvertSettings settings;
  settings.no_high = (b[0] & 0x01) != 0;
  settings.fixed_name = (b[0] & 0x02) != 0;
  switch ((b[0] >> 2) & 0x03) {
    case 0: settings.desc_column = maint::kAutoDescColumn; break;
    case 1: settings.desc_column = maint::kSecondLineDescription; break;
    default: settings.desc_column = 1 + b[1] % 90; break;
  }
  // The name column runs from 0 to 39.
  settings.name_column = b[2] % 40;
  // A zero byte stands for a space as the continuation mark.
  settings.continuation_mark = b[3] != 0 ? b[3] : ' ';
  // Without bit 4 the size limit keeps its default, and bit 5 says the layout comes from these
  // switches.
  if ((b[0] & 0x10) != 0) settings.size_limit_kb = platform::GetU16(b + 4);
  settings.layout_given = (b[0] & 0x20) != 0;
  return settings;
}

// One reader serves a first pass that feeds the study and a second pass that feeds the parser; the
// rewind by CountLines lets the same reader be used again.
std::vector<maint::ParsedEntry> Parse(const std::string& path, const maint::ConvertSettings& settings,
                                      const records::BadFilePatterns& bad_files) {
  platform::File file;
  if (file.Open(path, platform::FlagsForMode("rb")) != 0) std::abort();
  maint::ListingReader reader(file);
  maint::ListingStudy study;
  // A long line cut into several pieces adds one here for each piece, while whole_lines counts
  // only the pieces that start a line.
  std::int64_t line_total = 0;  // pieces
  std::int64_t whole_lines = 0;
  for (std::string_view piece; reader.Next(piece);) {
    if (piece.empty() || piece.size() > maint::kPieceSize) std::abort();
    ++line_total;
    if (!reader.continues_line()) ++whole_lines;
    study.Add(piece, reader.continues_line());
  }
  // The count in eight-byte steps agrees with the pieces, and rewinds.
  if (reader.CountLines() != whole_lines) std::abort();
  const maint::ListingLayout layout = study.Result();
  std::vector<maint::ParsedEntry> entries;
  // When the layout comes from the switches, no found layout is passed; otherwise the study's
  // result steers the parser.
  maint::ListingParser parser(settings, bad_files, settings.layout_given ? nullptr : &layout);
  parser.Run(reader, line_total, [&](const maint::ParsedEntry& entry) { entries.push_back(entry); });
  const maint::LineCounts& counts = parser.counts();
  // The parser's counts of each kind of line together can never exceed the number of pieces read.
  if (counts.file_lines + counts.more_lines + counts.skipped_lines + counts.blank_lines > line_total) std::abort();
  if (reader.failed()) std::abort();
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const maint::ConvertSettings settings = SettingsFrom(data);
  const auto parts = fuzz::SplitParts(fuzz::AsText(data + 8, size - 8), 2);
  // The BADFILE.VSD part is parsed from memory, not from a file.
  const records::BadFilePatterns bad_files = records::ParseBadFiles(parts[1]);
  const std::string path = fuzz::ScratchPath("LISTING.TXT");
  fuzz::WriteFile(path, parts[0]);

  const std::vector<maint::ParsedEntry> entries = Parse(path, settings, bad_files);
  for (const maint::ParsedEntry& entry : entries) {
    if (entry.size_kb < 0) std::abort();
    // With a found layout, every entry whose name the record holds must have the DOS shape.
    if (!settings.layout_given && entry.status != maint::EntryStatus::kNameNotHeld &&
        maint::ShapeOfName(entry.name) != maint::NameShape::kDos)
      std::abort();
    for (const std::string& line : entry.lines) {
      // Each description line must fit the record's width, and with no_high set it must hold no
      // byte of 0x80 or above.
      if (line.size() > maint::kDescLineWidth) std::abort();
      for (const char c : line) {
        if (settings.no_high && static_cast<unsigned char>(c) >= 0x80) std::abort();
      }
    }
  }
  return 0;
}
