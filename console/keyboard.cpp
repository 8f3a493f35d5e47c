#include "console/keyboard.h"

#include "base/options.h"
#include "base/sjis.h"
#include "console/function_keys.h"
#include "output/console.h"
#include "output/message.h"
#include "platform/keyboard.h"
#include "platform/pc98.h"
#include "platform/terminal.h"

namespace console {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::uint8_t kCr = 0x0D;
// How long a cursor position report may take to come back from the terminal.
constexpr int kReportWaitMs = 500;
// How long wait_key sleeps between two empty polls.
constexpr int kIdleWaitMs = 20;

// The control code each KEYDEF field becomes: up, down, right, left, insert, delete.
constexpr std::uint8_t kKeyDefResults[kKeyDefCount] = {0x05, 0x18, 0x04, 0x13, 0x16, 0x07};

struct KeyboardState {
  std::uint8_t lookahead = 0;  // taken by peek_key, not yet consumed
  std::uint8_t pushback = 0;   // arrived while a cursor report was awaited
  std::uint8_t injected = 0;   // set by push_key
  std::uint16_t keydef[kKeyDefCount] = {};
  bool break_requested = false;  // ^C taken by the key check of a translation
};

KeyboardState& state() {
  static KeyboardState s;
  return s;
}

bool valid_field(int field) { return field >= 0 && field < kKeyDefCount; }

// KEYDEF match of key ch against code k, giving r.
std::uint8_t keydef_match(std::uint8_t ch, std::uint16_t k, std::uint8_t r) {
  if (k >= 0x100) {
    if (ch != (k >> 8)) return ch;
    if (peek_key() == 0) return ch;
    const std::uint8_t d = wait_key();
    if (d == (k & 0xFF)) return r;
    state().lookahead = d;
    return ch;
  }
  if (k != 0 && ch == k) return r;
  return ch;
}

// The next byte of a cursor report: waits a little for it; 0 when none comes.
std::uint8_t report_byte() {
  std::uint8_t k = peek_key();
  if (k == 0 && !platform::input_ended()) {
    platform::keyboard_wait(kReportWaitMs);
    k = peek_key();
  }
  if (k != 0) state().lookahead = 0;
  return k;
}

// Decimal digits of a report up to `end`; false when anything else comes or the bytes stop.
bool report_number(char end, int& value) {
  value = 0;
  int digits = 0;
  for (;;) {
    const std::uint8_t b = report_byte();
    if (b == end && digits > 0) return true;
    if (b < '0' || b > '9' || digits >= 5) return false;
    value = value * 10 + (b - '0');
    ++digits;
  }
}

}  // namespace

std::uint8_t keydef_result(int field) { return valid_field(field) ? kKeyDefResults[field] : 0; }

std::uint16_t keydef_code(int field) { return valid_field(field) ? state().keydef[field] : 0; }

void set_keydef_code(int field, std::uint16_t code) {
  if (valid_field(field)) state().keydef[field] = code;
}

namespace {

// Holds a byte just read as the lookahead key. ^C is ESC, or the break key when `breakable` and
// the break check is on.
std::uint8_t hold(int b, bool breakable) {
  KeyboardState& s = state();
  if (b == kCtrlC) {
    if (breakable && output::break_check()) {
      s.break_requested = true;
      return 0;
    }
    b = kEsc;
  }
  s.lookahead = static_cast<std::uint8_t>(b);
  return s.lookahead;
}

}  // namespace

std::uint8_t peek_key() {
  const KeyboardState& s = state();
  if (s.lookahead != 0) return s.lookahead;
  return hold(platform::keyboard_read(), false);
}

std::uint8_t check_key() {
  const KeyboardState& s = state();
  if (s.lookahead != 0) return s.lookahead;
  return hold(platform::keyboard_read(), true);
}

std::uint8_t peek_key_busy() {
  const KeyboardState& s = state();
  if (s.lookahead != 0) return s.lookahead;
  return hold(platform::keyboard_read_busy(), true);
}

bool break_requested() { return state().break_requested; }

bool take_trace_key() {
  if (peek_key_busy() != kEsc) return false;
  wait_key();
  return true;
}

std::uint8_t wait_key() {
  for (;;) {
    const std::uint8_t k = peek_key();
    if (k != 0) {
      state().lookahead = 0;
      return k;
    }
    if (platform::input_ended()) return kInputEnded;
    platform::keyboard_wait(kIdleWaitMs);
  }
}

