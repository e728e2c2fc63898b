#pragma once
// The 80x25 text screen as a grid of CP437 cells with attributes. Every
// window, shadow, save and restore of the setup program works on this
// model; a terminal only shows it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vs::toolkit {

constexpr int kColumns = 80;
constexpr int kRows = 25;
// The program draws on rows 1-24 only, row 24 holding the help and status
// line, so a terminal of 80x24 shows it whole; row 25 stays blank.
constexpr int kDrawnRows = 24;

// attr: foreground in the low nibble, background 0-15 in the high one.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

// A rectangle, 1-based and inclusive.
struct Box {
  int left = 1, top = 1, right = kColumns, bottom = kRows;
};

enum class CursorShape { kHidden, kNormal };

struct SavedArea {
  Box box;
  std::vector<Cell> cells;
};

class Screen {
 public:
  Screen();

  // Cells outside the screen read as a blank and ignore writes.
  Cell At(int col, int row) const;
  void Set(int col, int row, Cell cell);

  void SetAttr(std::uint8_t attr) { attr_ = attr; }
  std::uint8_t attr() const { return attr_; }

  void GotoXY(int col, int row);
  int cursor_col() const { return cursor_col_; }
  int cursor_row() const { return cursor_row_; }
  void SetCursorShape(CursorShape shape) { shape_ = shape; }
  CursorShape cursor_shape() const { return shape_; }

  // Writes at the cursor in the current colours; "\n" goes down a row and
  // "\r" to column 1, scrolling the whole screen up at the bottom.
  void Write(std::string_view cp437);
  // Writes at a position in the given attribute; the cursor stays put.
  void WriteAt(int col, int row, std::string_view cp437, std::uint8_t attr, bool blink = false);
  void Fill(const Box& box, std::uint8_t ch, std::uint8_t attr);
  void Clear();  // blanks in the current colours, cursor to (1, 1)

  SavedArea Save(const Box& box) const;
  void Restore(const SavedArea& area);

  // The characters of part of a row, for tests and diagnostics.
  std::string Text(int row, int from = 1, int to = kColumns) const;

 private:
  void Scroll();

  std::vector<Cell> cells_;
  std::uint8_t attr_ = 0x07;
  int cursor_col_ = 1;
  int cursor_row_ = 1;
  CursorShape shape_ = CursorShape::kNormal;
};

}  // namespace vs::toolkit
