#include "platform/shadow_screen.h"

#include <vector>

#include "base/sjis.h"

namespace platform {

namespace {

// The display attributes a cell is drawn with.
struct Pen {
  int fg = -1, bg = -1;  // SGR colour codes (30..37, 90..97 / 40..47, 100..107), -1 default
  bool bold = false, underline = false, blink = false, reverse = false;
};

struct Cell {
  ShadowCell shown;
  Pen pen;                // as the program drew the cell
  bool inverted = false;  // its reverse attribute inverted since then
};

// Position, pen and origin mode sit in one struct because ESC 7 and ESC 8 save and restore them
// together.
struct Cursor {
  int row = 1, col = 1;
  Pen pen;
  bool origin = false;
};

struct Shadow {
  int rows = 0, cols = 0;
  std::vector<Cell> cells;
  Cursor cur;
  Cursor saved;
  bool wrap_pending = false;  // the last column was written: the next character wraps first
  int top = 1, bottom = 0;    // scrolling region
  std::string seq;            // an escape sequence not yet complete
  int lead = -1;              // a lead byte waiting for its trail byte
};

Shadow& sh() {
  static Shadow s;
  return s;
}

// There is no range check: callers pass 1-based positions inside the grid. With 80 columns, row 2
// column 1 is index 80.
Cell& at(int row, int col) {
  Shadow& s = sh();
  return s.cells[static_cast<std::size_t>((row - 1) * s.cols + (col - 1))];
}

bool inside(int row, int col) {
  const Shadow& s = sh();
  return row >= 1 && row <= s.rows && col >= 1 && col <= s.cols;
}

// Erased cells keep the current background colour but no other attribute of the pen.
void blank_row_part(int row, int from, int to) {
  for (int c = from; c <= to; ++c) at(row, c) = Cell{.shown = ShadowCell{}, .pen = Pen{.bg = sh().cur.pen.bg}};
}

void copy_row(int to, int from) {
  for (int c = 1; c <= sh().cols; ++c) at(to, c) = at(from, c);
}

// Rows first..last move up by one (the first is lost, the last blank).
void scroll_up(int first, int last) {
  // Going downwards reads each row before it is overwritten; scroll_down has to go the opposite
  // way for the same reason.
  for (int r = first; r < last; ++r) copy_row(r, r + 1);
  blank_row_part(last, 1, sh().cols);
}
void scroll_down(int first, int last) {
  for (int r = last; r > first; --r) copy_row(r, r - 1);
  blank_row_part(first, 1, sh().cols);
}

// Scrolls when the cursor is on the region's bottom row. Below the region the cursor moves down
// without scrolling and stops at the last row of the screen.
void line_feed() {
  Shadow& s = sh();
  if (s.cur.row == s.bottom)
    scroll_up(s.top, s.bottom);
  else if (s.cur.row < s.rows)
    ++s.cur.row;
}

// A double-byte character cut in two by a write loses its other half.
void break_wide(int row, int col) {
  // Only the partner cell is blanked here; the cell at (row, col) itself is left to the caller,
  // which is about to overwrite it.
  if (!inside(row, col)) return;
  Cell& c = at(row, col);
  if (c.shown.half == 1 && col < sh().cols) at(row, col + 1).shown = ShadowCell{};
  if (c.shown.half == 2 && col > 1) at(row, col - 1).shown = ShadowCell{};
}

void put_char(std::uint8_t first, std::uint8_t second) {
  Shadow& s = sh();
  const int width = second != 0 ? 2 : 1;
  // On 80 columns a double-byte character at column 80 would need column 81, so it moves whole to
  // the next line; a one-byte character still fits there.
  if (s.wrap_pending || s.cur.col + width - 1 > s.cols) {
    s.wrap_pending = false;
    s.cur.col = 1;
    line_feed();
  }
  break_wide(s.cur.row, s.cur.col);
  if (width == 2) break_wide(s.cur.row, s.cur.col + 1);
  for (int i = 0; i < width; ++i) {
    Cell& c = at(s.cur.row, s.cur.col + i);
    c.shown = ShadowCell{.first = first, .second = second, .half = static_cast<std::uint8_t>(width == 2 ? i + 1 : 0)};
    c.pen = s.cur.pen;
  }
  // A character that reaches the last column leaves the cursor on it and postpones the wrap. A
  // full line followed by a carriage return therefore does not scroll or skip a row.
  if (s.cur.col + width - 1 >= s.cols) {
    s.cur.col = s.cols;
    s.wrap_pending = true;
  } else {
    s.cur.col += width;
  }
}

// The numbers of a control sequence's parameters (absent ones as 0).
std::vector<int> params_of(std::string_view p) {
  // Starting with one zero guarantees that v[0] exists, which control_sequence relies on. An empty
  // string gives {0}, "5;" gives {5, 0}, and other characters such as "?" are passed over.
  std::vector<int> v(1, 0);
  for (char c : p) {
    if (c >= '0' && c <= '9') {
      // Digits stop counting once the value reaches 10000, so it stays below 100000 and cannot
      // overflow.
      if (v.back() < 10000) v.back() = v.back() * 10 + (c - '0');
    } else if (c == ';') {
      v.push_back(0);
    }
  }
  return v;
}

int first_or(const std::vector<int>& v, int def) { return v.empty() || v[0] == 0 ? def : v[0]; }

void set_pen(const std::vector<int>& v) {
  Pen& p = sh().cur.pen;
  // Parameters apply from left to right. An extended colour is stepped over with its arguments so
  // that they are not taken for attributes: in 38;5;196;1 the index jumps from 0 to 2, the loop
  // moves on to 3, and the final 1 sets bold.
  for (std::size_t i = 0; i < v.size(); ++i) {
    const int n = v[i];
    if (n == 0)
      p = Pen{};
    else if (n == 1)
      p.bold = true;
    else if (n == 4)
      p.underline = true;
    else if (n == 5)
      p.blink = true;
    else if (n == 7)
      p.reverse = true;
    else if (n == 22)
      p.bold = false;
    else if (n == 24)
      p.underline = false;
    else if (n == 25)
      p.blink = false;
    else if (n == 27)
      p.reverse = false;
    else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97))
      p.fg = n;
    else if (n == 39)
      p.fg = -1;
    else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107))
      p.bg = n;
    else if (n == 49)
      p.bg = -1;
    else if ((n == 38 || n == 48) && i + 1 < v.size())
      i += v[i + 1] == 5 ? 2 : 4;  // extended colours are not kept
  }
}

