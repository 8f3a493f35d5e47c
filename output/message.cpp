#include "output/message.h"

#include <array>
#include <cstdarg>
#include <cstring>
#include <string_view>

#include "base/options.h"
#include "base/sjis.h"
#include "base/text.h"
#include "output/console.h"
#include "output/session.h"
#include "platform/stream.h"
#include "platform/terminal.h"

namespace output {

namespace {

using ColourCodes = std::array<std::int16_t, kClassCount>;

constexpr ColourCodes kDefaultColourCodes = {
    10002,  // system: result file, green
    7,      // edit: white
    10014,  // error: result file, reverse, red
    10003,  // result: result file, cyan
    10005,  // question: result file, magenta
    13,     // key help: reverse, cyan
    10006,  // grammar: result file, yellow
    12,     // guide: reverse, green
    14,     // guide error: reverse, red
};

// Colour number (0..9) to the digit of the ANSI foreground code; 10 has no digit.
constexpr char kColourDigits[] = "0426153777";

constexpr std::string_view kResultWriteFailed = "\n  ### 結果を訳文ファイルに書き込めませんでした。###\n";

ColourCodes g_colour_codes = kDefaultColourCodes;
Window g_windows[3] = {{1, 5, 1, 1}, {6, 22, 6, 1}, {23, 24, 23, 1}};

Window& window_record(int w) { return g_windows[w >= kKeyHelpWindow && w <= kGuideWindow ? w : kMainWindow]; }
base::Text256 g_work;                  // the message work buffer of put_messagef
MessageCopy g_message_copy = nullptr;  // where copies for the result file go, nullptr the plain copy

int valid_class(int cls) { return cls >= 0 && cls < kClassCount ? cls : kSystemClass; }

bool is_guide_class(int cls) { return cls == kGuideClass || cls == kGuideErrorClass; }

// In guide mode everything but editing and the key list is shown as a guide line.
int guide_mode_class(int cls) {
  if (cls == kErrorClass || cls == kGuideErrorClass) return kGuideErrorClass;
  if (cls == kEditClass || cls == kKeyHelpClass) return cls;
  return kGuideClass;
}

int window_of(int cls) {
  if (cls == kKeyHelpClass) return kKeyHelpWindow;
  if (is_guide_class(cls)) return kGuideWindow;
  return kMainWindow;
}

// What the guide window's two rows show, as drawn last: the class and the text of each, so that
// a redraw (after a resize) can show them again at the new width.
GuideRow g_guide_rows[2];

GuideRow& guide_row(int row) { return g_guide_rows[row >= window_record(kGuideWindow).bottom ? 1 : 0]; }

constexpr unsigned char kBlank = ' ';
constexpr unsigned char kQuestion = '?';

void emit(const unsigned char* p, std::size_t n) {
  platform::terminal_write(std::string_view(reinterpret_cast<const char*>(p), n));
}
void emit(char c) { platform::terminal_putc(c); }

// Draws one message into its window, keeping the cursor position as it goes.
class Painter {
 public:
  Painter(int cls, Window& w)
      : w_(w),
        cls_(cls),
        guide_(is_guide_class(cls)),
        cut_(guide_ || cls == kKeyHelpClass),
        fill_line_(colour_code(cls) > 10 || cls == kEditClass || guide_),
        columns_(output::display_columns()) {}

