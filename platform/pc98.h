// The NEC and Fujitsu console facilities emulated on an xterm-class terminal: the PC-9801's
// programmable function keys (their 386-byte table, the strings the keys send and the labels of
// the function-key row), the function-key row itself (the terminal's bottom row, kept out of the
// program's text area), direct writes into the text screen, and the translation of the machine
// types' own escape sequences into their xterm equivalents, so the screen is never garbled.
// Everything here acts only on a real terminal: output to a file, a pipe or a test capture stays
// byte for byte as the program wrote it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Whose escape sequences the program writes to the screen.
enum class Dialect { ansi, pc9801, fm };

// Chooses the dialect. Turning on pc9801 on a terminal shows the function-key row: the bottom row
// is kept out of the scrolling region and origin mode makes the rows above it the whole screen
// for the program (a cursor report names row 24 at most on a 25-row terminal). Turning it back to
// ansi gives the terminal its full size again and puts the cursor at (row, col) of the text area.
void set_dialect(Dialect d, int row = 1, int col = 1);
Dialect dialect();

// Rows of the terminal that the program does not see (1 while the function-key row is shown).
int reserved_rows();

// Called by terminal_write for bytes bound for a real terminal: the dialect's own sequences are
// translated (PC-9801: "\e[>5l"/"\e[>5h" cursor on/off, "\e[>1l"/"\e[>1h" function-key row on/off,
// "\e[>3l"/"\e[>3h" dropped; FM: "\e[0v"/"\e[1v" cursor on/off, "\eR" line deletion, "\eE" line
// insertion), everything else passes unchanged. A sequence split over two writes is held.
void translate_output(std::string_view in, std::string& out);

// The PC-9801 programmable-key table: f1..f10, SHIFT+f1..f10 (16 bytes each), then eleven editing
// keys of 6 bytes each. An entry that begins with 0xFE holds a 5-byte label and then the string
// the key sends; any other entry is the string itself, whose first six bytes are its label.
constexpr std::size_t kKeyTableSize = 386;
constexpr std::size_t kKeyEntrySize = 16;
using KeyTable = std::array<std::uint8_t, kKeyTableSize>;

// The installed table (all zero at start: no key sends anything, no label).
void read_key_table(KeyTable& table);
// Installs a table: F1..F10 and SHIFT+F1..F10 of the terminal send its strings, and the
// function-key row shows the labels of f1..f10.
void write_key_table(const KeyTable& table);

// The label an entry shows on the function-key row (at most six bytes, never half a double-byte
// character; control codes show as blanks).
std::string key_label(const std::uint8_t* entry);
// The string an entry sends.
std::string key_string(const std::uint8_t* entry);

// Puts one-byte characters into the text screen at (row, col), 1-based, without moving the cursor
// and without changing the attributes of the cells; row 25 is the function-key row while it is
// shown. Nothing happens off a real terminal or outside the screen; the text is cut at its edge.
void put_screen_text(int row, int col, std::string_view text);

// Inverts the reverse-video attribute of the text screen's cell (row, col) and draws it again; a
// double-byte character is drawn whole. Nothing off a real terminal or outside the screen.
void toggle_screen_reverse(int row, int col);

// Around another program that has the terminal meanwhile (the shell of .sys): the whole screen is
// given back to it, the cursor staying where it is, and then taken again, the key row drawn anew.
void release_screen();
void retake_screen();

// Draws the function-key row again (after a resize, or when something cleared it).
void redraw_key_row();

}  // namespace platform
