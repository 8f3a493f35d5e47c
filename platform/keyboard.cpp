#include "platform/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/pc98.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace platform {

namespace {

constexpr char kEsc = 0x1B;
constexpr int kFunctionKeys = 20;
// How long the rest of an escape sequence may take to arrive after its first bytes.
constexpr int kSequenceWaitMs = 30;

// Control codes of the editor for the terminal's editing keys.
constexpr char kUp = 0x05, kDown = 0x18, kRight = 0x04, kLeft = 0x13;
constexpr char kInsert = 0x16, kDelete = 0x07, kBackspace = 0x08;
constexpr char kHome = 0x11, kEnd = 0x12, kPageUp = 0x17, kPageDown = 0x1A;

// "ESC [ n ~" keys: n and the code or function key (1..10) they stand for.
struct TildeKey {
  int number;
  char code;     // 0 when the key is a function key
  int function;  // 1..10, 0 when the key is an editing key
};
constexpr TildeKey kTildeKeys[] = {
    {.number = 1, .code = kHome, .function = 0},
    {.number = 2, .code = kInsert, .function = 0},
    {.number = 3, .code = kDelete, .function = 0},
    {.number = 4, .code = kEnd, .function = 0},
    {.number = 5, .code = kPageUp, .function = 0},
    {.number = 6, .code = kPageDown, .function = 0},
    {.number = 7, .code = kHome, .function = 0},
    {.number = 8, .code = kEnd, .function = 0},
    {.number = 11, .code = 0, .function = 1},
    {.number = 12, .code = 0, .function = 2},
    {.number = 13, .code = 0, .function = 3},
    {.number = 14, .code = 0, .function = 4},
    {.number = 15, .code = 0, .function = 5},
    {.number = 17, .code = 0, .function = 6},
    {.number = 18, .code = 0, .function = 7},
    {.number = 19, .code = 0, .function = 8},
    {.number = 20, .code = 0, .function = 9},
    {.number = 21, .code = 0, .function = 10},
    // VT220 and rxvt send F11..F20 for Shift+F1..F10.
    {.number = 23, .code = 0, .function = 11},
    {.number = 24, .code = 0, .function = 12},
    {.number = 25, .code = 0, .function = 13},
    {.number = 26, .code = 0, .function = 14},
    {.number = 28, .code = 0, .function = 15},
    {.number = 29, .code = 0, .function = 16},
    {.number = 31, .code = 0, .function = 17},
    {.number = 32, .code = 0, .function = 18},
    {.number = 33, .code = 0, .function = 19},
    {.number = 34, .code = 0, .function = 20},
};

// Final letters of "ESC [ ... x" and "ESC O x": the code, or the function key 1..4.
struct FinalKey {
  char final;
  char code;
  int function;
};
constexpr FinalKey kFinalKeys[] = {
    {.final = 'A', .code = kUp, .function = 0},    {.final = 'B', .code = kDown, .function = 0},
    {.final = 'C', .code = kRight, .function = 0}, {.final = 'D', .code = kLeft, .function = 0},
    {.final = 'H', .code = kHome, .function = 0},  {.final = 'F', .code = kEnd, .function = 0},
    {.final = 'P', .code = 0, .function = 1},      {.final = 'Q', .code = 0, .function = 2},
    {.final = 'R', .code = 0, .function = 3},      {.final = 'S', .code = 0, .function = 4},
};
// rxvt's Shift+arrows: "ESC [ a" .. "ESC [ d".
constexpr FinalKey kRxvtShiftArrows[] = {
    {.final = 'a', .code = kUp, .function = 0},
    {.final = 'b', .code = kDown, .function = 0},
    {.final = 'c', .code = kRight, .function = 0},
    {.final = 'd', .code = kLeft, .function = 0},
};

struct Keyboard {
  bool initialised = false;
  bool is_tty = false;  // keys come from a terminal (standard input, or the controlling terminal)
  int fd = -1;          // where keys are read; -1: no keyboard at all
  bool raw_on = false;
  termios saved{};
  termios raw{};           // raw mode, kept while another program has the terminal
  bool suspended = false;  // keyboard_suspend gave the terminal away
  bool ended = false;
  std::string queue;          // decoded bytes not yet delivered
  std::string queue_shifted;  // for each byte of queue: '1' when its key came with Shift
  std::size_t next = 0;
  bool shifted = false;  // the byte last delivered came with Shift
  KeyDecoder decoder;
  Utf8ToCp932* from_utf8 = nullptr;
  std::string function_text[kFunctionKeys];
  // Test source.
  bool test_source = false;
  std::string source;
  std::size_t source_next = 0;
  bool source_ends = false;
  std::size_t source_pause = std::string::npos;
  // keyboard_read_busy: calls since the clock was last read, and when the terminal was last asked.
  unsigned busy_calls = 0;
  std::int64_t busy_polled_ns = 0;
};

Keyboard& kb() {
  static Keyboard k;
  return k;
}

void restore_hook() { keyboard_restore(); }

volatile sig_atomic_t g_resized = 0;
void on_resize(int) { g_resized = 1; }

void install_resize_handler() {
  struct sigaction sa {};
  sa.sa_handler = on_resize;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &sa, nullptr);
}