  void draw(const unsigned char* p) {
    if (w_.row < w_.top)
      output::scroll_window_down(w_.top, w_.bottom);
    else if (w_.row > w_.bottom)
      output::scroll_window_up(w_.top, w_.bottom);
    else
      output::move_cursor(w_.row, w_.col);
    row_ = output::cursor_row();
    col_ = output::cursor_col();
    fresh_row_ = guide_ && col_ == 1;

    while (*p) {
      unsigned char b = *p;
      if (b == 0x1B) {
        // An escape sequence runs up to a letter or a byte of 0x80 and above; it takes no column.
        const unsigned char* start = p++;
        while (*p && *p < 0x80 && !base::is_ascii_letter(*p)) ++p;
        if (*p) ++p;
        emit(start, static_cast<std::size_t>(p - start));
        continue;
      }
      if (b == '\n') {
        line_feed(p[1] == '\0');
        ++p;
        continue;
      }
      if (b < 0x20) {
        control(b);
        ++p;
        continue;
      }
      if (base::is_lead(b) && base::is_trail(p[1])) {
        if (glyph(p, 2, false)) p += 2;  // else it moves to the next line and is handled again
        continue;
      }
      // A lead byte without its trail byte is shown as "?" so it cannot swallow the next byte.
      glyph(base::is_lead(b) ? &kQuestion : p, 1, false);
      ++p;
    }
  }

  int row() const { return row_; }
  int col() const { return col_; }

 private:
  void line_feed(bool ends_message) {
    if (fill_line_) {
      for (; col_ < columns_; ++col_) emit(' ');
    } else {
      output::move_cursor(row_, columns_);
      col_ = columns_;
    }
    if (guide_) {
      output::move_cursor(w_.bottom, 1);
      row_ = w_.bottom;
      col_ = 1;
      fresh_row_ = true;
      return;
    }
    if (cut_) {
      // A cut line (the key list) ends with a blank in the last column and goes on at the start
      // of the next row: it never wraps nor scrolls its window.
      emit(' ');
      col_ = columns_ + 1;
      wrap_if_passed();
      return;
    }
    glyph(&kBlank, 1, ends_message);
  }

  // Notes a character drawn on a guide row; the first one after the row was begun afresh (from
  // its first column) replaces what the row held.
  void record_guide(const unsigned char* p, int n) {
    GuideRow& r = guide_row(row_);
    if (fresh_row_) {
      r.cls = cls_;
      r.text.clear();
      fresh_row_ = false;
    }
    if (r.text.size() + static_cast<std::size_t>(n) < r.text.capacity())
      r.text.append(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)));
  }

  void control(unsigned char b) {
    switch (b) {
      case '\t':
        // At least one blank, then on to the next tab stop (1, 9, 17, ...) short of the last
        // column. The blanks are written like any character, so one at the edge wraps properly.
        glyph(&kBlank, 1, false);
        while ((col_ - 1) % 8 != 0 && col_ < columns_ - 1) glyph(&kBlank, 1, false);
        break;
      case '\r':
        emit('\r');
        col_ = 1;
        fresh_row_ = guide_;
        break;
      case '\a':
        emit('\a');
        break;
      case '\b':
        if (col_ > 1) {
          emit('\b');
          --col_;
        }
        break;
      case '\f':
        output::clear_rows(w_.top, w_.bottom);
        row_ = w_.top;
        col_ = 1;
        if (guide_) {
          for (GuideRow& r : g_guide_rows) r.text.clear();
          fresh_row_ = true;
        }
        break;
      case '\v':
        output::move_cursor(w_.top, col_);
        row_ = w_.top;
        break;
      default:
        break;  // other control bytes are dropped
    }
  }

  // Writes one character of n bytes (1 or 2). Returns false when a double-byte character did not
  // fit in the last column: a blank was written there and the character must be handled again.
  bool glyph(const unsigned char* p, int n, bool final_line_feed) {
    // A guide row keeps its whole text, cut or not, for a redraw at another width.
    if (guide_) record_guide(p, n);
    bool full = col_ >= columns_ || (n == 2 && col_ >= columns_ - 1);
    if (full) {
      if (cut_) return true;  // guide lines and the key list are cut at the screen edge
      // The line is about to end on the bottom row: scroll first, so the wrap lands on a fresh
      // bottom row. A message ending in LF leaves that scroll to the next message, which keeps
      // the last line visible without an empty row under it.
      bool keep_for_next = final_line_feed && row_ != output::display_lines();
      if (row_ == w_.bottom && !keep_for_next) {
        output::scroll_window_up(w_.top, w_.bottom);
        row_ = w_.bottom - 1;
        output::move_cursor(row_, col_);
      }
    }
    bool fits = !(n == 2 && col_ >= columns_);
    if (fits) {
      emit(p, static_cast<std::size_t>(n));
      col_ += n;
    } else {
      emit(' ');
      ++col_;
    }
    wrap_if_passed();
    return fits;
  }

