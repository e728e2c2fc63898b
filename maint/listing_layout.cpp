#include "maint/listing_layout.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "frame/frame.h"
#include "platform/ascii_text.h"

namespace vs::maint {
namespace {

// Enough lines to see past any banner; the rest of a large listing is only
// counted.
constexpr std::size_t kStudyLines = 4000;
constexpr std::size_t kMaxCounterWidth = 10;
constexpr std::size_t kMaxSizeDigits = 13;
constexpr std::size_t kMaxSizeGroups = 8;  // "1,234,567,890" has four
constexpr std::string_view kMarks = "|+!:>";
constexpr std::size_t kKinds = 4;            // of FieldKind
constexpr std::size_t kHeldNameLength = 12;  // a list entry's name field
constexpr std::size_t kPaddedBase = 8;       // "NEWS    .TXT": the dot's column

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

constexpr std::uint8_t KindBit(FieldKind kind) { return static_cast<std::uint8_t>(1U << static_cast<unsigned>(kind)); }
constexpr std::uint8_t kAllKinds =
    KindBit(FieldKind::kSize) | KindBit(FieldKind::kDate) | KindBit(FieldKind::kCounter) | KindBit(FieldKind::kTime);

// The word at i when it is one of two words, without regard to case: its
// end, else npos.
std::size_t WordOfEnd(std::string_view line, std::size_t i, std::string_view one, std::string_view other) {
  const std::size_t end = WordEnd(line, i);
  const std::string_view word = line.substr(i, end - i);
  return platform::EqualsIgnoreCase(word, one) || platform::EqualsIgnoreCase(word, other) ? end
                                                                                          : std::string_view::npos;
}

// A field of the given kind in the word at [i, end); its end (npos: no such
// field there). A size in bytes may be followed by "Bytes", a time by "AM"
// or "PM"; a counter may hold blanks.
std::size_t FieldEnd(FieldKind kind, std::string_view line, std::size_t i, std::size_t end, std::int32_t& size_kb) {
  if (kind == FieldKind::kCounter) return CounterEnd(line, i);
  const std::string_view word = line.substr(i, end - i);
  if (word.empty()) return std::string_view::npos;
  std::size_t unit = std::string_view::npos;
  switch (kind) {
    case FieldKind::kDate: return IsDateField(word) ? end : std::string_view::npos;
    case FieldKind::kTime:
      if (!IsTimeField(word)) return std::string_view::npos;
      if (IsDigit(static_cast<unsigned char>(word.back()))) unit = WordOfEnd(line, SkipGaps(line, end), "AM", "PM");
      break;
    default:
      if (!ReadSizeField(word, size_kb)) return std::string_view::npos;
      if (IsDigit(static_cast<unsigned char>(word.back())))
        unit = WordOfEnd(line, SkipGaps(line, end), "bytes", "byte");
      break;
  }
  return unit != std::string_view::npos ? unit : end;
}

// Reads the fields from pos, the word behind the name: of the allowed kinds
// (a bit each), in any order, a size only once (a second number begins the
// description). Calls on_field(kind, next) with where the next word begins;
// result: where the first word that is no field begins.
template <typename OnField>
std::size_t ReadFields(std::string_view line, std::size_t pos, std::uint8_t allowed, std::int32_t& size_kb,
                       OnField on_field) {
  static constexpr std::array<FieldKind, 4> kOrder = {FieldKind::kDate, FieldKind::kCounter, FieldKind::kTime,
                                                      FieldKind::kSize};
  for (std::size_t n = 0; n < kMaxFields; ++n) {
    // Every field begins with a digit or a bracket; most words of a
    // description do not.
    const unsigned char first = At(line, pos);
    if (!IsDigit(first) && first != '[' && first != '(') break;
    const std::size_t word_end = WordEnd(line, pos);
    std::size_t end = std::string_view::npos;
    FieldKind kind{};
    for (const FieldKind k : kOrder) {
      if ((allowed & KindBit(k)) == 0) continue;
      end = FieldEnd(k, line, pos, word_end, size_kb);
      if (end != std::string_view::npos) {
        kind = k;
        break;
      }
    }
    if (end == std::string_view::npos) break;
    if (kind == FieldKind::kSize) allowed = static_cast<std::uint8_t>(allowed & ~KindBit(FieldKind::kSize));
    pos = SkipGaps(line, end);
    on_field(kind, pos);
  }
  return pos;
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

// The column of pos for the study; -1 where the line ends.
std::int16_t StudyColumn(std::string_view line, std::size_t pos) {
  return AtLineEnd(line, pos) || pos > INT16_MAX ? std::int16_t{-1} : static_cast<std::int16_t>(pos);
}

bool HasLowerCase(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Where a name without an extension is a file name: upper case in a
// listing of upper-case names, so "and" or "Welcome" is prose.
bool NamesAFile(const NameWord& name, bool upper_names) {
  return name.quoted || name.extension || (name.shape == NameShape::kDos && name.upper && upper_names);
}

// A name in quotes, with blanks inside: a record holds it when it fits.
bool ReadQuotedName(std::string_view line, std::size_t begin, NameWord& name) {
  static constexpr std::string_view kNotInNames = "*?\\/:<>|";
  const std::size_t close = line.find('"', begin + 1);
  if (close == std::string_view::npos || (!IsLineEnd(At(line, close + 1)) && !IsGap(At(line, close + 1)))) return false;
  const std::string_view text = line.substr(begin + 1, close - begin - 1);
  bool alnum = false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < ' ' || c >= 127 || kNotInNames.find(ch) != std::string_view::npos) return false;
    alnum = alnum || IsAsciiAlnum(c);
  }
  if (!alnum || text.front() == ' ' || text.back() == ' ') return false;
  name.text.assign(text);
  name.shape = text.size() >= 2 && text.size() <= kHeldNameLength ? NameShape::kDos : NameShape::kLong;
  name.extension = HasExtension(text);
  name.upper = !HasLowerCase(text);
  name.end = close + 1;
  return true;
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
      case 'm': multiplier = std::int64_t{1000} * 1000; break;
      case 'G':
      case 'g': multiplier = std::int64_t{1000} * 1000 * 1000; break;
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
  std::array<std::size_t, 3> parts = {0, 0, 0};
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
  const auto year_or_day = [](std::size_t n) { return n >= 1 && n <= 4; };
  return year_or_day(parts[0]) && (parts[1] == 1 || parts[1] == 2) && year_or_day(parts[2]) &&
         (parts[0] <= 2 || parts[2] <= 2);
}

bool IsTimeField(std::string_view word) {
  // A trailing "a", "p", "am" or "pm".
  std::string_view clock = word;
  if (!clock.empty() && (clock.back() == 'm' || clock.back() == 'M')) clock.remove_suffix(1);
  if (!clock.empty() && (clock.back() == 'a' || clock.back() == 'A' || clock.back() == 'p' || clock.back() == 'P'))
    clock.remove_suffix(1);
  else if (clock.size() != word.size())
    return false;
  std::size_t digits = 0;
  std::size_t groups = 0;
  for (std::size_t i = 0; i <= clock.size(); ++i) {
    if (i < clock.size() && IsDigit(static_cast<unsigned char>(clock[i]))) {
      ++digits;
      continue;
    }
    if (i < clock.size() && clock[i] != ':') return false;
    // The hour has one or two digits, minutes and seconds two.
    if (digits == 0 || digits > 2 || (groups > 0 && digits != 2)) return false;
    ++groups;
    digits = 0;
  }
  return groups == 2 || groups == 3;
}

bool ReadNameWord(std::string_view line, std::size_t begin, NameWord& name) {
  if (At(line, begin) == '"') {
    name.quoted = true;
    return ReadQuotedName(line, begin, name);
  }
  name.quoted = false;
  std::size_t end = WordEnd(line, begin);
  const std::string_view word = line.substr(begin, end - begin);
  name.text.assign(word);
  // "NEWS    .TXT": blanks pad the name to eight columns before its dot.
  const std::size_t dot = begin + kPaddedBase;
  if (!word.empty() && word.size() < kPaddedBase && word.find('.') == std::string_view::npos && At(line, dot) == '.' &&
      line.substr(end, dot - end).find_first_not_of(' ') == std::string_view::npos) {
    const std::size_t extension_end = WordEnd(line, dot);
    const std::size_t extension = extension_end - dot - 1;
    if (extension >= 1 && extension <= 3 && line.substr(dot + 1, extension).find('.') == std::string_view::npos) {
      name.text.append(line.substr(dot, extension + 1));
      end = extension_end;
    }
  }
  // "README.": a name without an extension.
  if (name.text.size() > 1 && name.text.back() == '.' && name.text.find('.') == name.text.size() - 1)
    name.text.pop_back();
  name.shape = ShapeOfName(name.text);
  name.extension = HasExtension(name.text);
  name.upper = !HasLowerCase(name.text);
  name.end = end;
  return name.shape != NameShape::kNone;
}

bool ListingStudy::full() const { return lines_.size() >= kStudyLines; }

void ListingStudy::Add(std::string_view line, bool continues_line) {
  if (continues_line || full()) return;
  Studied& studied = lines_.emplace_back();
  const std::size_t first = FirstText(line);
  if (first == std::string_view::npos || first > INT16_MAX) return;
  studied.first_column = static_cast<std::int16_t>(first);
  studied.first_char = At(line, first);
  if (!ReadNameWord(line, first, name_)) return;
  // Whether the listing writes upper-case names is known only at the end.
  studied.name_like = NamesAFile(name_, true);
  studied.extension = name_.extension || name_.quoted;
  studied.upper = name_.upper;
  if (!studied.name_like) return;
  const std::size_t pos = SkipGaps(line, name_.end);
  studied.next[0] = StudyColumn(line, pos);
  std::int32_t ignored = 0;
  ReadFields(line, pos, kAllKinds, ignored, [&](FieldKind kind, std::size_t next) {
    studied.kinds[studied.field_count] = kind;
    studied.next[++studied.field_count] = StudyColumn(line, next);
  });
}

ListingLayout ListingStudy::Result() const {
  ListingLayout layout;
  // The name column, the case and the fields, by the lines whose first word
  // has an extension (headings seldom do); without any, by every name-like
  // word.
  bool any_extension = false;
  for (const Studied& s : lines_) any_extension = any_extension || (s.name_like && s.extension);
  const auto counts_as_name = [&](const Studied& s) { return s.name_like && (s.extension || !any_extension); };
  std::map<int, int> columns;
  int names = 0;
  int upper = 0;
  for (const Studied& s : lines_) {
    if (!counts_as_name(s)) continue;
    ++columns[s.first_column];
    ++names;
    if (s.upper) ++upper;
  }
  if (columns.empty()) return layout;
  layout.found = true;
  layout.name_column = MostCommon(columns).first;
  layout.upper_names = upper * 2 >= names;
  const auto file_like = [&](const Studied& s) {
    return s.name_like && s.first_column == layout.name_column && (s.extension || layout.upper_names);
  };

  // A kind of field belongs to the listing when more than a quarter of its
  // named lines give it: so a description that begins with a number keeps
  // it.
  std::array<int, kKinds + 1> with_kind{};
  int named_lines = 0;
  for (const Studied& s : lines_) {
    if (!counts_as_name(s) || s.first_column != layout.name_column) continue;
    ++named_lines;
    std::uint8_t kinds = 0;
    for (std::size_t f = 0; f < s.field_count; ++f) kinds = static_cast<std::uint8_t>(kinds | KindBit(s.kinds[f]));
    for (std::size_t k = 1; k <= kKinds; ++k) {
      if ((kinds & KindBit(static_cast<FieldKind>(k))) != 0) ++with_kind[k];
    }
  }
  for (std::size_t k = 1; k <= kKinds; ++k) {
    if (with_kind[k] * 4 > named_lines)
      layout.field_kinds = static_cast<std::uint8_t>(layout.field_kinds | KindBit(static_cast<FieldKind>(k)));
  }
  // The fields a line has by the listing's kinds: those before the first
  // field of another kind.
  const auto fields_of = [&](const Studied& s) {
    std::size_t n = 0;
    while (n < s.field_count && (layout.field_kinds & KindBit(s.kinds[n])) != 0) ++n;
    return n;
  };

  // The most common order of fields, for the report; on a tie the one with
  // more fields.
  std::map<int, int> signatures;
  for (const Studied& s : lines_) {
    if (!file_like(s)) continue;
    int signature = 0;
    for (std::size_t f = fields_of(s); f > 0; --f) signature = signature * 8 + static_cast<int>(s.kinds[f - 1]);
    ++signatures[signature];
  }
  int signature = 0;
  int signature_count = 0;
  for (const auto& [candidate, count] : signatures) {
    if (count > signature_count || (count == signature_count && candidate > signature)) {
      signature = candidate;
      signature_count = count;
    }
  }
  for (int rest = signature; rest != 0 && layout.field_count < kMaxFields; rest /= 8)
    layout.fields[layout.field_count++] = static_cast<FieldKind>(rest % 8);

  std::map<int, int> desc_columns;
  int file_lines = 0;
  int with_desc = 0;
  for (const Studied& s : lines_) {
    if (!file_like(s)) continue;
    ++file_lines;
    const int desc_column = s.next[fields_of(s)];
    if (desc_column < 0) continue;
    ++with_desc;
    ++desc_columns[desc_column];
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
  const auto name_begin = static_cast<std::size_t>(layout.name_column);
  if (FirstText(line) != name_begin) return false;
  NameWord& name = file_line.name;
  if (!ReadNameWord(line, name_begin, name) || !NamesAFile(name, layout.upper_names)) return false;
  file_line.size_kb = 0;
  std::size_t fields = 0;
  const std::size_t pos = ReadFields(line, SkipGaps(line, name.end), layout.field_kinds, file_line.size_kb,
                                     [&](FieldKind, std::size_t) { ++fields; });
  file_line.desc_begin = AtLineEnd(line, pos) ? std::string_view::npos : pos;
  if (name.extension || name.quoted) return true;
  // A word without an extension is a file name only where its description
  // stands where the descriptions stand, or, without one, behind the
  // listing's usual fields: so "NEW FILES" or "TOTAL 12" is a heading.
  if (file_line.desc_begin == std::string_view::npos) return fields >= layout.field_count;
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
      case FieldKind::kTime: words += ", time"; break;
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