// The parameters "n;m" of a control sequence: the first two numbers (0 when absent).
void parse_params(std::string_view p, int& first, int& second) {
  first = second = 0;
  int* target = &first;
  for (char c : p) {
    if (c >= '0' && c <= '9') {
      if (*target < 1000) *target = *target * 10 + (c - '0');
    } else if (c == ';') {
      if (target == &second) break;
      target = &second;
    }
  }
}

void put_function_key(int key, std::string& out) {
  if (key >= 1 && key <= kFunctionKeys) out += kb().function_text[key - 1];
}

bool has_queued() {
  Keyboard& k = kb();
  return k.next < k.queue.size();
}

// Reads what the keyboard has now (waiting at most timeout_ms) and appends the decoded bytes.
// Returns false when nothing could be read.
bool read_input(int timeout_ms) {
  Keyboard& k = kb();
  if (k.ended) return false;
  pollfd pfd{.fd = k.fd, .events = POLLIN, .revents = 0};
  int r = ::poll(&pfd, 1, timeout_ms);
  if (r <= 0) return false;
  if ((pfd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return false;
  char buf[256];
  ssize_t n = ::read(k.fd, buf, sizeof buf);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return false;
    k.ended = true;
    return false;
  }
  if (n == 0) {
    k.ended = true;  // the terminal hung up
    return false;
  }
  std::string_view in(buf, static_cast<std::size_t>(n));
  std::string converted;
  if (terminal_code() == TermCode::utf8) {
    if (!k.from_utf8) k.from_utf8 = new Utf8ToCp932();
    k.from_utf8->feed(in, converted);
    if (k.from_utf8->take_refused() > 0) {
      // Invalid UTF-8 is refused with the bell and never reaches the program.
      terminal_write("\a");
      terminal_flush_now();
    }
  } else {
    converted.assign(in);
  }
  // Byte by byte, so each key's bytes are marked with the Shift modifier of their own sequence.
  for (const char c : converted) {
    const std::size_t before = k.queue.size();
    k.decoder.feed(std::string_view(&c, 1), k.queue);
    const char mark = k.queue.size() > before && k.decoder.last_shifted() ? '1' : '0';
    k.queue_shifted.resize(k.queue.size(), mark);
  }
  return true;
}

void compact_queue() {
  Keyboard& k = kb();
  if (k.next >= k.queue.size()) {
    k.queue.clear();
    k.queue_shifted.clear();
    k.next = 0;
  }
}

}  // namespace

namespace {
bool g_report_awaited = false;
}  // namespace

void set_cursor_report_awaited(bool awaited) { g_report_awaited = awaited; }

