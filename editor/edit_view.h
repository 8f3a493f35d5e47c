// The line editor's screen side: the text of an edit (editor/edit_buffer.h) laid out in the main
// window from its saved position, a redraw that writes only the rows that changed, and the screen
// cursor kept on the text cursor. The view only reads the text; as it draws it writes where the
// display lines start into the buffer's line table, and leaves a newline at the text's very end
// that its layout meets to the buffer to drop.
#pragma once

#include "editor/edit_buffer.h"

namespace editor {

// What a key left for the screen, as the key actions return it (combined with |).
constexpr int kRedrawWhenIdle = 1;  // redraw once no key is waiting
constexpr int kRedrawNow = 2;       // redraw before the next key

class EditView {
 public:
  // Notes a redraw that a key made due (0, kRedrawWhenIdle, kRedrawNow or both).
  void want(int redraw) { pending_ |= redraw; }
  // True when a redraw is due before the next key whatever keys are waiting, or due at all.
  bool redraw_now() const { return (pending_ & kRedrawNow) != 0; }
  bool redraw_pending() const { return pending_ != 0; }

  // Draws the text from the cursor's display line down, as far as the rows below have changed or
  // the window allows, lays out those display lines into the line table (a newline at the very
  // end of the text that the layout meets is dropped from the text), and puts the screen cursor on
  // the text cursor, going up a display line for each row the cursor stands above. The whole
  // redraw reaches the terminal as one write. A screen that is no terminal gets nothing. No redraw
  // is due after.
  void redraw(EditBuffer& text);
  // The finished text: redrawn, or on a screen that is no terminal written once as plain lines.
  void show_finished(EditBuffer& text);

  // After a resize: the screen is cleared, the key list, the guide rows and the function-key row
  // are drawn again for the new width, and the display lines are forgotten, so the redraw that is
  // now due draws the text from its start on the main window's top row.
  void lay_out_again(EditBuffer& text);

  // The screen side of moving up one display line: a blank row opens at the window's top when the
  // cursor stands there, else the cursor goes up a row.
  void screen_up();
  // Moves the screen cursor `columns` to the right (left when negative) with the sequence `seq`.
  void move_cursor_by(const char* seq, int columns);

 private:
  // Prints text bytes [from, to) in the editor's message class. Control bytes other than TAB (and
  // newlines when `newlines` is set) are shown as "?", so a text never sends the terminal a sequence.
  void print_text(const EditBuffer& text, int from, int to, bool newlines = false);
  // Draws display lines from the cursor's one down with `budget` rows to go; true when the text
  // ended on the last one drawn. `cursor_col` gets the cursor's column.
  bool draw_rows(EditBuffer& text, int width, int budget, int& cursor_col);

  int pending_ = 0;
};

}  // namespace editor
