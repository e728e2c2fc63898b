#include "maint/listing_layout.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "frame/frame.h"

namespace vs::maint {
namespace {

// Enough lines to see past any banner; the rest of a large listing is only
// counted.
constexpr std::size_t kStudyLines = 4000;
constexpr std::size_t kMaxCounterWidth = 10;
constexpr std::size_t kMaxSizeDigits = 13;
constexpr std::size_t kMaxSizeGroups = 8;  // "1,234,567,890" has four
constexpr std::string_view kMarks = "|+!:>";

bool IsLineEnd(unsigned char c) { return c == '\n' || c == '\r'; }
// Blanks and the tabs or other control characters that stand for them.
bool IsGap(unsigned char c) { return c == ' ' || (c < ' ' && !IsLineEnd(c)); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(unsigned char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

unsigned char At(std::string_view line, std::size_t i) {
  return i < line.size() ? static_cast<unsigned char>(line[i]) : '\n';
}
std::size_t SkipGaps(std::string_view line, std::size_t i) {
  // Continuation lines begin with long runs of blanks: eight at a time.
  static constexpr std::string_view kEightBlanks = "        ";
  while (i + kEightBlanks.size() <= line.size() && line.substr(i, kEightBlanks.size()) == kEightBlanks)
    i += kEightBlanks.size();
  while (i < line.size() && IsGap(static_cast<unsigned char>(line[i]))) ++i;
  return i;
}
std::size_t WordEnd(std::string_view line, std::size_t i) {
  while (i < line.size() && !IsGap(static_cast<unsigned char>(line[i])) &&
         !IsLineEnd(static_cast<unsigned char>(line[i])))
    ++i;
  return i;
}
bool AtLineEnd(std::string_view line, std::size_t i) { return IsLineEnd(At(line, i)); }

bool HasExtension(std::string_view word) {
  const std::size_t dot = word.rfind('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < word.size();
}

// A counter in brackets: "[3]", "[ 12]", "(7)". Result: its end, or npos.
std::size_t CounterEnd(std::string_view line, std::size_t i) {
  const unsigned char open = At(line, i);
  if (open != '[' && open != '(') return std::string_view::npos;
  const unsigned char close = open == '[' ? ']' : ')';
  std::size_t j = i + 1;
  bool digits = false;
  for (; j < line.size() && j - i < kMaxCounterWidth; ++j) {
    const unsigned char c = At(line, j);
    if (c == close) return digits ? j + 1 : std::string_view::npos;
    if (IsDigit(c)) {
      digits = true;
    } else if (c != ' ') {
      break;
    }
  }
  return std::string_view::npos;
}

// A field of the given kind at i; its end (npos: no such field there).
std::size_t FieldEnd(FieldKind kind, std::string_view line, std::size_t i, std::int32_t& size_kb) {
  if (kind == FieldKind::kCounter) return CounterEnd(line, i);
  const std::size_t end = WordEnd(line, i);
  const std::string_view word = line.substr(i, end - i);
  if (word.empty()) return std::string_view::npos;
  if (kind == FieldKind::kDate) return IsDateField(word) ? end : std::string_view::npos;
  return ReadSizeField(word, size_kb) ? end : std::string_view::npos;
}

// Which field stands at i, tried in the order date, counter, size (a date
// is never read as a size with separators).
bool AnyField(std::string_view line, std::size_t i, FieldKind& kind, std::size_t& end) {
  std::int32_t ignored = 0;
  for (FieldKind k : {FieldKind::kDate, FieldKind::kCounter, FieldKind::kSize}) {
    end = FieldEnd(k, line, i, ignored);
    if (end != std::string_view::npos) {
      kind = k;
      return true;
    }
  }
  return false;
}

std::size_t FirstText(std::string_view line) {
  const std::size_t i = SkipGaps(line, 0);
  return AtLineEnd(line, i) ? std::string_view::npos : i;
}

template <typename Key>
std::pair<Key, int> MostCommon(const std::map<Key, int>& counts) {
  std::pair<Key, int> best{};
  for (const auto& [key, count] : counts) {
    if (count > best.second) best = {key, count};
  }
  return best;
}

}  // namespace

NameShape ShapeOfName(std::string_view word) {
  static constexpr std::string_view kDosMarks = "!#$%&'()-@^_`{}~";
  static constexpr std::string_view kLongMarks = "+,;=[]";
  if (word.empty() || word[0] == '.') return NameShape::kNone;
  bool alnum = false;
  bool dos = true;
  int dots = 0;
  for (const char ch : word) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (IsAsciiAlnum(c)) {
      alnum = true;
    } else if (c == '.') {
      ++dots;
    } else if (kLongMarks.find(ch) != std::string_view::npos) {
      dos = false;
    } else if (kDosMarks.find(ch) == std::string_view::npos) {
      return NameShape::kNone;
    }
  }
  if (!alnum) return NameShape::kNone;
  const std::size_t dot = word.find('.');
  const std::size_t base = dot == std::string_view::npos ? word.size() : dot;
  const std::size_t extension = dot == std::string_view::npos ? 0 : word.size() - dot - 1;
  dos =
      dos && dots <= 1 && base >= 1 && base <= 8 && extension <= 3 && (dots == 0 || extension >= 1) && word.size() >= 2;
  return dos ? NameShape::kDos : NameShape::kLong;
}

bool ReadSizeField(std::string_view word, std::int32_t& size_kb) {
  std::int64_t multiplier = 1;
  std::string_view number = word;
  if (!number.empty() && (number.back() == 'B' || number.back() == 'b') && number.size() >= 2) number.remove_suffix(1);
  if (!number.empty()) {
    switch (number.back()) {
      case 'K':
      case 'k': multiplier = 1000; break;
      case 'M':
      case 'm': multiplier = 1000 * 1000; break;
      case 'G':
      case 'g': multiplier = 1000 * 1000 * 1000; break;
      default: break;
    }
    if (multiplier > 1)
      number.remove_suffix(1);
    else if (number.size() != word.size())
      return false;  // a "B" alone
  }
  if (number.empty() || !IsDigit(static_cast<unsigned char>(number[0])) ||
      !IsDigit(static_cast<unsigned char>(number.back())))
    return false;
  // Groups of digits between separators: thousands when every group after
  // the first has three digits; with K, M or G a last "." or a last group of
  // other width is the fraction.
  std::array<std::string_view, kMaxSizeGroups> groups;
  std::size_t group_count = 0;
  char separator = 0;
  bool mixed = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= number.size(); ++i) {
    const char c = i < number.size() ? number[i] : ',';
    if (IsDigit(static_cast<unsigned char>(c))) continue;
    if (c != ',' && c != '.') return false;
    if (i < number.size()) {
      if (separator != 0 && c != separator) mixed = true;
      separator = c;
    }
    if (group_count == groups.size()) return false;
    groups[group_count++] = number.substr(start, i - start);
    start = i + 1;
  }
  std::string_view fraction;
  if (group_count > 1 && multiplier > 1 && (separator == '.' || groups[group_count - 1].size() != 3 || mixed))
    fraction = groups[--group_count];
  for (std::size_t g = 0; g < group_count; ++g) {
    if (groups[g].empty() || (g > 0 && groups[g].size() != 3) || (g == 0 && group_count > 1 && groups[g].size() > 3))
      return false;
  }
  if (mixed && fraction.empty()) return false;
  // Digits behind the thirteenth are dropped, as the columns of the
  // switches drop them; more than that is no real size.
  std::int64_t whole = 0;
  std::size_t digits = 0;
  for (std::size_t g = 0; g < group_count; ++g) {
    for (char c : groups[g]) {
      if (digits++ < kMaxSizeDigits) whole = whole * 10 + (c - '0');
    }
  }
  if (whole > INT64_MAX / multiplier) {
    size_kb = INT32_MAX;
    return true;
  }
  std::int64_t bytes = whole * multiplier;
  std::int64_t scale = multiplier;
  for (std::size_t i = 0; i < fraction.size() && scale >= 10; ++i) {
    scale /= 10;
    bytes += (fraction[i] - '0') * scale;
  }
  const std::int64_t kb = bytes / 1000;
  size_kb = kb > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(kb);
  return true;
}

bool IsDateField(std::string_view word) {
  std::size_t parts[3] = {0, 0, 0};
  std::size_t part = 0;
  char separator = 0;
  for (const char c : word) {
    if (IsDigit(static_cast<unsigned char>(c))) {
      ++parts[part];
    } else if ((c == '-' || c == '/' || c == '.') && part < 2 && (separator == 0 || c == separator)) {
      separator = c;
      ++part;
    } else {
      return false;
    }
  }
  if (part != 2) return false;
  const auto year_or_day = [](std::size_t n) { return n == 1 || n == 2 || n == 4; };
  return year_or_day(parts[0]) && (parts[1] == 1 || parts[1] == 2) && year_or_day(parts[2]) &&
         !(parts[0] == 4 && parts[2] == 4);
}

void ListingStudy::Add(std::string_view line, bool continues_line) {
  if (continues_line || lines_.size() >= kStudyLines) return;
  Studied studied;
  const std::size_t first = FirstText(line);
  if (first != std::string_view::npos && first <= INT16_MAX) {
    studied.first_column = static_cast<std::int16_t>(first);
    studied.first_char = At(line, first);
    const std::size_t name_end = WordEnd(line, first);
    const std::string_view word = line.substr(first, name_end - first);
    studied.name_like = ShapeOfName(word) != NameShape::kNone;
    studied.extension = HasExtension(word);
    if (studied.name_like) {
      std::size_t pos = SkipGaps(line, name_end);
      int weight = 1;
      FieldKind kind{};
      std::size_t end = 0;
      for (std::size_t n = 0; n < kMaxFields && AnyField(line, pos, kind, end); ++n) {
        studied.signature = static_cast<std::uint8_t>(studied.signature + static_cast<int>(kind) * weight);
        weight *= 4;
        pos = SkipGaps(line, end);
      }
      if (!AtLineEnd(line, pos) && pos <= INT16_MAX) studied.desc_column = static_cast<std::int16_t>(pos);
    }
  }
  lines_.push_back(studied);
}

ListingLayout ListingStudy::Result() const {
  ListingLayout layout;
  // The name column and the fields, by the lines whose first word has an
  // extension (headings seldom do); without any, by every name-like word.
  bool any_extension = false;
  for (const Studied& s : lines_) any_extension = any_extension || (s.name_like && s.extension);
  const auto counts_as_name = [&](const Studied& s) { return s.name_like && (s.extension || !any_extension); };
  std::map<int, int> columns;
  for (const Studied& s : lines_) {
    if (counts_as_name(s)) ++columns[s.first_column];
  }
  if (columns.empty()) return layout;
  layout.found = true;
  layout.name_column = MostCommon(columns).first;
  const auto at_name_column = [&](const Studied& s) {
    return counts_as_name(s) && s.first_column == layout.name_column;
  };

  std::map<int, int> signatures;
  for (const Studied& s : lines_) {
    if (at_name_column(s)) ++signatures[s.signature];
  }
  // On a tie the signature with more fields: a line that lacks the last
  // ones still fits it.
  int signature = 0;
  int signature_count = 0;
  for (const auto& [candidate, count] : signatures) {
    if (count > signature_count || (count == signature_count && candidate > signature)) {
      signature = candidate;
      signature_count = count;
    }
  }
  for (int rest = signature; rest != 0; rest /= 4)
    layout.fields[layout.field_count++] = static_cast<FieldKind>(rest % 4);
  const auto file_like = [&](const Studied& s) { return at_name_column(s) && s.signature == signature; };

  std::map<int, int> desc_columns;
  int file_lines = 0;
  int with_desc = 0;
  for (const Studied& s : lines_) {
    if (!file_like(s)) continue;
    ++file_lines;
    if (s.desc_column < 0) continue;
    ++with_desc;
    ++desc_columns[s.desc_column];
  }
  if (with_desc > 0) {
    const auto [column, count] = MostCommon(desc_columns);
    layout.desc_column = column;
    layout.desc_aligned = count * 2 >= with_desc;
  }

  // The lines that follow a file line (and each other) without being one:
  // their indentation, or a mark they share.
  std::map<int, int> indents;
  std::map<std::pair<int, unsigned char>, int> marks;
  int following = 0;
  bool after_file = false;
  for (const Studied& s : lines_) {
    const bool candidate =
        after_file && s.first_column >= 0 && !file_like(s) &&
        (s.first_column > layout.name_column || kMarks.find(static_cast<char>(s.first_char)) != std::string_view::npos);
    if (candidate) {
      ++following;
      ++indents[s.first_column];
      if (kMarks.find(static_cast<char>(s.first_char)) != std::string_view::npos)
        ++marks[{s.first_column, s.first_char}];
    }
    after_file = candidate || file_like(s);
  }
  const auto [mark, marked] = MostCommon(marks);
  if (marked * 2 > following) {
    layout.more = MoreLines::kMarked;
    layout.more_column = mark.first;
    layout.mark = mark.second;
  } else if (following > 0) {
    layout.more = with_desc * 10 < file_lines * 3 ? MoreLines::kBelow : MoreLines::kIndented;
    layout.more_column = std::max(MostCommon(indents).first, layout.name_column + 1);
  } else {
    layout.more_column = layout.desc_aligned ? layout.desc_column : layout.name_column + 1;
  }
  return layout;
}

bool MatchFileLine(const ListingLayout& layout, std::string_view line, FileLine& file_line) {
  if (!layout.found) return false;
  const std::size_t name_begin = static_cast<std::size_t>(layout.name_column);
  if (FirstText(line) != name_begin) return false;
  const std::size_t name_end = WordEnd(line, name_begin);
  file_line.name = line.substr(name_begin, name_end - name_begin);
  file_line.shape = ShapeOfName(file_line.name);
  if (file_line.shape == NameShape::kNone) return false;
  file_line.size_kb = 0;
  // The first field must be there; a later one may be missing.
  std::size_t pos = SkipGaps(line, name_end);
  std::size_t fields = 0;
  for (; fields < layout.field_count; ++fields) {
    const std::size_t end = FieldEnd(layout.fields[fields], line, pos, file_line.size_kb);
    if (end == std::string_view::npos) break;
    pos = SkipGaps(line, end);
  }
  if (fields == 0 && layout.field_count > 0) return false;
  file_line.desc_begin = AtLineEnd(line, pos) ? std::string_view::npos : pos;
  if (HasExtension(file_line.name)) return true;
  // A word without an extension is a file name only where its description
  // stands where the descriptions stand, or, without one, behind all the
  // fields: so "Total 12 files" or "Utilities" is a heading.
  if (file_line.desc_begin == std::string_view::npos) return fields == layout.field_count && fields > 0;
  return !layout.desc_aligned || layout.more == MoreLines::kBelow ||
         file_line.desc_begin == static_cast<std::size_t>(layout.desc_column);
}

std::size_t ContinuationStart(const ListingLayout& layout, std::string_view line) {
  const std::size_t first = FirstText(line);
  if (first == std::string_view::npos) return std::string_view::npos;
  const auto column = static_cast<int>(first);
  switch (layout.more) {
    case MoreLines::kMarked:
      return column == layout.more_column && At(line, first) == layout.mark ? SkipGaps(line, first + 1)
                                                                            : std::string_view::npos;
    case MoreLines::kIndented:
      return column > layout.name_column && column >= layout.more_column ? first : std::string_view::npos;
    case MoreLines::kBelow: return column > layout.name_column ? first : std::string_view::npos;
  }
  return std::string_view::npos;
}

std::string LayoutSwitches(const ListingLayout& layout) {
  std::string switches = layout.more == MoreLines::kBelow || layout.desc_column < 1
                             ? std::string("/C0")
                             : frame::Format("/C%d", layout.desc_column);
  if (layout.name_column > 0) switches += frame::Format(" /F%d", layout.name_column + 1);
  if (layout.more == MoreLines::kMarked && layout.more_column == layout.name_column)
    switches += frame::Format(" /D%c", static_cast<char>(layout.mark));
  return switches;
}

std::string LayoutInWords(const ListingLayout& layout) {
  std::string words = frame::Format("name at column %d", layout.name_column + 1);
  for (std::size_t f = 0; f < layout.field_count; ++f) {
    switch (layout.fields[f]) {
      case FieldKind::kSize: words += ", size"; break;
      case FieldKind::kDate: words += ", date"; break;
      case FieldKind::kCounter: words += ", counter"; break;
    }
  }
  if (layout.more == MoreLines::kBelow) return words + ", description on the lines below";
  if (layout.desc_column >= 0)
    words += layout.desc_aligned ? frame::Format(", description at column %d", layout.desc_column + 1)
                                 : std::string(", description behind them");
  if (layout.more == MoreLines::kMarked)
    return words + frame::Format(", lines with %c at column %d continue it", static_cast<char>(layout.mark),
                                 layout.more_column + 1);
  return words + frame::Format(", lines indented to column %d continue it", layout.more_column + 1);
}

}  // namespace vs::maint
