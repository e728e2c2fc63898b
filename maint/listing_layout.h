#pragma once
// The layout of a remote system's listing, found from the listing itself
// when no layout switch is given: where the file name stands, which fields
// (size, date, download counter) follow it, where the description starts
// and how it goes on over the following lines. Then, line by line, whether a
// line is a file line of that layout or a line that continues a description.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vs::maint {

enum class FieldKind : std::uint8_t { kSize = 1, kDate = 2, kCounter = 3, kTime = 4 };

enum class MoreLines : std::uint8_t {
  kIndented,  // lines indented at least to a column
  kMarked,    // lines whose first character is a mark at a fixed column
  kBelow,     // the description stands on the lines below the file line
};

inline constexpr std::size_t kMaxFields = 4;

struct ListingLayout {
  bool found = false;  // some line reads as a file line
  int name_column = 0;
  // The fields of the most common file line, in their order.
  std::array<FieldKind, kMaxFields> fields{};
  std::size_t field_count = 0;
  // Every kind of field the listing writes between name and description,
  // one bit per FieldKind; a line may give them in any order or lack some.
  std::uint8_t field_kinds = 0;
  // The listing writes its names in upper case, so an upper-case word
  // without an extension may be a file name ("README").
  bool upper_names = true;
  int desc_column = -1;       // the usual start of the description; -1 none
  bool desc_aligned = false;  // most descriptions start at desc_column
  MoreLines more = MoreLines::kIndented;
  int more_column = 0;  // indentation, or the mark's column
  unsigned char mark = 0;
};

// The shape of a word that stands where a file name would.
enum class NameShape : std::uint8_t {
  kNone,  // not a file name: a heading's word, a rule, a total
  kDos,   // a name a list entry holds: 8.3 (quoted: up to 12 characters), at least 2
  kLong,  // a file name the record cannot hold (too long, not a DOS name)
};
NameShape ShapeOfName(std::string_view word);

// Kilobytes of a size field as listings write it: bytes ("202574"), with
// thousands separators ("1,234,567", "1.234.567"), or with K, M or G
// ("120K", "1.2M", "3,5 MB" as "3,5M"). False when the word is no size.
bool ReadSizeField(std::string_view word, std::int32_t& size_kb);
// "12-31-93", "31.12.2026", "2026-12-31", and the three-digit years that
// some listings wrote after 1999 ("12/15/100").
bool IsDateField(std::string_view word);
// "18:20", "6:34pm", "06:34:10".
bool IsTimeField(std::string_view word);

// The file name that begins a line: a word, an 8.3 name with blanks inside
// ("NEWS    .TXT"), a name whose trailing dot says it has no extension
// ("README."), or a quoted name with blanks ("My File.txt").
struct NameWord {
  std::string text;  // the name as a record holds it
  NameShape shape = NameShape::kNone;
  bool extension = false;
  bool quoted = false;
  bool upper = false;   // no lower-case letter
  std::size_t end = 0;  // behind the name in the line
};
bool ReadNameWord(std::string_view line, std::size_t begin, NameWord& name);

// Collects what the first lines of a listing show; reads at most a few
// thousand of them, so a large listing costs no more than its line count.
class ListingStudy {
 public:
  // A piece of a line longer than the reader's pieces (continues_line) is
  // part of the line before it.
  void Add(std::string_view line, bool continues_line);
  // Whether further lines are only counted.
  bool full() const;
  ListingLayout Result() const;

 private:
  struct Studied {
    std::int16_t first_column = -1;  // -1: a blank line
    unsigned char first_char = 0;
    bool name_like = false;  // a name with an extension, or one that may be
    bool extension = false;  // with an extension, or quoted
    bool upper = false;
    std::uint8_t field_count = 0;
    std::array<FieldKind, kMaxFields> kinds{};
    // Where the next word begins behind the name (0) and behind each field;
    // -1: the line ends there.
    std::array<std::int16_t, kMaxFields + 1> next{};
  };
  std::vector<Studied> lines_;
  NameWord name_;  // reused from line to line
};

// A file line of the layout: the name, the size and where the description
// starts (npos: none on this line).
struct FileLine {
  NameWord name;
  std::int32_t size_kb = 0;
  std::size_t desc_begin = std::string_view::npos;
};
bool MatchFileLine(const ListingLayout& layout, std::string_view line, FileLine& file_line);

// Where the description text of a continuation line starts; npos when the
// line continues nothing.
std::size_t ContinuationStart(const ListingLayout& layout, std::string_view line);

// The switches that force this layout ("/C33", "/C0 /F3", "/C14 /D+") and
// the layout in words.
std::string LayoutSwitches(const ListingLayout& layout);
std::string LayoutInWords(const ListingLayout& layout);

}  // namespace vs::maint
