// The keyboard side of the console: key reading with and without waiting (a one-byte lookahead,
// a pushback slot for keys that arrive while a cursor report is awaited, and an injected-key
// slot), the KEYDEF translation of the cursor, insert and delete keys into the editor's control
// codes, the cursor position report, the yes/no question, and the screen-size part of the
// console start-up. Key values are bytes 0x01..0xFF; ^C arrives as ESC, except at the key check
// of a running translation, where it is the break key.
#pragma once

#include <cstdint>

namespace console {

// What wait_key and get_key return when no key will ever come again: the keyboard input has
// ended (a terminal that hung up, or no keyboard at all) and nothing is left. Typed keys are
// 0x01..0xFF, so the marker is never a key. It is the only way the end of input shows: nothing
// is thrown, and each caller turns the marker into what ending means where it stands. The line
// editor gives ".end" (the run ends as after ".end", status 0), a question takes its default
// answer, a prompt or a viewer cancels as after ESC, a pause goes on. A caller that reads in a
// loop must leave the loop on the marker: asking again only returns the marker again.
constexpr std::uint8_t kInputEnded = 0;

// The six KEYDEF fields in the order of the setting.
constexpr int kKeyUp = 0;
constexpr int kKeyDown = 1;
constexpr int kKeyRight = 2;
constexpr int kKeyLeft = 3;
constexpr int kKeyInsert = 4;
constexpr int kKeyDelete = 5;
constexpr int kKeyDefCount = 6;

// The code a KEYDEF field stands for (^E, ^X, ^D, ^S, ^V, ^G), or 0 for a field out of range.
std::uint8_t keydef_result(int field);
// The code the key of `field` sends: below 0x100 one byte; from 0x100 two bytes, high byte first.
// 0 means not defined. Fields out of range are ignored / read as 0.
std::uint16_t keydef_code(int field);
void set_keydef_code(int field, std::uint16_t code);

// The lookahead key if there is one, else one read of the keyboard without waiting or echo, held
// as the lookahead key; 0 when no key is there. A read ^C (0x03) is held and returned as ESC.
std::uint8_t peek_key();
// The key check of a running translation: the main loop between two units (check_key) and the
// traced routines while they work (peek_key_busy, which asks a terminal only every few
// milliseconds, for loops that run flat out). Both are peek_key, except that ^C, while the break
// check is on, is the break key: it is taken, break_requested() turns true and 0 is returned.
// Wherever keys are waited for (the editor, a prompt, a viewer) ^C arrives as ESC.
std::uint8_t check_key();
std::uint8_t peek_key_busy();
// The trace key check of the traced routines: true, and the key taken, when peek_key_busy gives
// ESC; false with every other key left pending.
bool take_trace_key();
// True once the break key has been taken: the main loop ends the run at the end of the unit (or
// command) in hand, as ".end" would, with status 130.
bool break_requested();
// Waits until peek_key gives a key, clears the lookahead and returns it; kInputEnded when input
// has ended and no key is left.
std::uint8_t wait_key();
// The interactive key reader: the injected key, else the pushback key, else a waited key through
// the KEYDEF translation. Never returns 0xFF; returns 0 only as kInputEnded. `allow_cut` admits
// the PC-9801 screen cut.
std::uint8_t get_key(bool allow_cut);
// True when an injected key, a screen cut, a pushback key or a peek_key result is there.
bool key_pending();
// Stores the key that the next get_key returns first (0 clears the slot).
void push_key(std::uint8_t key);

// The value of the hexadecimal digits at the start of `text`, up to the first other character,
// kept to 16 bits (only the last four digits count); 0 for nullptr or a text that starts with
// another character.
std::uint16_t read_key_code(const char* text);

// Sends "\e[6n" and reads the cursor position report from the keyboard into the tracked cursor.
// Keys typed before the report are dropped except the last, which goes to the pushback slot.
// Returns false (tracked cursor unchanged) when no report comes back.
bool query_cursor();

// Asks for a yes/no answer: drops waiting keys, then reads keys until "Y" or "N" (either case;
// CR counts as `default_answer`; in quiet mode, or when input has ended, the default answers at
// once, and a default that is neither counts as no), puts "Y\n" or "N\n" in class 4 and returns
// true for yes.
bool ask_yes_no(char default_answer);

// Console start-up, screen size: on the PC-9801 and FM the "\e[99;199H" probe and the cursor
// report (24 x 80 when no report comes); on the other machine types the terminal's own size when
// standard output is a terminal, else 24 x 80. Stores display lines and columns in the console.
void measure_screen();
// Console start-up, clearing the screen: "\e[>1l\e[>3l\e[2J" on the PC-9801, "\e[2J" otherwise.
void clear_start_screen();

// Every key slot empty, every KEYDEF code 0 and no break (the state at start).
void reset_keyboard_state();

}  // namespace console
