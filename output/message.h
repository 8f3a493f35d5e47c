// Message output: the one routine that draws text into the three output windows (key help, main,
// guide) in the colour of a colour class, wraps and scrolls, and copies the classes marked for it
// to the result file. Also the colour code table and the window records it works with.
#pragma once

#include <array>
#include <cstdint>

#include "base/text.h"
#include "output/session.h"

namespace output {

// Colour classes.
constexpr int kSystemClass = 0;
constexpr int kEditClass = 1;
constexpr int kErrorClass = 2;
constexpr int kResultClass = 3;
constexpr int kQuestionClass = 4;
constexpr int kKeyHelpClass = 5;
constexpr int kGrammarClass = 6;
constexpr int kGuideClass = 7;
constexpr int kGuideErrorClass = 8;
constexpr int kClassCount = 9;

// Shows a NUL-terminated Shift-JIS text of any length in colour class cls (0..8; any other value
// counts as class 0). A null text counts as empty. Flushes the terminal output at the end, unless
// a platform::OutputBatch is open (a redraw made of many messages then reaches the terminal as one
// write when the batch ends).
void put_message(int cls, const char* text);
// printf-style: formats into the 256-byte message work buffer, cut at its end without splitting
// a double-byte character, then shows it with put_message.
void put_messagef(int cls, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Shows a text like put_message, but copies nothing to the result file: for output whose copy is
// not a message (the text writer's line groups while a result writer keeps the result file).
void show_message(int cls, const char* text);

// What one guide row shows: the class it was drawn in and its whole text (cut or not).
struct GuideRow {
  int cls = kGuideClass;
  base::Text<512> text;
};
using GuideRows = std::array<GuideRow, 2>;
// The guide window's two rows as drawn last.
GuideRows guide_rows();
// Draws the guide window's rows with these texts, cut at today's width; nothing when the screen
// is no terminal or the run is quiet. The cursor stays. For a guide that ends with what it
// described: the rows it replaced come back.
void show_guide_rows(const GuideRows& rows);
// Draws the guide window's two rows again as they were drawn last (after a resize).
void redraw_guide_rows();

// A receiver of the copies put_message makes for the result file: it gets each message of a class
// copied to the result file (cls as shown, after guide mode) and answers how its write went; a
// failure that begins a run of them is reported by put_message. With none installed, a copy is
// written to the result file as it is (write_result).
using MessageCopy = ResultWrite (*)(int cls, const char* text);
// Installs `copy` in place of the plain copy; nullptr puts the plain copy back. Only the unit model
// installs one, while a writer that keeps the result file is attached (output/unit_model.h).
void set_message_copy(MessageCopy copy);

// The message of lost result-file output, written straight to the screen in the colours of class
// 2 (plainly when quiet), not through put_message: it must show even when copying to the result
// file is what fails. put_message reports a failed copy itself, once per run of failing writes.
void report_result_write_failure();

// Hides the cursor while output overwrites itself (the index rebuild's progress line); nothing in
// a quiet run. The modules below the console reach the screen only through this layer.
void hide_cursor();

// Writes the attribute sequence "\e[0;...m" of the class's colour code to standard output.
void set_colour(int cls);

// The colour code table: one code per class. Above 10000 the class is copied to the result file;
// the rest selects blink, underline, reverse and the colour number.
std::int16_t colour_code(int cls);
void set_colour_code(int cls, std::int16_t code);
// Whether messages of class `cls` are also copied to the result file (when one is open).
bool copied_to_result(int cls);
// Every class back to its default code.
void reset_colour_codes();

// An output window: its rows and the cursor position saved when output last left it.
struct Window {
  std::int16_t top, bottom, row, col;
};

constexpr int kKeyHelpWindow = 0;
constexpr int kMainWindow = 1;
constexpr int kGuideWindow = 2;

// The window record w (kKeyHelpWindow, kMainWindow or kGuideWindow; other values give the main
// window). The record stays live: it shows every later change.
const Window& window(int w);
// Changes window w (the same numbers): all of it, its rows, or its saved cursor position.
void set_window(int w, const Window& value);
void set_window_rows(int w, int top, int bottom);
void set_window_position(int w, int row, int col);
// Sets the three windows for a screen of display_lines rows: key help rows 1..5, main window
// 6..display_lines-2, guide window display_lines-1..display_lines; each saved position is its
// top row, column 1.
void set_windows(int display_lines);

}  // namespace output