void KeyDecoder::finish(std::string& out) {
  const std::string s = seq_;
  seq_.clear();
  shifted_ = false;
  if (s.size() == 3 && s[1] == 'O') {
    for (const FinalKey& f : kFinalKeys) {
      if (f.final != s[2]) continue;
      if (f.code)
        out += f.code;
      else
        put_function_key(f.function, out);
      return;
    }
    return;  // unknown: dropped
  }
  // "ESC [ [ A" .. "ESC [ [ E": F1..F5 of the Linux console.
  if (s.size() == 4 && s[2] == '[') {
    if (s[3] >= 'A' && s[3] <= 'E') put_function_key(s[3] - 'A' + 1, out);
    return;
  }
  const char final = s.back();
  const std::string_view params(s.data() + 2, s.size() - 3);
  int first, second;
  parse_params(params, first, second);
  // xterm's modifier parameter is 1 + a bit set: Shift is bit 0.
  const bool shifted = second >= 2 && ((second - 1) & 1) != 0;
  shifted_ = shifted;
  if (final == 'R' && !params.empty() && (g_report_awaited || params != "1;2")) {
    shifted_ = false;
    out += s;  // a cursor position report goes to the program unchanged
    return;
  }
  if (final == '~') {
    for (const TildeKey& t : kTildeKeys) {
      if (t.number != first) continue;
      if (t.function > 10) shifted_ = true;
      if (t.code)
        out += t.code;
      else
        put_function_key(t.function + (shifted ? 10 : 0), out);
      return;
    }
    return;
  }
  for (const FinalKey& f : kFinalKeys) {
    if (f.final != final) continue;
    if (f.code)
      out += f.code;
    else
      put_function_key(f.function + (shifted ? 10 : 0), out);
    return;
  }
  if (params.empty()) {
    for (const FinalKey& f : kRxvtShiftArrows) {
      if (f.final != final) continue;
      shifted_ = true;
      out += f.code;
      return;
    }
  }
  // Anything else (focus reports, mouse, unknown keys) is dropped.
}

void KeyDecoder::feed(std::string_view in, std::string& out) {
  // A byte outside a sequence: ESC may start one, DEL is the backspace key, the rest pass.
  auto begin = [&](char c) {
    if (c == kEsc)
      seq_ += c;
    else if (c == 0x7F)
      out += kBackspace;
    else
      out += c;
  };
  for (char c : in) {
    if (seq_.empty()) {
      shifted_ = false;
      begin(c);
      continue;
    }
    const unsigned char u = static_cast<unsigned char>(c);
    if (seq_.size() == 1) {
      if (c == '[' || c == 'O') {
        seq_ += c;
        continue;
      }
      // ESC followed by anything else is ESC and that key.
      seq_.clear();
      out += kEsc;
      begin(c);
      continue;
    }
    if (seq_[1] == 'O') {
      seq_ += c;
      finish(out);
      continue;
    }
    // Control sequence: parameter and intermediate bytes, then a final byte.
    if (seq_.size() == 2 && c == '[') {
      seq_ += c;  // the Linux console's function keys
      continue;
    }
    if (seq_.size() == 3 && seq_[2] == '[') {
      seq_ += c;
      finish(out);
      continue;
    }
    if (u >= 0x40 && u <= 0x7E) {
      seq_ += c;
      finish(out);
    } else if (u >= 0x20 && u <= 0x3F && seq_.size() < 32) {
      seq_ += c;
    } else {
      // A broken sequence is dropped; the byte that broke it counts afresh.
      seq_.clear();
      begin(c);
    }
  }
}

void KeyDecoder::flush(std::string& out) {
  // A lone ESC is the ESC key. A sequence begun and never finished is dropped whole: its bytes are
  // never taken as ESC and letters.
  if (seq_.size() == 1) out += seq_;
  seq_.clear();
}

void keyboard_init() {
  Keyboard& k = kb();
  if (k.initialised) return;
  k.initialised = true;
  install_resize_handler();
  if (::isatty(STDIN_FILENO) == 1) {
    k.fd = STDIN_FILENO;
  } else {
    // Standard input is a document: keys come from the controlling terminal, and only while the
    // program is in its foreground (a job in the background must never stop for the terminal).
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0 && ::isatty(tty) == 1 && ::tcgetpgrp(tty) == ::getpgrp()) {
      k.fd = tty;
    } else {
      if (tty >= 0) ::close(tty);
      k.ended = true;  // no keyboard: no key will ever come
      return;
    }
  }
  k.is_tty = true;
  if (::tcgetattr(k.fd, &k.saved) != 0) return;
  termios raw = k.saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | INPCK);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Output processing stays on: the program's line feeds still return the carriage.
  add_exit_hook(restore_hook);
  if (::tcsetattr(k.fd, TCSANOW, &raw) == 0) k.raw_on = true;
}

void keyboard_restore() {
  Keyboard& k = kb();
  if (!k.raw_on) return;
  ::tcsetattr(k.fd, TCSANOW, &k.saved);
  k.raw_on = false;
}

void keyboard_suspend() {
  Keyboard& k = kb();
  if (!k.raw_on) return;
  ::tcgetattr(k.fd, &k.raw);
  keyboard_restore();
  k.suspended = true;
  release_screen();
}