// In origin mode rows count from the top of the scrolling region and are held inside it. With a
// region of 5 to 20, row 3 lands on 7 and row 30 on 20.
void move_to(int row, int col) {
  Shadow& s = sh();
  const int top = s.cur.origin ? s.top : 1;
  const int last = s.cur.origin ? s.bottom : s.rows;
  row += top - 1;
  s.cur.row = row < top ? top : row > last ? last : row;
  s.cur.col = col < 1 ? 1 : col > s.cols ? s.cols : col;
  s.wrap_pending = false;
}

void control_sequence(const std::string& seq) {
  Shadow& s = sh();
  const char final = seq.back();
  const bool private_mode = seq.size() > 2 && seq[2] == '?';
  // Drops ESC and "[" in front and the final byte behind: for ESC[5;10H this leaves "5;10". The
  // sequence must have at least three bytes, which escape_sequence checks.
  const std::string_view body(seq.data() + 2, seq.size() - 3);
  const std::vector<int> v = params_of(body);
  const int n = first_or(v, 1);
  if (private_mode) {
    // Both setting and resetting origin mode send the cursor home, to the region's top left or the
    // screen's. Other private modes leave the copy unchanged.
    if ((final == 'h' || final == 'l') && v[0] == 6) {
      s.cur.origin = final == 'h';
      move_to(1, 1);
    }
    return;
  }
  switch (final) {
    case 'H':
    case 'f':
      move_to(first_or(v, 1), v.size() > 1 && v[1] > 0 ? v[1] : 1);
      break;
    case 'A':
      s.cur.row = s.cur.row - n < 1 ? 1 : s.cur.row - n;
      s.wrap_pending = false;
      break;
    case 'B':
      s.cur.row = s.cur.row + n > s.rows ? s.rows : s.cur.row + n;
      s.wrap_pending = false;
      break;
    case 'C':
      s.cur.col = s.cur.col + n > s.cols ? s.cols : s.cur.col + n;
      s.wrap_pending = false;
      break;
    case 'D':
      s.cur.col = s.cur.col - n < 1 ? 1 : s.cur.col - n;
      s.wrap_pending = false;
      break;
    case 'G':
      s.cur.col = n > s.cols ? s.cols : n;
      s.wrap_pending = false;
      break;
    case 'K': {
      // The mode comes from v[0] and not from n, because an absent parameter means 0 here, while n
      // would turn it into 1.
      const int mode = v[0];
      // The erased span can begin or end in the middle of a double-byte character, whose other
      // half must not remain.
      break_wide(s.cur.row, s.cur.col);
      if (mode == 0) blank_row_part(s.cur.row, s.cur.col, s.cols);
      if (mode == 1) blank_row_part(s.cur.row, 1, s.cur.col);
      if (mode == 2) blank_row_part(s.cur.row, 1, s.cols);
      break;
    }
    case 'J': {
      const int mode = v[0];
      // Erasing the display leaves the cursor where it is.
      if (mode == 2 || mode == 3) {
        for (int r = 1; r <= s.rows; ++r) blank_row_part(r, 1, s.cols);
      } else if (mode == 0) {
        blank_row_part(s.cur.row, s.cur.col, s.cols);
        for (int r = s.cur.row + 1; r <= s.rows; ++r) blank_row_part(r, 1, s.cols);
      } else if (mode == 1) {
        for (int r = 1; r < s.cur.row; ++r) blank_row_part(r, 1, s.cols);
        blank_row_part(s.cur.row, 1, s.cur.col);
      }
      break;
    }
    case 'L':
    case 'M':
      if (s.cur.row >= s.top && s.cur.row <= s.bottom) {
        // The count is bounded by the rows from the cursor to the region's bottom, after which all
        // of them are blank: from row 18 with bottom 20, at most three passes.
        for (int i = 0; i < n && i <= s.bottom - s.cur.row; ++i) {
          if (final == 'M')
            scroll_up(s.cur.row, s.bottom);
          else
            scroll_down(s.cur.row, s.bottom);
        }
        s.cur.col = 1;
        s.wrap_pending = false;
      }
      break;
    case 'm':
      set_pen(v);
      break;
    case 'r': {
      const int top = first_or(v, 1);
      const int bottom = v.size() > 1 && v[1] > 0 ? v[1] : s.rows;
      // A region needs at least two rows and must end on the screen; otherwise the old one stays,
      // unless the first parameter is absent or 0, which selects the whole screen. The cursor goes
      // home in each case.
      if (top < bottom && bottom <= s.rows) {
        s.top = top;
        s.bottom = bottom;
      } else if (v[0] == 0) {
        s.top = 1;
        s.bottom = s.rows;
      }
      move_to(1, 1);
      break;
    }
    default:
      break;  // modes, reports and the rest do not change the cells
  }
}

