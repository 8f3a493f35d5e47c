// Keyboard input from the terminal: standard input when it is a terminal, else the controlling
// terminal (/dev/tty) while the program is in its foreground, else none at all (no key ever comes;
// standard input is then a document, read by the document reader). The terminal is put in raw
// mode (no echo, no line buffering, no signal keys, so ^C arrives as byte 3, and no flow control,
// so ^S and ^Q arrive) and restored on every way out; its editing keys become the editor's control
// codes and, on a UTF-8 terminal, its UTF-8 text becomes Shift-JIS. Keys never come from a pipe or
// a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Chooses where keys come from, puts that terminal in raw mode and registers the restoring exit
// hook. Called once at start-up; keyboard_read calls it on first use.
void keyboard_init();
// True when there is a keyboard (a terminal keys come from, or a test source).
bool keyboard_present();
// True when standard input is a terminal (when it is not, it is a document).
bool stdin_is_terminal();
// Puts the terminal back as it was before keyboard_init (also run by the exit hooks).
void keyboard_restore();

// Hands the terminal to another program for a while: its modes as they were before keyboard_init,
// then raw mode again. Nothing happens when the keyboard is not a terminal in raw mode.
void keyboard_suspend();
void keyboard_resume();
// One byte without waiting: 1..255, or 0 when no byte is there (a NUL byte counts as none).
int keyboard_read();
// keyboard_read for callers that look for a key many thousand times a second while they work
// (the ESC check of the traced routines). When no byte is waiting, the terminal is asked at most
// once every kBusyPollMs milliseconds, and 0 comes in between; without a keyboard nothing is
// asked at all.
constexpr int kBusyPollMs = 2;
int keyboard_read_busy();
// Blocks until input may be there or `timeout_ms` has passed (at once when bytes are waiting or
// input has ended). Lets waiting loops sleep instead of spinning.
void keyboard_wait(int timeout_ms);
// True when no key will ever come: there is no keyboard, or its terminal hung up, and every key
// read has been delivered.
bool input_ended();

// True when a cursor position report can come back through the keyboard: standard input and
// standard output are both terminals (or a test source is set). A pipe never answers, so the
// bytes it holds are never taken for a report.
bool keyboard_answers_reports();

// The text a terminal function key sends into the program: key 1..10 are F1..F10, 11..20 are
// SHIFT+F1..F10. Empty (the start) means the key is ignored.
void set_function_key_text(int key, std::string_view text);

// The PC-9801 keyboard shift bits as far as a terminal can tell them: bit 0 (SHIFT) is set while
// the key last read came with the Shift modifier (Shift+arrow "\e[1;2A", Shift+F1 "\e[1;2P",
// rxvt's "\e[a", the VT220 and rxvt shifted function keys "\e[23~".."\e[34~"); the next key
// without it clears the bit. GRPH (bit 3) is never set.
constexpr int kShiftBit = 0x01;
int keyboard_shift_state();

// The terminal's size from the terminal itself; false when standard output is not a terminal or
// the size cannot be told.
bool terminal_window_size(int& rows, int& columns);
// True once after each resize of the terminal (SIGWINCH) since the last call. The signal handler
// only sets the flag; keyboard_init installs it.
bool terminal_resized();

// Decoder of what a terminal sends, byte by byte, into the program's key bytes: the escape
// sequences of the cursor, editing and function keys become control codes or function-key texts,
// 0x7F becomes ^H, cursor position reports and unknown bytes pass unchanged, unknown escape
// sequences are dropped whole. A sequence cut at the end of the bytes fed so far stays pending.
// Whether a cursor position report is awaited (console::query_cursor sets it around its wait).
// "ESC [ 1 ; 2 R" is then the report of row 1, column 2; otherwise it is xterm's Shift+F3.
void set_cursor_report_awaited(bool awaited);

class KeyDecoder {
 public:
  // Feeds bytes; decoded key bytes are appended to `out`.
  void feed(std::string_view in, std::string& out);
  // True while the bytes fed end inside an escape sequence.
  bool pending() const { return !seq_.empty(); }
  // Gives up on a pending sequence (no more bytes came): a lone ESC is the ESC key, a longer
  // unfinished sequence is dropped.
  void flush(std::string& out);
  // True when the last sequence finished carried the Shift modifier.
  bool last_shifted() const { return shifted_; }

 private:
  void finish(std::string& out);
  std::string seq_;
  bool shifted_ = false;
};

// Test hook: while set, keys come from `bytes` (byte for byte, as from a pipe) instead of standard
// input; at its end input counts as ended when `then_end` is true, else as merely empty.
// keyboard_source_reset returns to standard input.
void keyboard_source_set(std::string_view bytes, bool then_end);
// Test hook: the source reports no key once when it reaches offset `pos` (a pause in typing).
void keyboard_source_pause_at(std::size_t pos);
void keyboard_source_reset();

}  // namespace platform
