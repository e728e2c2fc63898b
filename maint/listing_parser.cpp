#include "maint/listing_parser.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/ascii_text.h"

namespace vs::maint {
namespace {

constexpr std::size_t kNameWidth = 12;
constexpr std::int64_t kAutoColumnTest = 32;  // a blank here: description at 32, else 35
constexpr std::int64_t kAutoColumnNarrow = 32;
constexpr std::int64_t kAutoColumnWide = 35;
constexpr std::int64_t kSizeWindow = 20;  // columns of the size field, plus F

// Byte at index i, or NUL behind the end of the line.
unsigned char At(std::string_view line, std::int64_t i) {
  return i >= 0 && static_cast<std::uint64_t>(i) < line.size() ? static_cast<unsigned char>(line[i]) : 0;
}

bool IsLineEnd(unsigned char c) { return c == 0 || c == '\n' || c == '\r'; }
bool IsWhite(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// A blank, or a tab or other control character standing where a blank
// would: no file name or size holds one, and tab-separated listings use it.
bool IsGap(unsigned char c) { return c == ' ' || (c < ' ' && !IsLineEnd(c)); }

// The line with a blank at column F and its leading white space removed.
std::string_view Prepared(std::string_view line, std::int64_t name_column) {
  std::size_t start = 0;
  while (start < line.size() &&
         (static_cast<std::int64_t>(start) == name_column || IsWhite(static_cast<unsigned char>(line[start]))))
    ++start;
  return line.substr(start);
}

// The first piece of a line longer than a piece: the line goes on in the
// next one, so no blank closes it.
bool IsCutPiece(std::string_view line) { return line.size() == kPieceSize && line.back() != '\n'; }

// Whether all eight bytes at p are kept as they are: printable (high ones
// only with high), and no blank behind a blank, the one before them
// included.
bool AllKept(const char* p, bool high, bool after_blank) {
  // The byte order below is little-endian's; elsewhere bytes go one by one.
  if constexpr (std::endian::native != std::endian::little) return false;
  constexpr std::uint64_t kOnes = 0x0101010101010101U;
  constexpr std::uint64_t kTops = 0x8080808080808080U;
  constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FU;
  std::uint64_t x = 0;
  std::memcpy(&x, p, sizeof x);
  // The top bit of each byte equal to b, exactly (no carry between bytes).
  const auto equal = [&](unsigned char b) {
    const std::uint64_t y = x ^ (kOnes * b);
    return ~(((y & kLows) + kLows) | y | kLows);
  };
  const std::uint64_t below_blank = (x - kOnes * ' ') & ~x & kTops;
  if (below_blank != 0 || equal(127) != 0 || (!high && (x & kTops) != 0)) return false;
  const std::uint64_t blanks = equal(' ');
  // The byte before another is eight bits lower.
  if ((blanks & (blanks << 8)) != 0) return false;
  return !(after_blank && (blanks & 0x80) != 0);
}

}  // namespace

std::int32_t SizeKbFromText(std::string_view size_column) {
  std::string kept;
  for (char c : size_column) {
    if (kept.size() == kMaxSizeText) break;
    if ((c >= '0' && c <= '9') || c == 'k' || c == 'K') kept += c;
  }
  if (!kept.empty() && (kept.back() == 'k' || kept.back() == 'K')) {
    kept.back() = '0';
    kept += "00";
  }
  // At most 15 digits: no overflow in 64 bits.
  std::int64_t bytes = 0;
  for (std::size_t i = 0; i < kept.size() && kept[i] >= '0' && kept[i] <= '9'; ++i)
    bytes = bytes * 10 + (kept[i] - '0');
  const std::int64_t kb = bytes / 1000;
  return kb > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(kb);
}

void WrapDescription(std::string_view text, std::array<std::string, 4>& lines) {
  std::size_t pos = 0;
  for (std::string& line : lines) {
    line.clear();
    if (pos >= text.size()) continue;
    std::size_t take = text.size() - pos < kDescLineWidth ? text.size() - pos : kDescLineWidth;
    // A full line whose next character is not a blank (the end of the text
    // counts as none) is cut back behind its last blank.
    if (take == kDescLineWidth && (pos + take >= text.size() || text[pos + take] != ' ')) {
      std::size_t last_blank = text.substr(pos, take).rfind(' ');
      if (last_blank != std::string_view::npos) take = last_blank + 1;
    }
    line.assign(text.substr(pos, take));
    pos += take;
  }
}

bool ListingParser::IsFileLine(std::string_view line) const {
  const unsigned char c = At(line, settings_.name_column);
  return c > ' ' && c < 128;
}

std::size_t ListingParser::ReadNameAndSize(std::string_view line) {
  const std::int64_t f = settings_.name_column;
  std::string& name = entry_.name;
  name.clear();
  std::size_t high = 0;
  std::int64_t name_end = f;
  for (std::size_t i = 0; i < kNameWidth; ++i) {
    const unsigned char c = At(line, f + static_cast<std::int64_t>(i));
    if (IsLineEnd(c)) break;
    if (IsGap(c)) {
      if (!settings_.fixed_name) break;
      continue;
    }
    name += static_cast<char>(c);
    if (c >= 128) ++high;
    name_end = f + static_cast<std::int64_t>(i) + 1;
  }
  if (settings_.fixed_name) name_end = f + static_cast<std::int64_t>(kNameWidth);

  std::int64_t start = name_end;
  while (IsGap(At(line, start))) ++start;
  std::int64_t end = start;
  while (end - start < f + kSizeWindow && !IsGap(At(line, end)) && !IsLineEnd(At(line, end))) ++end;
  entry_.size_kb =
      start < end ? SizeKbFromText(line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)))
                  : 0;
  return high;
}