void escape_sequence(const std::string& seq) {
  Shadow& s = sh();
  if (seq.size() >= 3 && seq[1] == '[') return control_sequence(seq);
  if (seq.size() != 2) return;
  switch (seq[1]) {
    case '7':
      s.saved = s.cur;
      break;
    case '8':
      // Without an earlier ESC 7 this restores the default cursor: top left, plain pen, origin
      // mode off.
      s.cur = s.saved;
      s.wrap_pending = false;
      break;
    case 'D':
      line_feed();
      break;
    case 'M':
      // The mirror of line_feed: at the region's top the rows move down instead of the cursor
      // moving up.
      if (s.cur.row == s.top)
        scroll_down(s.top, s.bottom);
      else if (s.cur.row > 1)
        --s.cur.row;
      break;
    default:
      break;
  }
}

void control_byte(unsigned char c) {
  Shadow& s = sh();
  switch (c) {
    case '\r':
      s.cur.col = 1;
      s.wrap_pending = false;
      break;
    case '\n':
      // The terminal's output processing makes a line feed return the carriage too.
      s.cur.col = 1;
      s.wrap_pending = false;
      line_feed();
      break;
    case '\b':
      if (s.cur.col > 1) --s.cur.col;
      s.wrap_pending = false;
      break;
    case '\t':
      // Tab stops lie at columns 1, 9, 17 and so on: columns 1 to 8 go to 9, and column 9 goes to
      // 17.
      s.cur.col = ((s.cur.col - 1) / 8 + 1) * 8 + 1;
      if (s.cur.col > s.cols) s.cur.col = s.cols;
      break;
    default:
      break;
  }
}

// Takes one pen and tells whether both its colours are the defaults.
bool pens_equal_colour(const Pen& a) { return a.fg == -1 && a.bg == -1; }