void keyboard_resume() {
  Keyboard& k = kb();
  if (!k.suspended) return;
  k.suspended = false;
  if (::tcsetattr(k.fd, TCSANOW, &k.raw) == 0) k.raw_on = true;
  retake_screen();
}

bool keyboard_present() {
  Keyboard& k = kb();
  if (k.test_source) return true;
  if (!k.initialised) keyboard_init();
  return k.fd >= 0;
}

bool stdin_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

int keyboard_read() {
  Keyboard& k = kb();
  if (k.test_source) {
    if (k.source_next >= k.source.size()) return 0;
    if (k.source_next == k.source_pause) {
      k.source_pause = std::string::npos;
      return 0;
    }
    return static_cast<unsigned char>(k.source[k.source_next++]);
  }
  if (!k.initialised) keyboard_init();
  if (!has_queued()) {
    compact_queue();
    if (read_input(0)) {
      // The rest of a cut escape sequence normally follows at once.
      while (k.decoder.pending() && read_input(kSequenceWaitMs)) {
      }
    }
    if (k.decoder.pending()) {
      k.decoder.flush(k.queue);
      k.queue_shifted.resize(k.queue.size(), '0');
    }
  }
  if (!has_queued()) return 0;
  k.shifted = k.next < k.queue_shifted.size() && k.queue_shifted[k.next] == '1';
  return static_cast<unsigned char>(k.queue[k.next++]);
}

int keyboard_shift_state() { return kb().shifted ? kShiftBit : 0; }

int keyboard_read_busy() {
  Keyboard& k = kb();
  if (k.test_source) return keyboard_read();
  if (!k.initialised) keyboard_init();
  if (has_queued()) return keyboard_read();
  // Input that is not a terminal is read on every call; once it has ended nothing more can come.
  // Without a keyboard nothing is ever asked: the check costs nothing.
  if (!k.is_tty) return k.ended ? 0 : keyboard_read();
  if (k.ended) return keyboard_read();
  // Reading the clock costs far less than asking the terminal, and is still only done on every
  // 64th call: a key typed during a busy loop is taken within a few milliseconds.
  constexpr unsigned kCallsPerClockRead = 64;
  if (++k.busy_calls < kCallsPerClockRead) return 0;
  k.busy_calls = 0;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const std::int64_t ns = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  if (ns - k.busy_polled_ns < std::int64_t{kBusyPollMs} * 1000000) return 0;
  k.busy_polled_ns = ns;
  return keyboard_read();
}

void keyboard_wait(int timeout_ms) {
  Keyboard& k = kb();
  if (k.test_source || has_queued() || k.ended) return;
  if (!k.initialised) keyboard_init();
  pollfd pfd{.fd = k.fd, .events = POLLIN, .revents = 0};
  ::poll(&pfd, 1, timeout_ms < 0 ? 0 : timeout_ms);
}

bool input_ended() {
  Keyboard& k = kb();
  if (k.test_source) return k.source_ends && k.source_next >= k.source.size();
  return k.ended && !has_queued();
}

void set_function_key_text(int key, std::string_view text) {
  if (key >= 1 && key <= kFunctionKeys) kb().function_text[key - 1].assign(text);
}

bool terminal_window_size(int& rows, int& columns) {
  if (!stdout_is_terminal()) return false;
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  // The function-key row of the emulated PC-9801 is not part of the program's screen.
  rows = ws.ws_row - reserved_rows();
  columns = ws.ws_col;
  return rows > 0;
}

bool terminal_resized() {
  if (!kb().initialised) keyboard_init();
  if (g_resized == 0) return false;
  g_resized = 0;
  redraw_key_row();
  return true;
}

void keyboard_source_set(std::string_view bytes, bool then_end) {
  Keyboard& k = kb();
  k.test_source = true;
  k.source.assign(bytes);
  k.source_next = 0;
  k.source_ends = then_end;
  k.source_pause = std::string::npos;
}

void keyboard_source_pause_at(std::size_t pos) { kb().source_pause = pos; }

void keyboard_source_reset() {
  Keyboard& k = kb();
  k.test_source = false;
  k.source.clear();
  k.source_next = 0;
  k.source_ends = false;
  k.source_pause = std::string::npos;
}

bool keyboard_answers_reports() {
  Keyboard& k = kb();
  if (k.test_source) return true;
  if (!k.initialised) keyboard_init();
  return k.is_tty && stdout_is_terminal();
}

}  // namespace platform