std::uint8_t get_key(bool allow_cut) {
  KeyboardState& s = state();
  if (s.injected != 0) {
    const std::uint8_t k = s.injected;
    s.injected = 0;
    return k;
  }
  const bool pc9801 = output::machine_type() == output::kPc9801;
  // A running screen cut delivers its next cell before anything typed.
  if (pc9801 && output::cut_state() > 0) return next_cut_byte();
  if (s.pushback != 0) {
    const std::uint8_t k = s.pushback;
    s.pushback = 0;
    return k;
  }
  if (peek_key() == 0) {
    output::show_cursor(true);
    track_shift_keys();
    if (pc9801) {
      write_mode_mark();
      platform::terminal_flush();
    }
  }
  std::uint8_t ch;
  do {
    ch = wait_key();
    if (ch == kInputEnded) return kInputEnded;
  } while (ch == 0xFF);
  // The translations are chained: each field sees the result of the one before.
  for (int f = 0; f < kKeyDefCount; ++f) ch = keydef_match(ch, s.keydef[f], kKeyDefResults[f]);
  if (pc9801 && allow_cut && (read_shift_state() & kShiftKey) != 0 && is_cut_key(ch)) return screen_cut(ch);
  return ch;
}

bool key_pending() {
  track_shift_keys();
  const KeyboardState& s = state();
  return s.injected != 0 || output::cut_state() != 0 || s.pushback != 0 || peek_key() != 0;
}

void push_key(std::uint8_t key) { state().injected = key; }

std::uint16_t read_key_code(const char* text) {
  if (text == nullptr) return 0;
  std::uint16_t v = 0;
  for (const char* p = text;; ++p) {
    int d;
    if (*p >= '0' && *p <= '9')
      d = *p - '0';
    else if (*p >= 'A' && *p <= 'F')
      d = *p - 'A' + 10;
    else if (*p >= 'a' && *p <= 'f')
      d = *p - 'a' + 10;
    else
      break;
    v = static_cast<std::uint16_t>((v << 4) | d);
  }
  return v;
}

bool query_cursor() {
  // While the report is awaited, "ESC [ 1 ; 2 R" is one (row 1, column 2), not Shift+F3.
  struct Awaited {
    Awaited() { platform::set_cursor_report_awaited(true); }
    ~Awaited() { platform::set_cursor_report_awaited(false); }
  } awaited;
  platform::terminal_write("\x1b[6n");
  platform::terminal_flush_now();  // the answer is awaited, so the request cannot wait in a batch
  // A pipe cannot answer: its bytes are the user's keys, not a report.
  if (!platform::keyboard_answers_reports()) return false;
  KeyboardState& s = state();
  for (;;) {
    // Keys typed before the report: the last one is kept for get_key.
    std::uint8_t k = report_byte();
    if (k == 0) return false;
    if (k != kEsc) {
      if (k != 0xFF) s.pushback = k;
      continue;
    }
    do k = report_byte();
    while (k == kEsc);
    if (k == 0) return false;
    if (k != '[') {
      if (k != 0xFF) s.pushback = k;
      continue;
    }
    break;
  }
  int row, col;
  if (!report_number(';', row) || !report_number('R', col)) return false;
  if (peek_key() == kCr) {
    s.lookahead = 0;
    if (row > 24) row = 24;
    if (col > 80) col = 80;
  }
  output::set_cursor(row, col);
  return true;
}

bool ask_yes_no(char default_answer) {
  while (key_pending()) get_key(false);
  std::uint8_t def = static_cast<std::uint8_t>(default_answer);
  def = base::ascii_upper(def);
  const bool quiet = base::options().quiet != 0;
  // Where no key is read, a default that is neither answer counts as no.
  const std::uint8_t fallback = def == 'Y' ? 'Y' : 'N';
  for (;;) {
    std::uint8_t ch = quiet ? fallback : get_key(false);
    if (ch == kInputEnded) ch = fallback;
    if (ch == kCr) ch = def;
    ch = base::ascii_upper(ch);
    if (ch == 'Y') {
      output::put_message(output::kQuestionClass, "Y\n");
      return true;
    }
    if (ch == 'N') {
      output::put_message(output::kQuestionClass, "N\n");
      return false;
    }
  }
}

void measure_screen() {
  int rows = 24, cols = 80;
  const std::int16_t type = output::machine_type();
  // The terminal shows the machine type's own sequences in their xterm form; the PC-9801's
  // function-key row is shown from now on, below the program's screen.
  platform::set_dialect(type == output::kPc9801 ? platform::Dialect::pc9801
                        : type == output::kFm   ? platform::Dialect::fm
                                                : platform::Dialect::ansi);
  if (type == output::kPc9801 || type == output::kFm) {
    // The console clamps the cursor to its bottom-right cell, which the report then names.
    platform::terminal_write("\x1b[99;199H");
    if (query_cursor()) {
      rows = output::cursor_row();
      cols = output::cursor_col();
    }
  } else {
    int r, c;
    if (platform::terminal_window_size(r, c)) {
      rows = r;
      cols = c;
    }
  }
  output::set_display_lines(rows);
  output::set_display_columns(cols);
}

void clear_start_screen() {
  if (output::machine_type() == output::kPc9801) {
    platform::terminal_write("\x1b[>1l\x1b[>3l\x1b[2J");
    set_function_keys(-1);
    set_function_keys(1);
  } else
    platform::terminal_write("\x1b[2J");
}

void reset_keyboard_state() { state() = KeyboardState{}; }

}  // namespace console