// The leading 0 clears whatever attributes the terminal has, so the result does not depend on
// them. Bold red gives ESC[0;1;31m.
std::string pen_bytes(const Pen& p) {
  std::string s = "\x1b[0";
  if (p.bold) s += ";1";
  if (p.underline) s += ";4";
  if (p.blink) s += ";5";
  if (p.reverse) s += ";7";
  if (!pens_equal_colour(p)) {
    if (p.fg != -1) s += ";" + std::to_string(p.fg);
    if (p.bg != -1) s += ";" + std::to_string(p.bg);
  }
  return s + "m";
}

}  // namespace

void shadow_reset(int rows, int cols) {
  Shadow& s = sh();
  // Also discards a half-received sequence, a waiting lead byte and the saved cursor. The default
  // region is empty, so its bottom is set once the size is known.
  s = Shadow{};
  s.rows = rows < 1 ? 1 : rows;
  s.cols = cols < 1 ? 1 : cols;
  s.cells.assign(static_cast<std::size_t>(s.rows * s.cols), Cell{});
  s.bottom = s.rows;
}

void shadow_feed(std::string_view bytes) {
  Shadow& s = sh();
  if (s.rows == 0) return;
  for (const char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (!s.seq.empty()) {
      s.seq += ch;
      bool done;
      if (s.seq.size() == 2)
        done = ch != '[';
      else
        done = (c >= 0x40 && c <= 0x7E) || c < 0x20 || c >= 0x80 || s.seq.size() >= 32;
      if (done) {
        const std::string seq = s.seq;
        s.seq.clear();
        escape_sequence(seq);
      }
      continue;
    }
    if (s.lead >= 0) {
      const int lead = s.lead;
      s.lead = -1;
      if (base::is_trail(c)) {
        put_char(static_cast<std::uint8_t>(lead), c);
        continue;
      }
      put_char('?', 0);
    }
    if (c == 0x1B) {
      s.seq += ch;
    } else if (c < 0x20 || c == 0x7F) {
      control_byte(c);
    } else if (base::is_lead(c)) {
      s.lead = c;
    } else {
      put_char(c, 0);
    }
  }
}

// While a wrap is pending this still reports the last column, not the start of the next line.
void shadow_cursor(int& row, int& col) {
  row = sh().cur.row;
  col = sh().cur.col;
}

bool shadow_cell(int row, int col, ShadowCell& cell) {
  if (!inside(row, col)) return false;
  cell = at(row, col).shown;
  return true;
}

std::string shadow_toggle_reverse_bytes(int row, int col) {
  if (!inside(row, col)) return {};
  Cell& c = at(row, col);
  c.inverted = !c.inverted;
  // Two reversals cancel out: a cell drawn in reverse and then inverted shows as normal.
  c.shown.reverse = c.pen.reverse != c.inverted;
  // A terminal cannot show half a double-byte character inverted: it is drawn whole from its left
  // cell, inverted while either of its cells is.
  int left = col;
  if (c.shown.half == 2 && col > 1) left = col - 1;
  bool inverted = c.inverted;
  // Toggling both halves in turn inverts the character at the first call and keeps it inverted at
  // the second; it returns to its own look once both are toggled back.
  if (c.shown.half != 0) inverted = at(row, left).inverted || (left < sh().cols && at(row, left + 1).inverted);
  Pen pen = c.pen;
  pen.reverse = pen.reverse != inverted;
  // The literal is split after \x1b because the 7 would otherwise be read as part of the hex
  // escape. The cursor is saved before origin mode is left, since ESC 7 has to record that mode,
  // and origin mode must be off for the row to count from the top of the screen.
  std::string bytes =
      "\x1b"
      "7\x1b[?6l\x1b[" +
      std::to_string(row) + ";" + std::to_string(left) + "H" + pen_bytes(pen);
  const Cell& l = at(row, left);
  // A complete pair is sent as its two bytes. A one-byte cell sends its character, and a half
  // without its partner is drawn as a space, since one byte of a pair alone would garble the
  // terminal's text.
  if (l.shown.half == 1 && left < sh().cols) {
    bytes += static_cast<char>(l.shown.first);
    bytes += static_cast<char>(l.shown.second);
  } else {
    bytes += static_cast<char>(l.shown.half == 0 ? c.shown.first : ' ');
  }
  return bytes;
}

}  // namespace platform
