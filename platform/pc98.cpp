#include "platform/pc98.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "base/sjis.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/shadow_screen.h"
#include "platform/terminal.h"

namespace platform {

namespace {

constexpr char kEsc = 0x1B;
constexpr int kLabelKeys = 10;
constexpr int kLabelWidth = 6;
constexpr int kMarkWidth = 4;
// The first label starts after the mode mark and a blank; a wider gap parts f5 from f6.
constexpr int kFirstLabelColumn = kMarkWidth + 2;
constexpr int kGroupGap = 3;
// The PC-9801's text screen has 25 rows; its row 25 is the function-key row.
constexpr int kKeyRowNumber = 25;

struct Pc98 {
  Dialect dialect = Dialect::ansi;
  bool key_row_on = false;  // the function-key row is shown and kept out of the text area
  int rows = 0, cols = 0;   // terminal size when the key row was laid out
  KeyTable table{};
  std::string labels[kLabelKeys];
  std::string mark = std::string(kMarkWidth, ' ');
  std::string escape;  // an escape sequence of the output not yet complete
  bool unshadowed = false;
  bool released = false;  // another program has the whole terminal  // the bytes being written redraw what the screen
                          // copy already holds
};

Pc98& pc() {
  static Pc98 p;
  return p;
}

bool terminal_size(int& rows, int& cols) {
  winsize ws{};
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (::isatty(fd) == 1 && ::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 1 && ws.ws_col > 0) {
      rows = ws.ws_row;
      cols = ws.ws_col;
      return true;
    }
  }
  return false;
}

std::string number(int v) { return std::to_string(v); }

// Text padded with blanks, or cut, to exactly `width` cells, never inside a double-byte character.
std::string fit(std::string_view text, int width) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const bool two = base::is_lead(static_cast<unsigned char>(text[i]));
    if (two && i + 1 >= text.size()) break;  // a lead byte without its second byte
    const std::size_t n = two ? 2 : 1;
    if (static_cast<int>(out.size() + n) > width) break;
    out.append(text.substr(i, n));
    i += n;
  }
  out.append(static_cast<std::size_t>(width) - out.size(), ' ');
  return out;
}

// Bytes that go to (row, col) of the whole terminal, outside the text area, and back.
std::string to_absolute(int row, int col) {
  return std::string(
             "\x1b"
             "7\x1b[?6l\x1b[") +
         number(row) + ";" + number(col) + "H";
}
std::string back_from_absolute() {
  return pc().key_row_on ? "\x1b[?6h\x1b"
                           "8"
                         : "\x1b"
                           "8";
}

// The whole function-key row, the mode mark and then the ten labels in reverse video, drawn from
// wherever the cursor is; origin mode is left off.
std::string key_row_body() {
  Pc98& p = pc();
  std::string s = "\x1b[?6l\x1b[" + number(p.rows) + ";1H\x1b[0m\x1b[2K";
  std::string line = fit(p.mark, kMarkWidth);
  s += line;
  int col = kMarkWidth + 1;
  for (int k = 0; k < kLabelKeys; ++k) {
    int start = kFirstLabelColumn + k * (kLabelWidth + 1) + (k >= 5 ? kGroupGap : 0);
    if (start + kLabelWidth - 1 > p.cols) break;
    s.append(static_cast<std::size_t>(start - col), ' ');
    s += "\x1b[7m" + fit(p.labels[k], kLabelWidth) + "\x1b[0m";
    col = start + kLabelWidth;
  }
  return s;
}

std::string key_row_bytes() {
  return "\x1b"
         "7" +
         key_row_body() + back_from_absolute();
}

// Shows the key row: the rows above it are the program's screen.
std::string key_row_on_bytes() {
  Pc98& p = pc();
  if (!terminal_size(p.rows, p.cols)) return {};
  p.key_row_on = true;
  shadow_reset(p.rows, p.cols);
  return "\x1b[1;" + number(p.rows - 1) + "r\x1b[?6h" + key_row_bytes();
}

std::string key_row_off_bytes() {
  Pc98& p = pc();
  if (!p.key_row_on) return {};
  p.key_row_on = false;
  return to_absolute(p.rows, 1) +
         "\x1b[0m\x1b[2K\x1b"
         "8\x1b[r\x1b[?6l";
}

bool on_screen() { return terminal_is_screen(); }

