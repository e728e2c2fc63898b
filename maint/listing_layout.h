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

enum class FieldKind : std::uint8_t { kSize = 1, kDate = 2, kCounter = 3 };

enum class MoreLines : std::uint8_t {
  kIndented,  // lines indented at least to a column
  kMarked,    // lines whose first character is a mark at a fixed column
  kBelow,     // the description stands on the lines below the file line
};

inline constexpr std::size_t kMaxFields = 3;

struct ListingLayout {
  bool found = false;  // some line reads as a file line
  int name_column = 0;
  std::array<FieldKind, kMaxFields> fields{};
  std::size_t field_count = 0;
  int desc_column = -1;       // the usual start of the description; -1 none
  bool desc_aligned = false;  // most descriptions start at desc_column
  MoreLines more = MoreLines::kIndented;
  int more_column = 0;  // indentation, or the mark's column
  unsigned char mark = 0;
};

// The shape of a word that stands where a file name would.
enum class NameShape : std::uint8_t {
  kNone,  // not a file name: a heading's word, a rule, a total
  kDos,   // a name a list entry holds: 8.3, at least 2 characters
  kLong,  // a file name the record cannot hold (too long, not a DOS name)
};
NameShape ShapeOfName(std::string_view word);

// Kilobytes of a size field as listings write it: bytes ("202574"), with
// thousands separators ("1,234,567", "1.234.567"), or with K, M or G
// ("120K", "1.2M", "3,5 MB" as "3,5M"). False when the word is no size.
bool ReadSizeField(std::string_view word, std::int32_t& size_kb);
bool IsDateField(std::string_view word);

// Collects what the first lines of a listing show; reads at most a few
// thousand of them, so a large listing costs no more than its line count.
class ListingStudy {
 public:
  // A piece of a line longer than the reader's pieces (continues_line) is
  // part of the line before it.
  void Add(std::string_view line, bool continues_line);
  ListingLayout Result() const;

 private:
  struct Studied {
    std::int16_t first_column = -1;  // -1: a blank line
    unsigned char first_char = 0;
    bool name_like = false;
    bool extension = false;
    std::uint8_t signature = 0;     // the field kinds after the name, base 4
    std::int16_t desc_column = -1;  // behind the fields; -1: none
  };
  std::vector<Studied> lines_;
};

// A file line of the layout: the name, the size and where the description
// starts (npos: none on this line).
struct FileLine {
  std::string_view name;
  NameShape shape = NameShape::kNone;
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
