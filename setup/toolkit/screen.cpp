/*
 * Keeps the text screen as one vector of cells, row after row, addressed by 1-based column and
 * row. Reads and writes outside the grid are dropped through Inside. Write moves the cursor, wraps
 * and scrolls, while WriteAt, Fill and Save/Restore work on positions and leave the cursor alone.
 */
#include "setup/toolkit/screen.h"

namespace vs::toolkit {
namespace {

bool Inside(int col, int row) { return col >= 1 && col <= kColumns && row >= 1 && row <= kRows; }
std::size_t Index(int col, int row) {
  // (1, 1) is cell 0, (80, 1) is cell 79 and (1, 2) is cell 80.
  return static_cast<std::size_t>(row - 1) * kColumns + static_cast<std::size_t>(col - 1);
}

}  // namespace

Screen::Screen() : cells_(std::size_t{kColumns} * kRows) {}

Cell Screen::At(int col, int row) const { return Inside(col, row) ? cells_[Index(col, row)] : Cell{}; }

void Screen::Set(int col, int row, Cell cell) {
  if (Inside(col, row)) cells_[Index(col, row)] = cell;
}

void Screen::GotoXY(int col, int row) {
  cursor_col_ = col;
  cursor_row_ = row;
}

void Screen::Scroll() {
  // Drops the top row and appends a blank row in the current colours.
  cells_.erase(cells_.begin(), cells_.begin() + kColumns);
  cells_.resize(std::size_t{kColumns} * kRows, Cell{' ', attr_});
}

void Screen::Write(std::string_view cp437) {
  for (char c : cp437) {
    if (c == '\n') {
      // A line feed keeps the column; only \r returns to column 1.
      ++cursor_row_;
    } else if (c == '\r') {
      cursor_col_ = 1;
    } else {
      // Wrapping waits for the next printable character, so after writing column 80 the cursor
      // rests at 81.
      if (cursor_col_ > kColumns) {
        cursor_col_ = 1;
        ++cursor_row_;
      }
      if (cursor_row_ > kRows) {
        Scroll();
        cursor_row_ = kRows;
      }
      Set(cursor_col_, cursor_row_, Cell{static_cast<std::uint8_t>(c), attr_});
      ++cursor_col_;
    }
    if (cursor_row_ > kRows) {
      Scroll();
      cursor_row_ = kRows;
    }
  }
}

void Screen::WriteAt(int col, int row, std::string_view cp437, std::uint8_t attr, bool blink) {
  // No wrapping here: characters past column 80 fall outside the grid and are dropped.
  for (char c : cp437) Set(col++, row, Cell{static_cast<std::uint8_t>(c), attr, blink});
}

void Screen::Fill(const Box& box, std::uint8_t ch, std::uint8_t attr) {
  for (int row = box.top; row <= box.bottom; ++row)
    for (int col = box.left; col <= box.right; ++col) Set(col, row, Cell{ch, attr});
}

void Screen::Clear() {
  // A default Box covers all 25 rows.
  Fill(Box{}, ' ', attr_);
  GotoXY(1, 1);
}

SavedArea Screen::Save(const Box& box) const {
  SavedArea area{box, {}};
  for (int row = box.top; row <= box.bottom; ++row)
    for (int col = box.left; col <= box.right; ++col) area.cells.push_back(At(col, row));
  return area;
}

void Screen::Restore(const SavedArea& area) {
  std::size_t i = 0;
  // Reads the cells back in the row-then-column order in which Save pushed them.
  for (int row = area.box.top; row <= area.box.bottom; ++row)
    for (int col = area.box.left; col <= area.box.right; ++col) Set(col, row, area.cells[i++]);
}

std::string Screen::Text(int row, int from, int to) const {
  std::string text;
  for (int col = from; col <= to; ++col) text += static_cast<char>(At(col, row).ch);
  return text;
}

}  // namespace vs::toolkit