// Appends the decimal digits of v (0..9999) without allocating: the exit hook may run in a
// signal handler.
char* put_number(char* p, int v) {
  char digits[8];
  int n = 0;
  do digits[n++] = static_cast<char>('0' + v % 10);
  while ((v /= 10) > 0 && n < 4);
  while (n > 0) *p++ = digits[--n];
  return p;
}

// On every way out that skips the console's own clean-up (a signal, the run-time abort), the
// terminal gets its whole screen back: the key row cleared, no scrolling region, origin mode off,
// the cursor where the screen copy last had it.
void give_screen_back() {
  Pc98& p = pc();
  // Never into a result file that standard output carries.
  if (!p.key_row_on || ::isatty(STDOUT_FILENO) != 1) return;
  p.key_row_on = false;
  int row = 1, col = 1;
  shadow_cursor(row, col);
  char buf[96];
  char* q = buf;
  auto put = [&q](const char* s) {
    while (*s) *q++ = *s++;
  };
  put("\x1b[?6l\x1b[");
  q = put_number(q, p.rows);
  put(";1H\x1b[0m\x1b[2K\x1b[r\x1b[?6l\x1b[");
  q = put_number(q, row);
  *q++ = ';';
  q = put_number(q, col);
  *q++ = 'H';
  for (const char* s = buf; s < q;) {
    const ssize_t w = ::write(STDOUT_FILENO, s, static_cast<std::size_t>(q - s));
    if (w <= 0) break;
    s += w;
  }
}

// One complete escape sequence of the program's output, translated for an xterm-class terminal.
void translate_sequence(const std::string& seq, std::string& out) {
  Pc98& p = pc();
  if (p.dialect == Dialect::pc9801) {
    if (seq == "\x1b[>5l") return void(out += "\x1b[?25h");
    if (seq == "\x1b[>5h") return void(out += "\x1b[?25l");
    if (seq == "\x1b[>1l") return void(out += p.key_row_on ? key_row_bytes() : key_row_on_bytes());
    if (seq == "\x1b[>1h") return void(out += key_row_off_bytes());
    if (seq.starts_with("\x1b[>")) return;  // other NEC modes (the 25th line) have no equivalent
    out += seq;
    // Clearing the screen clears the key row too: it is drawn again at once.
    if (p.key_row_on && seq.size() >= 4 && seq.back() == 'J' && seq[seq.size() - 2] == '2') out += key_row_bytes();
    return;
  }
  if (p.dialect == Dialect::fm) {
    if (seq == "\x1b[0v") return void(out += "\x1b[?25h");
    if (seq == "\x1b[1v") return void(out += "\x1b[?25l");
    if (seq == "\x1bR") return void(out += "\x1b[M");
    if (seq ==
        "\x1b"
        "E")
      return void(out += "\x1b[L");
  }
  out += seq;
}

}  // namespace

void set_dialect(Dialect d, int row, int col) {
  Pc98& p = pc();
  if (d == p.dialect) return;
  std::string bytes;
  if (p.dialect == Dialect::pc9801 && on_screen()) {
    bytes = key_row_off_bytes();
    if (!bytes.empty()) bytes += "\x1b[" + number(row) + ";" + number(col) + "H";
  }
  p.dialect = d;
  p.escape.clear();
  // The PC-9801 shows its function-key row from the start.
  if (d == Dialect::pc9801 && on_screen()) {
    static const bool hooked = (add_exit_hook(give_screen_back), true);
    (void)hooked;
    bytes += key_row_on_bytes();
  }
  if (!bytes.empty()) terminal_write(bytes);
}

Dialect dialect() { return pc().dialect; }

int reserved_rows() { return pc().key_row_on ? 1 : 0; }

void translate_output(std::string_view in, std::string& out) {
  Pc98& p = pc();
  if (p.dialect == Dialect::ansi && p.escape.empty()) {
    out.append(in.data(), in.size());
    return;
  }
  const std::size_t start = out.size();
  for (const char c : in) {
    if (p.escape.empty()) {
      if (c == kEsc)
        p.escape += c;
      else
        out += c;
      continue;
    }
    p.escape += c;
    const unsigned char u = static_cast<unsigned char>(c);
    bool done;
    if (p.escape.size() == 2)
      done = c != '[';
    else
      done = (u >= 0x40 && u <= 0x7E) || u < 0x20 || u >= 0x80 || p.escape.size() >= 32;
    if (done) {
      const std::string seq = p.escape;
      p.escape.clear();
      translate_sequence(seq, out);
    }
  }
  // The copy of the screen follows what the terminal is sent.
  if (p.dialect == Dialect::pc9801 && !p.unshadowed) shadow_feed(std::string_view(out).substr(start));
}