  void wrap_if_passed() {
    if (col_ <= columns_) return;
    ++row_;
    output::move_cursor(row_, 1);
    col_ = 1;
  }

  Window& w_;
  int cls_;
  bool guide_;
  bool cut_;
  bool fresh_row_ = false;  // the guide row under the cursor is being drawn from its start
  bool fill_line_;
  int columns_;
  int row_ = 1;
  int col_ = 1;
};

// The screen is not a terminal: the text goes out as plain lines, with no windows, colours or
// cursor moves. Escape sequences and control bytes other than LF and TAB are left out; the key
// list and the guides are screen furniture and are left out whole.
void put_plain(int cls, const char* text) {
  if (cls == kKeyHelpClass || cls == kGuideClass) return;
  base::Text<512> out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
    if (*p == 0x1B) {
      ++p;
      while (*p && *p < 0x80 && !base::is_ascii_letter(*p)) ++p;
      if (*p) ++p;
      continue;
    }
    const std::size_t n = base::is_lead(*p) && base::is_trail(p[1]) ? 2 : 1;
    if (*p >= 0x20 || *p == '\n' || *p == '\t') {
      if (out.size() + n >= out.capacity()) {
        platform::terminal_write(out.view());
        out.clear();
      }
      out.append(std::string_view(reinterpret_cast<const char*>(p), n));
    }
    p += n;
  }
  platform::terminal_write(out.view());
}

// Written straight to the screen: the failure must show even though it is not a message.
void put_write_failure(std::string_view text) {
  if (base::options().quiet == 0 && !platform::terminal_plain()) set_colour(kErrorClass);
  platform::terminal_write(text);
}

ResultWrite copy_plainly(const char* text) {
  const std::size_t n = std::strlen(text);
  if (n == 0) return ResultWrite::none;
  return write_result(std::string_view(text, n));
}

void copy_to_result_file(int cls, const char* text) {
  if (!copied_to_result(cls) || !messages_to_result()) return;
  const ResultWrite written = g_message_copy != nullptr ? g_message_copy(cls, text) : copy_plainly(text);
  // A run of failing writes is reported once, when it begins.
  if (written == ResultWrite::failed) put_write_failure(kResultWriteFailed);
}

// Draws the text on the screen (or writes it plainly, or in a quiet run not at all but an error)
// and returns the class it was shown in, which guide mode may have changed.
int show_text(int cls, const char* text) {
  cls = valid_class(cls);
  const bool quiet = base::options().quiet != 0;
  if (quiet) {
    // Quiet runs show errors only, plainly, and do not remap classes.
    if (cls == kErrorClass) platform::terminal_write(text);
  } else if (platform::terminal_plain()) {
    if (guide_mode()) cls = guide_mode_class(cls);
    put_plain(cls, text);
  } else {
    output::show_cursor(false);
    const int caller_row = output::cursor_row();
    const int caller_col = output::cursor_col();
    if (guide_mode()) cls = guide_mode_class(cls);
    Window& w = window_record(window_of(cls));
    set_colour(cls);
    Painter painter(cls, w);
    painter.draw(reinterpret_cast<const unsigned char*>(text));
    platform::terminal_write("\x1b[0m");
    w.row = static_cast<std::int16_t>(painter.row());
    w.col = static_cast<std::int16_t>(painter.col());
    if (cls == kKeyHelpClass || is_guide_class(cls))
      output::move_cursor(caller_row, caller_col);
    else
      output::set_cursor(painter.row(), painter.col());
  }
  return cls;
}

}  // namespace

