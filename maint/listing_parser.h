#pragma once
// The column-driven parser of CONVERT: file lines, their name and size
// columns, the description on the same line, on continuation lines or on
// the lines below, and the cut into four 50-character lines.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "maint/convert_settings.h"
#include "maint/listing_layout.h"
#include "maint/listing_reader.h"
#include "records/bad_files.h"

namespace vs::maint {

inline constexpr std::size_t kMaxDescription = 200;
inline constexpr std::size_t kDescLineWidth = 50;
inline constexpr std::size_t kMaxSizeText = 13;

// kNameNotHeld: a file whose name the record cannot hold (read by the
// listing's layout only); it is left out, never cut to fit.
enum class EntryStatus { kAccepted, kBadFile, kOversize, kNameNotHeld };

// What the lines of a listing were, for the report and the refusal of a
// listing without a single file line.
struct LineCounts {
  std::int64_t file_lines = 0;
  std::int64_t more_lines = 0;     // lines that continue a description
  std::int64_t skipped_lines = 0;  // neither, and not blank
  std::int64_t blank_lines = 0;
};

struct ParsedEntry {
  std::string name;
  std::int32_t size_kb = 0;
  std::array<std::string, 4> lines;  // empty for a bad file
  EntryStatus status = EntryStatus::kAccepted;
};

// Kilobytes of a size column: digits and k/K kept (at most 13 of them), a
// trailing k/K read as thousands, the bytes divided by 1000.
std::int32_t SizeKbFromText(std::string_view size_column);

// Word-wraps the running description into lines of at most 50 characters;
// the rest behind the fourth line is dropped.
void WrapDescription(std::string_view text, std::array<std::string, 4>& lines);

class ListingParser {
 public:
  using EntryHandler = std::function<void(const ParsedEntry&)>;

  // With a layout, lines are read by it (the automatic mode); without
  // one, by the columns of the settings.
  ListingParser(const ConvertSettings& settings, const records::BadFilePatterns& bad_files,
                const ListingLayout* layout = nullptr)
      : settings_(settings), bad_files_(bad_files), layout_(layout) {}

  // Examines lines from the reader's position until the listing ends or
  // end_count lines were read; calls the handler for every entry that is
  // not dropped (accepted, bad file, oversize or a name not held).
  void Run(ListingReader& reader, std::int64_t end_count, const EntryHandler& on_entry);
  const LineCounts& counts() const { return counts_; }

 private:
  // Whether the line begins an entry; if so its name, size and the
  // description on the line are taken.
  bool StartEntry(std::string_view line, bool continues_line);
  // Whether the line continues the entry's description; if so its text is
  // taken.
  bool ContinueEntry(std::string_view line, bool continues_line);
  // False when the entry is dropped unseen.
  bool EndEntry();

  bool IsFileLine(std::string_view line) const;
  // Name and size columns of a file line into entry_; counts the high
  // characters of the name.
  std::size_t ReadNameAndSize(std::string_view line);
  // Description column of a file line: an index into its prepared form, or
  // -1 in second-line mode.
  std::int64_t DescriptionColumn(std::string_view line) const;
  void TakeDescription(std::string_view line, std::int64_t column, int& entry_line);
  // Adds text[from, to) to the running description; blank_at reads as a
  // blank; the line's closing blank only when the line ends there.
  void AppendDescription(std::string_view text, std::size_t from, std::size_t to, std::int64_t blank_at,
                         bool line_ends);
  void AppendBytes(std::string_view bytes);

  const ConvertSettings& settings_;
  const records::BadFilePatterns& bad_files_;
  const ListingLayout* layout_;
  LineCounts counts_;
  ParsedEntry entry_;
  FileLine file_line_;  // by the layout; its name reused from line to line
  NameShape shape_ = NameShape::kDos;
  std::size_t high_ = 0;          // high characters in the name
  std::int64_t desc_column_ = 0;  // by the switches
  int entry_line_ = 0;
  // The running description: at most 200 characters taken, plus the blank
  // that closes the last line.
  std::array<char, kMaxDescription + 1> description_{};
  std::size_t description_length_ = 0;
};

}  // namespace vs::maint
