// A copy of the terminal's screen kept from everything the program writes to it: the characters
// of every cell (a double-byte character over two cells), their display attributes, the cursor,
// the scrolling region and origin mode. It stands in for the PC-9801's text screen memory, which
// the screen cut reads and whose reverse-video attribute it inverts. Only the output of the
// emulated PC-9801 (platform/pc98.h) is followed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// One cell. A one-byte character has `second` 0 and `half` 0; a double-byte character stores its
// two Shift-JIS bytes in both cells, `half` 1 in the left cell and 2 in the right one.
struct ShadowCell {
  std::uint8_t first = ' ';
  std::uint8_t second = 0;
  std::uint8_t half = 0;
  bool reverse = false;
};

// Follows bytes as they go to the terminal (after translation to xterm sequences), Shift-JIS text.
void shadow_feed(std::string_view bytes);
// Starts again with a blank screen of the terminal's size, the cursor at the top left.
void shadow_reset(int rows, int cols);
// The cursor on the whole terminal, 1-based (1, 1 before anything was written).
void shadow_cursor(int& row, int& col);
// The cell at (row, col) of the whole terminal, 1-based; false outside it.
bool shadow_cell(int row, int col, ShadowCell& cell);
// The bytes that draw the cell (row, col) again with its reverse attribute inverted: they save the
// cursor and leave origin mode first, and the caller puts both back after them. Empty outside the
// screen. The copy already holds the change: the bytes are not to be fed to it.
std::string shadow_toggle_reverse_bytes(int row, int col);

}  // namespace platform
