// The PC-9801 side of the console: the program's two function-key tables (the program key table
// with the command keys and their labels, the shift key table whose labels name what SHIFT+f1..f10
// do), the user's own table saved at start-up and put back at exit, the label tracking that swaps
// the tables as SHIFT changes, the mode mark at the start of the bottom row, and the screen cut
// that picks characters off the screen with SHIFT and the cursor keys and delivers them as typed
// keys. On every other machine type these operations do nothing (see each one).
#pragma once

#include <cstdint>

#include "console/function_keys.h"
#include "platform/pc98.h"

namespace console {

// The PC-9801 function keys: -1 saves the user's table, 0 puts it back,
// 1 and 3 install the program key table, 2 the shift key table. Nothing on other machine types and
// nothing when quiet.
void set_function_keys(int mode);
// Follows SHIFT and GRPH on the PC-9801, swapping the program and shift key tables (and so the
// labels of the function-key row); true when the shift bits changed. False on other machine types.
bool track_shift_keys();

// Puts the screen back at program exit: nothing when quiet; otherwise the assist level goes to 0,
// the cursor is made visible on the PC-9801 and FM, and display attributes are switched off.
void restore_console();

// The program key table and the shift key table, 386 bytes each.
const platform::KeyTable& program_key_table();
const platform::KeyTable& shift_key_table();
// The user's table as saved by set_function_keys(-1).
const platform::KeyTable& saved_key_table();

// The keyboard shift bits: bit 0 SHIFT, bit 3 GRPH.
constexpr int kShiftKey = 0x01;
constexpr int kGrphKey = 0x08;
int read_shift_state();

// Writes the mode mark with write_screen_text(25, 1, ...): "Sel." while a cut picks its start,
// "End." while it picks its end, else "Ins." in insert mode and "Ovr." in overwrite mode.
// PC-9801 only. The insert mode belongs to the line editor, which hands over where to read it;
// until it does, insert mode counts as on (its start value).
void write_mode_mark();
using InsertModeSource = bool (*)();
void set_insert_mode_source(InsertModeSource source);

// Inverts the reverse-video attribute of a screen cell (1 <= row <= display lines, 1 <= col <=
// display columns), leaving its character alone. PC-9801 only.
void toggle_reverse(int row, int col);
// The byte of the screen cell: a one-byte character gives itself; either cell of a two-byte
// character gives its first Shift-JIS byte and keeps the second pending, which the next call
// returns whatever cell it names. A space off the PC-9801 and outside the screen.
std::uint8_t read_screen_char(int row, int col);
// Puts the bytes of `text` into consecutive cells as one-byte characters, without moving the cursor
// or touching attributes (1 <= row <= 25, 1 <= col <= 80, the text fitting on the row). PC-9801
// only.
void write_screen_text(int row, int col, const char* text);

// The screen cut, started by get_key with SHIFT held and the cursor-movement key `ch`: returns the
// first cut byte (the rest come from next_cut_byte), or 0x05 when the selection was shrunk to
// nothing.
std::uint8_t screen_cut(std::uint8_t ch);
// The next cell of a running cut (its cell turned back to normal), for get_key while cut_state()
// is above 0.
std::uint8_t next_cut_byte();
// True for the ten cursor-movement keys that start a cut with SHIFT: ^Q ^A ^S ^D ^F ^R ^W ^E ^X ^Z.
bool is_cut_key(std::uint8_t ch);

// While it lives, the saved user table's SHIFT+f1 sends " EXIT" and CR (the key that leaves the
// command processor of .sys); the entry is put back at its end. Does nothing when `active` is false.
class ShellExitKey {
 public:
  explicit ShellExitKey(bool active);
  ~ShellExitKey();
  ShellExitKey(const ShellExitKey&) = delete;
  ShellExitKey& operator=(const ShellExitKey&) = delete;

 private:
  bool active_;
  std::uint8_t saved_[platform::kKeyEntrySize] = {};
};

// Cut state, label mode and shift bits back to their start values (the tables stay).
void reset_function_key_state();

}  // namespace console
