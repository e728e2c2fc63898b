/*
 * Runs a form of labelled fields, and tracks a list shown a page at a time. Each pass of RunForm
 * highlights the current label, shows its help on row 24 and reads a key. Enter hands the cursor
 * and the Ui to the field's edit, arrows move with wrap-around, and Esc returns. ListView keeps
 * only the current line and the first line shown.
 */
#include "setup/toolkit/form.h"

#include <algorithm>

#include "setup/toolkit/window.h"

namespace vs::toolkit {

void RunForm(Ui& ui, const Form& form) {
  Screen& screen = ui.screen();
  if (form.fields.empty()) return;
  for (const FormField& f : form.fields) {
    screen.WriteAt(form.label_col, f.row, f.label, 0x07);
    if (f.draw_value) f.draw_value(screen);
  }
  const int n = static_cast<int>(form.fields.size());
  int current = 0;
  for (;;) {
    const FormField& field = form.fields[static_cast<std::size_t>(current)];
    screen.WriteAt(form.label_col, field.row, field.label, kHighlight);
    if (form.help_on_status_bar)
      StatusBar(screen, field.help);
    else
      HelpLine(screen, field.help);
    const Key key = ui.ReadKey();
    if (IsEscape(key)) return;
    if (IsPlain(key, keys::kEnter)) {
      if (field.edit) {
        screen.GotoXY(field.value_col, field.row);
        field.edit(ui);
      }
      continue;
    }
    const bool back = IsExt(key, keys::kUp) || IsExt(key, keys::kLeft);
    const bool forward = IsExt(key, keys::kDown) || IsExt(key, keys::kRight);
    if (!back && !forward) continue;
    screen.WriteAt(form.label_col, field.row, field.label, 0x07);
    // Back adds n - 1 so the index wraps without going negative: with 4 fields, back from 0 gives
    // 3.
    current = (current + (back ? n - 1 : 1)) % n;
  }
}

bool ListView::HandleKey(Key key) {
  if (!key.extended || count_ <= 0) return false;
  switch (key.code) {
    case keys::kHome: current_ = first_ = 0; return true;
    case keys::kEnd: ShowLast(); return true;
    case keys::kUp:
      if (current_ > 0) {
        // Leaving the top of a page turns back a whole page: page 15, with current and first both
        // 15, gives first 0 and current 14.
        if (current_ == first_) first_ = std::max(0, current_ - page_);
        --current_;
      }
      return true;
    case keys::kDown:
      if (current_ < count_ - 1) {
        ++current_;
        // Passing the page's end starts the next page at the new line: first 0 with current moving
        // from 14 to 15 gives first 15.
        if (current_ >= first_ + page_) first_ = current_;
      }
      return true;
    default: return false;
  }
}

void ListView::ShowLast() {
  current_ = std::max(0, count_ - 1);
  // 40 lines on pages of 15 give first 25 and current 39; an empty list gives 0 and 0.
  first_ = std::max(0, count_ - page_);
}

void ListView::ShowAtBottom(int index) {
  current_ = index;
  first_ = std::max(0, index - page_ + 1);
}

}  // namespace vs::toolkit