std::int64_t ListingParser::DescriptionColumn(std::string_view line) const {
  if (settings_.desc_column == kAutoDescColumn)
    return At(line, kAutoColumnTest) == ' ' ? kAutoColumnNarrow : kAutoColumnWide;
  if (settings_.desc_column == kSecondLineDescription) return -1;
  const std::int64_t column = static_cast<std::int64_t>(settings_.desc_column) - settings_.name_column;
  return column < 0 ? 0 : column;
}

void ListingParser::TakeDescription(std::string_view line, std::int64_t column, int& entry_line) {
  const std::string_view prepared = Prepared(line, settings_.name_column);
  // Where text stands before column F, the leading white space ends there and
  // column F itself is still in the prepared line: it reads as a blank.
  const std::int64_t blank_at = settings_.name_column - static_cast<std::int64_t>(line.size() - prepared.size());
  // Only a real line feed is left out: the last line of a listing without
  // one, and a piece of a long line, keep their last character.
  std::size_t to = prepared.size();
  if (to > 0 && prepared[to - 1] == '\n') --to;
  if (description_length_ >= kMaxDescription || to == 0) return;
  std::size_t from = 0;
  if (entry_line == 0) from = column < 0 ? to : static_cast<std::size_t>(column);
  AppendDescription(prepared, from, to, blank_at, true);
  ++entry_line;
}

void ListingParser::AppendDescription(std::string_view text, std::size_t from, std::size_t to, std::int64_t blank_at,
                                      bool line_ends) {
  if (blank_at >= static_cast<std::int64_t>(from) && blank_at < static_cast<std::int64_t>(to)) {
    const auto at = static_cast<std::size_t>(blank_at);
    AppendBytes(text.substr(from, at - from));
    AppendBytes(" ");
    AppendBytes(text.substr(at + 1, to - at - 1));
  } else if (from < to) {
    AppendBytes(text.substr(from, to - from));
  }
  char* const out = description_.data();
  if (line_ends && description_length_ > 0 && out[description_length_ - 1] != ' ') out[description_length_++] = ' ';
}

