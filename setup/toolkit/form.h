#pragma once
// The form loop: fields with a label, a value and a help text; Up/Left and
// Down/Right move (wrapping), Enter edits, Esc closes. The record is
// edited in place, so there is no cancel for the whole form.
#include <functional>
#include <string>
#include <vector>

#include "setup/toolkit/terminal.h"

namespace vs::toolkit {

struct FormField {
  int row = 0;
  std::string label;
  std::string help;
  int value_col = 0;
  std::function<void(Screen&)> draw_value;  // the value in its resting colours
  std::function<void(Ui&)> edit;            // runs with the cursor at the value
};

struct Form {
  int label_col = 0;
  bool help_on_status_bar = false;  // else the help line
  std::vector<FormField> fields;
};

// Draws labels and values into the window the caller has drawn, then runs
// the loop until Esc.
void RunForm(Ui& ui, const Form& form);

// A list of count lines shown a page at a time; the current line stays
// visible. Keys Home, Up, Down, End.
class ListView {
 public:
  explicit ListView(int count, int page = 15) : count_(count), page_(page) {}

  int count() const { return count_; }
  int current() const { return current_; }
  int first() const { return first_; }
  int page() const { return page_; }

  // Moves for Home, Up, Down and End; false for every other key.
  bool HandleKey(Key key);
  void SetCount(int count) { count_ = count; }
  void ShowLast();  // the last line current, on the last page
  // current becomes index; the page ends with it, or starts at the top
  // when it is among the first lines.
  void ShowAtBottom(int index);

 private:
  int count_;
  int page_;
  int current_ = 0;
  int first_ = 0;
};

}  // namespace vs::toolkit
