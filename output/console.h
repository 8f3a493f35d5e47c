// The screen side of the console: the console state (machine type, screen size, tracked cursor)
// and the cursor, scroll and clear operations, written as the escape sequences of each machine
// type. Everything goes to standard output through the terminal layer. Key reading lives apart.
#pragma once

#include <cstdint>

namespace output {

// Machine type codes (the LEXIMOOS setting).
constexpr std::int16_t kPc9801 = 9801;
constexpr std::int16_t kFm = 3776;
constexpr std::int16_t kJ3100 = 3100;
constexpr std::int16_t kIbm = 5000;
constexpr std::int16_t kOtherMachine = 100;

std::int16_t machine_type();
void set_machine_type(std::int16_t code);

// Screen size in text rows and columns (24 x 80 until set). A value below 10 becomes 10, so
// every window and every wrapped line has room for a double-byte character.
std::int16_t display_lines();
std::int16_t display_columns();
void set_display_lines(int lines);
void set_display_columns(int columns);

// Marks a dimension as set by the settings (DISPLAYLINES, DISPLAYCOLUMNS): a resize of the
// terminal leaves it alone.
void keep_display_lines();
void keep_display_columns();

// Follows a resize of the terminal. When the terminal has been resized since the last call and
// standard output is a terminal (and quiet is off), its size is read again and stored, except a
// dimension the settings fixed; when the size changed, the windows are laid out for it (the main
// window's bottom and the guide window move with the last rows, the saved positions stay inside
// their windows) and the result is true: the caller then redraws what it shows in full. The line
// editor calls it before each redraw. A result line length (option L) that is still the default
// taken from the width (width - 8) follows the new width; one set otherwise stays.
bool update_screen_size();
// True once after update_screen_size found a new size: for the one that redraws the screen in
// full (the line editor), whoever measured it.
bool take_redraw_due();

// The tracked cursor: the 1-based position where the console believes the cursor stands. Set by
// move_cursor and the scroll and clear operations, and by message output as it writes.
std::int16_t cursor_row();
std::int16_t cursor_col();
void set_cursor(int row, int col);

// The PC-9801 screen cut state: -1 or -2 while a cut is being selected, then the cells still to be
// delivered as typed keys; 0 when no cut runs. The screen cut installs its source; until then 0.
using CutStateSource = int (*)();
int cut_state();
void set_cut_state_source(CutStateSource source);

// Shows or hides the cursor (PC-9801 and FM only; nothing on other machine types).
void show_cursor(bool visible);
// Sends "\e[row;colH" and sets the tracked cursor.
void move_cursor(int row, int col);
// Deletes the row at top and opens a blank row at bottom; the rows between move one row towards
// top. With top > bottom the band moves the other way; with top == bottom the row is cleared.
// The cursor ends at (bottom, 1).
void scroll_window_up(int top, int bottom);
// The row at bottom is deleted and a blank row opens at top; the cursor ends at (top, 1).
void scroll_window_down(int top, int bottom);
// Clears rows first..last (nothing when first > last); the cursor ends at (first, 1).
void clear_rows(int first, int last);

// Reads and then sets the break check. Linux has no DOS Ctrl-Break check: ^C reaches the program
// as a key in raw mode, and with the check on it is the break key wherever the running
// translation looks for keys (check_key, peek_key_busy). Returns the previous setting.
bool set_break_check(bool on);
bool break_check();

// Every field back to its start value (machine type PC-9801, 24 x 80, cursor at 1,1, no cut).
void reset_console_state();

}  // namespace output
