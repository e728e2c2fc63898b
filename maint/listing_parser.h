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
#include "maint/listing_reader.h"
#include "records/bad_files.h"

namespace vs::maint {

inline constexpr std::size_t kMaxDescription = 200;
inline constexpr std::size_t kDescLineWidth = 50;
inline constexpr std::size_t kMaxSizeText = 13;

enum class EntryStatus { kAccepted, kBadFile, kOversize };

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

  ListingParser(const ConvertSettings& settings, const records::BadFilePatterns& bad_files)
      : settings_(settings), bad_files_(bad_files) {}

  // Examines lines from the reader's position until the listing ends or
  // end_count lines were read; calls the handler for every entry that is
  // not dropped (accepted, bad file or oversize).
  void Run(ListingReader& reader, std::int64_t end_count, const EntryHandler& on_entry);

 private:
  bool IsFileLine(std::string_view line) const;
  // Name and size columns of a file line into entry_; counts the high
  // characters of the name.
  std::size_t ReadNameAndSize(std::string_view line);
  // Description column of a file line: an index into its prepared form, or
  // -1 in second-line mode.
  std::int64_t DescriptionColumn(std::string_view line) const;
  void TakeDescription(std::string_view line, std::int64_t column, int& entry_line);

  const ConvertSettings& settings_;
  const records::BadFilePatterns& bad_files_;
  ParsedEntry entry_;
  // The running description: at most 200 characters taken, plus the blank
  // that closes the last line.
  std::array<char, kMaxDescription + 1> description_{};
  std::size_t description_length_ = 0;
};

}  // namespace vs::maint