void ListingParser::AppendBytes(std::string_view bytes) {
  // Kept: printable bytes, high ones unless dropped, and a blank only
  // behind another character. Every byte of a listing passes here, so the
  // room left is checked once per stretch, not once per byte, and eight
  // bytes that are all kept are taken at once.
  const bool high = !settings_.no_high;
  char* const out = description_.data();
  std::size_t length = description_length_;
  std::size_t i = 0;
  while (i < bytes.size() && length < kMaxDescription) {
    const std::size_t room = kMaxDescription - length;
    const std::size_t stop = bytes.size() - i < room ? bytes.size() : i + room;
    while (i < stop) {
      if (stop - i >= sizeof(std::uint64_t) && AllKept(bytes.data() + i, high, length == 0 || out[length - 1] == ' ')) {
        std::memcpy(out + length, bytes.data() + i, sizeof(std::uint64_t));
        length += sizeof(std::uint64_t);
        i += sizeof(std::uint64_t);
        continue;
      }
      const unsigned char c = static_cast<unsigned char>(bytes[i++]);
      if (c > ' ' && (c < 127 || (c >= 128 && high))) {
        out[length++] = static_cast<char>(c);
      } else if (c == ' ' && length > 0 && out[length - 1] != ' ') {
        out[length++] = ' ';
      }
    }
  }
  description_length_ = length;
}

bool ListingParser::StartEntry(std::string_view line, bool continues_line) {
  description_length_ = 0;
  if (layout_ == nullptr) {
    if (!IsFileLine(line)) {
      ++(Prepared(line, -1).empty() ? counts_.blank_lines : counts_.skipped_lines);
      return false;
    }
    high_ = ReadNameAndSize(line);
    desc_column_ = DescriptionColumn(line);
    entry_line_ = 0;
    TakeDescription(line, desc_column_, entry_line_);
    return true;
  }
  if (continues_line) return false;  // the rest of a line already counted
  if (!MatchFileLine(*layout_, line, file_line_)) {
    ++(Prepared(line, -1).empty() ? counts_.blank_lines : counts_.skipped_lines);
    return false;
  }
  entry_.name = file_line_.name.text;
  entry_.size_kb = file_line_.size_kb;
  shape_ = file_line_.name.shape;
  if (file_line_.desc_begin != std::string_view::npos && layout_->more != MoreLines::kBelow)
    AppendDescription(line, file_line_.desc_begin, line.size(), -1, !IsCutPiece(line));
  return true;
}

bool ListingParser::ContinueEntry(std::string_view line, bool continues_line) {
  if (layout_ == nullptr) {
    if (At(line, settings_.name_column) != settings_.continuation_mark) return false;
    ++counts_.more_lines;
    TakeDescription(line, desc_column_, entry_line_);
    return true;
  }
  const std::size_t start = continues_line ? 0 : ContinuationStart(*layout_, line);
  if (start == std::string_view::npos) return false;
  if (!continues_line) ++counts_.more_lines;
  AppendDescription(line, start, line.size(), -1, !IsCutPiece(line));
  return true;
}

bool ListingParser::EndEntry() {
  ++counts_.file_lines;
  entry_.status = EntryStatus::kAccepted;
  if (layout_ == nullptr) {
    if (entry_.name.size() < 2 || high_ == entry_.name.size()) return false;
  } else if (shape_ != NameShape::kDos) {
    entry_.status = EntryStatus::kNameNotHeld;
  }
  if (entry_.status == EntryStatus::kAccepted && !bad_files_.empty()) {
    entry_.name = platform::UpperAscii(entry_.name);
    if (bad_files_.Matches(entry_.name)) entry_.status = EntryStatus::kBadFile;
  }
  if (entry_.status == EntryStatus::kAccepted && entry_.size_kb > settings_.size_limit_kb)
    entry_.status = EntryStatus::kOversize;
  if (entry_.status == EntryStatus::kAccepted || entry_.status == EntryStatus::kOversize) {
    WrapDescription(std::string_view(description_.data(), description_length_), entry_.lines);
  } else {
    for (std::string& l : entry_.lines) l.clear();
  }
  return true;
}

void ListingParser::Run(ListingReader& reader, std::int64_t end_count, const EntryHandler& on_entry) {
  counts_ = {};
  std::string_view line;
  bool have_line = reader.Next(line);
  std::int64_t count = 0;
  while (have_line && count < end_count) {
    if (!StartEntry(line, reader.continues_line())) {
      have_line = reader.Next(line);
      ++count;
      continue;
    }
    for (;;) {
      have_line = reader.Next(line);
      ++count;
      if (!have_line || count >= end_count || !ContinueEntry(line, reader.continues_line())) break;
    }
    if (EndEntry()) on_entry(entry_);
  }
}

}  // namespace vs::maint
