#include "output/console.h"

#include "base/options.h"
#include "base/text.h"
#include "output/guides.h"
#include "output/message.h"
#include "platform/keyboard.h"
#include "platform/pc98.h"
#include "platform/terminal.h"

namespace output {

namespace {

constexpr int kMinScreen = 10;

struct ConsoleState {
  std::int16_t machine_type = kPc9801;
  std::int16_t display_lines = 24;
  std::int16_t display_columns = 80;
  std::int16_t cursor_row = 1;
  std::int16_t cursor_col = 1;
  CutStateSource cut_source = nullptr;
  bool lines_kept = false;  // fixed by DISPLAYLINES
  bool columns_kept = false;
  bool redraw_due = false;  // resized: what the screen shows is to be drawn again in full
};

ConsoleState g_console;

std::int16_t to_int16(int v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<std::int16_t>(v);
}

std::int16_t screen_size(int v) {
  if (v < kMinScreen) return kMinScreen;
  return to_int16(v);
}

void send(const base::TextBuf& text) { platform::terminal_write(text.view()); }

}  // namespace

std::int16_t machine_type() { return g_console.machine_type; }
void set_machine_type(std::int16_t code) { g_console.machine_type = code; }

std::int16_t display_lines() { return g_console.display_lines; }
std::int16_t display_columns() { return g_console.display_columns; }
void set_display_lines(int lines) { g_console.display_lines = screen_size(lines); }
void set_display_columns(int columns) { g_console.display_columns = screen_size(columns); }

void keep_display_lines() { g_console.lines_kept = true; }
void keep_display_columns() { g_console.columns_kept = true; }

bool update_screen_size() {
  if (!platform::terminal_resized() || base::options().quiet != 0) return false;
  int rows, cols;
  if (!platform::terminal_window_size(rows, cols)) return false;
  const std::int16_t old_lines = g_console.display_lines, old_cols = g_console.display_columns;
  if (!g_console.lines_kept) set_display_lines(rows);
  if (!g_console.columns_kept) set_display_columns(cols);
  if (g_console.display_lines == old_lines && g_console.display_columns == old_cols) return false;
  g_console.redraw_due = true;
  // A result line length that still is the one taken from the screen's width follows the width.
  if (base::options().line_length == old_cols - 8)
    base::set_option(&base::OptionSet::line_length, static_cast<std::int16_t>(g_console.display_columns - 8));

  const int lines = g_console.display_lines;
  const int columns = g_console.display_columns;
  auto keep_inside = [columns](output::Window& w) {
    if (w.row > w.bottom) w.row = w.bottom;
    if (w.row < w.top) w.row = w.top;
    if (w.col > columns) w.col = static_cast<std::int16_t>(columns);
  };
  output::Window main = output::window(output::kMainWindow);
  main.bottom = static_cast<std::int16_t>(base::options().assist_level != 0 ? lines - 2 : lines);
  if (main.top > main.bottom) main.top = main.bottom;
  keep_inside(main);
  output::set_window(output::kMainWindow, main);
  output::set_window(output::kGuideWindow, {static_cast<std::int16_t>(lines - 1), static_cast<std::int16_t>(lines),
                                            static_cast<std::int16_t>(lines - 1), 1});
  output::Window key_help = output::window(output::kKeyHelpWindow);
  keep_inside(key_help);
  output::set_window(output::kKeyHelpWindow, key_help);
  if (g_console.cursor_row > lines) g_console.cursor_row = static_cast<std::int16_t>(lines);
  if (g_console.cursor_col > columns) g_console.cursor_col = static_cast<std::int16_t>(columns);
  return true;
}

bool take_redraw_due() {
  const bool due = g_console.redraw_due;
  g_console.redraw_due = false;
  return due;
}

std::int16_t cursor_row() { return g_console.cursor_row; }
std::int16_t cursor_col() { return g_console.cursor_col; }
void set_cursor(int row, int col) {
  g_console.cursor_row = to_int16(row);
  g_console.cursor_col = to_int16(col);
}

int cut_state() { return g_console.cut_source ? g_console.cut_source() : 0; }
void set_cut_state_source(CutStateSource source) { g_console.cut_source = source; }

void show_cursor(bool visible) {
  switch (g_console.machine_type) {
    case kPc9801:
      platform::terminal_write(visible ? "\x1b[>5l" : "\x1b[>5h");
      break;
    case kFm:
      platform::terminal_write(visible ? "\x1b[0v" : "\x1b[1v");
      break;
    default:
      break;
  }
}

void move_cursor(int row, int col) {
  base::Text<32> seq;
  seq.assignf("\x1b[%d;%dH", row, col);
  send(seq);
  set_cursor(row, col);
}

void scroll_window_up(int top, int bottom) {
  base::Text<48> seq;
  switch (g_console.machine_type) {
    case kPc9801:
      if (cut_state() != 0) {
        // While the screen cut picks characters off the screen, the screen must not move.
        move_cursor(bottom, 1);
        return;
      }
      seq.assignf("\x1b[%d;1H\x1b[M\x1b[%d;1H\x1b[L", top, bottom);
      break;
    case kFm:
      seq.assignf(
          "\x1b[%d;1H\x1bR\x1b[%d;1H\x1b"
          "E",
          top, bottom);
      break;
    case kIbm:
      // The console has no video scroll call here: the same band move is made of line deletion
      // and insertion, and a one-row band is simply erased.
      if (top == bottom)
        seq.assignf("\x1b[%d;1H\x1b[K", top);
      else
        seq.assignf("\x1b[%d;1H\x1b[M\x1b[%d;1H\x1b[L", top, bottom);
      send(seq);
      move_cursor(bottom, 1);
      return;
    default:
      seq.assignf("\x1b[%d;1H\x1b[M\x1b[%d;1H\x1b[L", top, bottom);
      break;
  }
  send(seq);
  set_cursor(bottom, 1);
}

void scroll_window_down(int top, int bottom) { scroll_window_up(bottom, top); }

void clear_rows(int first, int last) {
  if (first > last) return;
  base::Text<32> seq;
  seq.assignf("\x1b[%d;1H\x1b[K", first);
  send(seq);
  for (int row = first + 1; row <= last; ++row) platform::terminal_write("\n\x1b[K");
  move_cursor(first, 1);
}

void reset_console_state() { g_console = ConsoleState{}; }

namespace {
bool g_break_check = false;
}

bool break_check() { return g_break_check; }

bool set_break_check(bool on) {
  bool old = g_break_check;
  g_break_check = on;
  return old;
}

}  // namespace output