void put_message(int cls, const char* text) {
  if (text == nullptr) text = "";
  copy_to_result_file(show_text(cls, text), text);
  platform::terminal_flush();
}

void show_message(int cls, const char* text) {
  show_text(cls, text == nullptr ? "" : text);
  platform::terminal_flush();
}

void set_message_copy(MessageCopy copy) { g_message_copy = copy; }

GuideRows guide_rows() { return {g_guide_rows[0], g_guide_rows[1]}; }

void redraw_guide_rows() { show_guide_rows(guide_rows()); }

void show_guide_rows(const GuideRows& shown) {
  if (base::options().quiet != 0 || platform::terminal_plain()) return;
  const platform::OutputBatch batch;
  const GuideRows rows = shown;  // drawing them records them anew
  const Window& w = window_record(kGuideWindow);
  const int caller_row = output::cursor_row(), caller_col = output::cursor_col();
  output::clear_rows(w.top, w.bottom);
  for (int i = 0; i < 2; ++i) {
    set_window_position(kGuideWindow, w.top + i, 1);
    show_text(rows[static_cast<std::size_t>(i)].cls, rows[static_cast<std::size_t>(i)].text.c_str());
  }
  g_guide_rows[0] = rows[0];
  g_guide_rows[1] = rows[1];
  set_window_position(kGuideWindow, w.bottom, 1);
  output::move_cursor(caller_row, caller_col);
  platform::terminal_flush();
}

void report_result_write_failure() { put_write_failure(kResultWriteFailed); }

void put_messagef(int cls, const char* fmt, ...) {
  g_work.clear();
  va_list ap;
  va_start(ap, fmt);
  g_work.vappendf(fmt, ap);
  va_end(ap);
  put_message(cls, g_work.c_str());
}

void set_colour(int cls) {
  int code = colour_code(cls);
  base::Text<32> seq("\x1b[0;");
  while (code > 10000) code -= 10000;
  // Each attribute is a decimal place: thousands blink, hundreds underline, tens reverse.
  constexpr struct {
    int unit;
    const char* attribute;
  } kAttributes[] = {{1000, "5;"}, {100, "4;"}, {10, "7;"}};
  for (const auto& a : kAttributes) {
    if (code > a.unit) {
      seq.append(a.attribute);
      while (code > a.unit) code -= a.unit;
    }
  }
  seq.push_back('3');
  if (code >= 0 && code <= 9) seq.push_back(kColourDigits[code]);
  seq.push_back('m');
  platform::terminal_write(seq.view());
}

std::int16_t colour_code(int cls) { return g_colour_codes[valid_class(cls)]; }

bool copied_to_result(int cls) { return colour_code(cls) > 10000; }

void hide_cursor() {
  if (!base::options().quiet) output::show_cursor(false);
}

void set_colour_code(int cls, std::int16_t code) {
  if (cls >= 0 && cls < kClassCount) g_colour_codes[cls] = code;
}

void reset_colour_codes() { g_colour_codes = kDefaultColourCodes; }

const Window& window(int w) { return window_record(w); }

void set_window(int w, const Window& value) { window_record(w) = value; }

void set_window_rows(int w, int top, int bottom) {
  Window& r = window_record(w);
  r.top = static_cast<std::int16_t>(top);
  r.bottom = static_cast<std::int16_t>(bottom);
}

void set_window_position(int w, int row, int col) {
  Window& r = window_record(w);
  r.row = static_cast<std::int16_t>(row);
  r.col = static_cast<std::int16_t>(col);
}

void set_windows(int display_lines) {
  auto row = [](int v) { return static_cast<std::int16_t>(v); };
  g_windows[kKeyHelpWindow] = {1, 5, 1, 1};
  g_windows[kMainWindow] = {6, row(display_lines - 2), 6, 1};
  g_windows[kGuideWindow] = {row(display_lines - 1), row(display_lines), row(display_lines - 1), 1};
}

}  // namespace output