void read_key_table(KeyTable& table) { table = pc().table; }

std::string key_label(const std::uint8_t* entry) {
  std::string text;
  std::size_t n = 0;
  const std::uint8_t* p = entry;
  if (entry[0] == 0xFE) {
    p = entry + 1;
    n = 5;
  } else {
    while (n < kKeyEntrySize && entry[n] != 0) ++n;
    if (n > kLabelWidth) n = kLabelWidth;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == 0) break;
    text += p[i] < 0x20 ? ' ' : static_cast<char>(p[i]);
  }
  return fit(text, static_cast<int>(text.size()));  // drops a lead byte cut off at the end
}

std::string key_string(const std::uint8_t* entry) {
  std::size_t start = entry[0] == 0xFE ? 6 : 0;
  std::string s;
  for (std::size_t i = start; i < kKeyEntrySize && entry[i] != 0; ++i) s += static_cast<char>(entry[i]);
  return s;
}

void write_key_table(const KeyTable& table) {
  Pc98& p = pc();
  p.table = table;
  for (int k = 0; k < 2 * kLabelKeys; ++k)
    set_function_key_text(k + 1, key_string(table.data() + static_cast<std::size_t>(k) * kKeyEntrySize));
  for (int k = 0; k < kLabelKeys; ++k)
    p.labels[k] = key_label(table.data() + static_cast<std::size_t>(k) * kKeyEntrySize);
  if (p.key_row_on && on_screen()) terminal_write(key_row_bytes());
}

void put_screen_text(int row, int col, std::string_view text) {
  Pc98& p = pc();
  if (!on_screen() || row < 1 || col < 1) return;
  int rows = 0, cols = 0;
  if (!terminal_size(rows, cols)) return;
  const bool key_row = p.key_row_on && (row == kKeyRowNumber || row >= p.rows);
  if (key_row) {
    row = p.rows;
    // The mode mark is part of the row's picture, so a redraw keeps it.
    if (col <= kMarkWidth) {
      std::string mark = fit(p.mark, kMarkWidth);
      for (std::size_t i = 0; i < text.size() && col - 1 + static_cast<int>(i) < kMarkWidth; ++i)
        mark[static_cast<std::size_t>(col - 1) + i] = text[i];
      p.mark = mark;
    }
  } else if (row > rows - reserved_rows()) {
    return;
  }
  if (col > cols) return;
  std::string cells(text.substr(0, static_cast<std::size_t>(cols - col + 1)));
  // One-byte characters only: a byte that would start a double-byte character shows as a blank.
  for (char& c : cells) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || base::is_lead(u)) c = ' ';
  }
  terminal_write(to_absolute(row, col) + "\x1b[0m" + cells + back_from_absolute());
}

void toggle_screen_reverse(int row, int col) {
  if (pc().dialect != Dialect::pc9801 || !on_screen()) return;
  const std::string bytes = shadow_toggle_reverse_bytes(row, col);
  if (bytes.empty()) return;
  pc().unshadowed = true;
  terminal_write(bytes + back_from_absolute());
  pc().unshadowed = false;
}

void release_screen() {
  Pc98& p = pc();
  if (!p.key_row_on || !on_screen()) return;
  int row = 1, col = 1;
  shadow_cursor(row, col);
  terminal_write(key_row_off_bytes() + "\x1b[" + number(row) + ";" + number(col) + "H");
  terminal_flush_now();
  p.released = true;
}

void retake_screen() {
  Pc98& p = pc();
  if (!p.released) return;
  p.released = false;
  if (!on_screen()) return;
  terminal_write(key_row_on_bytes());
  terminal_flush_now();
}

void redraw_key_row() {
  Pc98& p = pc();
  if (!p.key_row_on || !on_screen()) return;
  if (!terminal_size(p.rows, p.cols)) return;
  shadow_reset(p.rows, p.cols);
  // The cursor is saved before the scrolling region is set again, which homes it.
  terminal_write(
      "\x1b"
      "7\x1b[1;" +
      number(p.rows - 1) + "r" + key_row_body() + back_from_absolute());
}

}  // namespace platform
