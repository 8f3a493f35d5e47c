#include "editor/edit_view.h"

#include <algorithm>
#include <cstdint>

#include "base/text.h"
#include "output/console.h"
#include "output/guides.h"
#include "output/message.h"
#include "platform/pc98.h"
#include "platform/terminal.h"

namespace editor {

namespace {

constexpr unsigned char kTab = 0x09;
constexpr unsigned char kNewline = 0x0A;

const output::Window& main_window() { return output::window(output::kMainWindow); }

void set_main_position(int row, int col) { output::set_window_position(output::kMainWindow, row, col); }

}  // namespace

// A control byte shown as "?" takes a column like any one-byte character.
void EditView::print_text(const EditBuffer& text, int from, int to, bool newlines) {
  base::Text<512> chunk;
  int p = from;
  while (p < to) {
    chunk.clear();
    while (p < to && chunk.size() + 2 < chunk.capacity()) {
      const int n = std::min(text.char_len(p), to - p);
      const unsigned char b = text.at(p);
      if (n == 1 && b < 0x20 && b != kTab && !(newlines && b == kNewline))
        chunk.push_back('?');
      else
        chunk.append(std::string_view(text.text() + p, static_cast<std::size_t>(n)));
      p += n;
    }
    output::put_message(output::kEditClass, chunk.c_str());
  }
}

bool EditView::draw_rows(EditBuffer& text, int width, int budget, int& cursor_col) {
  LineTable& lines = text.line_table();
  for (;;) {
    const int start = lines.start(lines.current());
    const DisplayLine line = text.lay_out_line(lines.current(), width);
    if (line.cursor_col != 0) cursor_col = line.cursor_col;
    if (line.final_newline) text.drop_newline_at(line.next);
    print_text(text, start, line.shown_to);
    if (line.ended) return true;
    // The rows below are still right when the next line starts where it started before.
    if (budget > 0 && lines.start(lines.current() + 1) == line.next && text.cursor() < line.next) return false;
    // Out of budget with the cursor drawn: stop on this row rather than open one below it.
    if (budget - 1 <= 0 && line.next >= text.cursor()) return false;
    if (lines.full()) return false;
    output::put_message(output::kEditClass, "\n");
    lines.begin_next(line.next);
    --budget;
  }
}

void EditView::redraw(EditBuffer& text) {
  // A screen that is no terminal (a file, a pipe) takes plain lines, not a line drawn again
  // for every key: the text is written once when it is finished.
  if (platform::terminal_plain()) {
    pending_ = 0;
    return;
  }
  const platform::OutputBatch batch;  // the whole redraw reaches the terminal as one write
  const output::Window& m = main_window();
  const int width = output::display_columns();
  const int height = m.bottom - m.top + 1;
  output::put_message(output::kEditClass, "\r");
  int cursor_col = 1;
  LineTable& lines = text.line_table();
  const bool ended = draw_rows(text, width, height - std::min(lines.current(), 5), cursor_col);
  output::put_message(output::kEditClass, "\x1b[K");
  int row = m.row;
  if (ended) {
    if (text.has_next_line() && m.row < m.bottom) output::put_message(output::kEditClass, "\n\x1b[K");
    lines.end_at(text.end());
  }
  while (row >= m.top && lines.current() > 0 && text.cursor() < lines.start(lines.current())) {
    --row;
    lines.step_up();
  }
  output::move_cursor(row, cursor_col);
  set_main_position(row, cursor_col);
  platform::terminal_flush();
  pending_ = 0;
}

void EditView::show_finished(EditBuffer& text) {
  if (platform::terminal_plain())
    print_text(text, 0, text.end(), true);  // a screen that is no terminal gets the finished text once
  else
    redraw(text);
}

void EditView::lay_out_again(EditBuffer& text) {
  // What the terminal kept of the old screen is laid out for the old width: the whole screen is
  // cleared and drawn again, the key list, the guide rows and the function-key row at the new
  // width, and the text from the main window's top row.
  const platform::OutputBatch batch;
  platform::terminal_write("\x1b[2J");
  output::show_key_list_again();
  if (output::assist_level() != 0) output::redraw_guide_rows();
  platform::redraw_key_row();
  set_main_position(main_window().top, 1);
  text.forget_lines();
  pending_ |= kRedrawNow;
}

void EditView::screen_up() {
  const output::Window& m = main_window();
  if (m.row <= m.top) {
    output::scroll_window_down(m.top, m.bottom);
    platform::terminal_flush();
    set_main_position(m.top, m.col);
  } else {
    platform::terminal_write("\x1b[A");
    platform::terminal_flush();
    set_main_position(m.row - 1, m.col);
    output::set_cursor(m.row, m.col);
  }
}

void EditView::move_cursor_by(const char* seq, int columns) {
  const output::Window& m = main_window();
  platform::terminal_write(seq);
  platform::terminal_flush();
  set_main_position(m.row, m.col + columns);
  output::set_cursor(m.row, m.col);
}

}  // namespace editor
