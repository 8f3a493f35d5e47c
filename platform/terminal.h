// Console output to standard output, with the encoding rule of the screen: CP932 converted to
// UTF-8 under a UTF-8 locale or on a terminal that shows UTF-8, byte for byte otherwise.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/textcode.h"

namespace platform {

enum class TermCode { sjis, utf8 };

// Turns Shift-JIS text into UTF-8 for a UTF-8 terminal. State is kept across calls, so a
// double-byte character split over two writes still converts. Escape sequences (ESC up to and
// including the first ASCII letter or byte of 0x80 and above; ESC and one byte other than "[",
// such as "\e7", is a whole sequence) pass unchanged. Every double-byte character takes two
// columns: one that the terminal would draw one column wide is followed by a blank. Bytes that are
// not valid Shift-JIS come out as "?" (single) or "〓" (double).
class Cp932ToUtf8 {
 public:
  // pad_narrow false leaves out the blank after a character drawn one column wide: for text that
  // goes to a file, not to a screen.
  explicit Cp932ToUtf8(bool pad_narrow = true);
  ~Cp932ToUtf8();
  Cp932ToUtf8(const Cp932ToUtf8&) = delete;
  Cp932ToUtf8& operator=(const Cp932ToUtf8&) = delete;

  void feed(std::string_view in, std::string& out);
  void reset();

 private:
  void convert_char(const char* p, std::size_t n, bool wide, std::string& out);

  // The conversion is opened when the first double-byte character comes, not at construction: a
  // run whose screen is Shift-JIS or nothing at all never loads the converter.
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  bool opened_ = false;
  bool pad_narrow_;
  int lead_ = -1;  // a lead byte waiting for its trail byte
  bool in_escape_ = false;
  bool escape_start_ = false;  // only the ESC of the sequence has come
};

// Turns UTF-8 input from a UTF-8 terminal into Shift-JIS, keeping state across calls, with the
// conversion of documents (platform/textcode.h): é typed gives e, a character with no Shift-JIS
// form and nothing to fold to gives "〓".
class Utf8ToCp932 {
 public:
  // Converts what is typed. Bytes that are not valid UTF-8 (a byte that starts no character, a
  // character broken off or overlong, a surrogate) are dropped and counted, never stored.
  void feed(std::string_view in, std::string& out);
  // The number of bytes refused since the last call.
  int take_refused() {
    const int n = refused_;
    refused_ = 0;
    return n;
  }

 private:
  Utf8Decoder decoder_;
  unsigned char seq_[4] = {};
  std::size_t have_ = 0, need_ = 0;
  int refused_ = 0;
};

// Decides the encoding from the locale: UTF-8 under a UTF-8 locale, whether the screen is a
// terminal or not, Shift-JIS otherwise. When LC_ALL, LC_CTYPE and LANG are all unset, C or POSIX,
// a terminal is asked whether it shows UTF-8 (by the column a two-byte UTF-8 character moves the
// cursor to); a pipe or a file then gets Shift-JIS. TERMCODE decides over both.
void terminal_init();
// True when the locale's character set is UTF-8.
bool locale_is_utf8();
// From now on the screen is standard error (standard output carries the result file "-"); the
// decision is made again for it.
void terminal_to_stderr();
// True when the screen is not a terminal (and no capture is set): screen output is then plain
// lines, without escape sequences.
bool terminal_plain();
// True when the screen is a real terminal and no capture is set: the emulated console facilities
// (platform/pc98.h) act only then.
bool terminal_is_screen();
// Overrides the decision (the TERMCODE setting), for a terminal and plain output alike.
void terminal_set_code(TermCode code);
TermCode terminal_code();
// True once terminal_set_code decided the code.
bool terminal_code_set();
// True when the screen (standard output, or standard error after terminal_to_stderr) is a terminal.
bool stdout_is_terminal();

// Buffered writes to the screen, converted as decided above.
void terminal_write(std::string_view bytes);
inline void terminal_putc(char c) { terminal_write(std::string_view(&c, 1)); }
// Writes the buffered output, unless an OutputBatch is open: then the output waits for the end of
// the outermost batch.
void terminal_flush();
// Writes the buffered output now, batch or not: for output the terminal must see before the
// program goes on (a cursor position request, whose answer is awaited).
void terminal_flush_now();

// Holds the flushes of terminal output while it lives, so that what is drawn inside it (a screen
// redraw, a key list; put_message flushes after every message) reaches the terminal as one write
// when the outermost batch ends, never as a half-drawn screen. Batches nest. Only past
// kBatchLimit buffered bytes is the output written early, so a batch left open around long work
// cannot grow without bound. terminal_flush_now, the abort message and the exit flush are not
// held.
class OutputBatch {
 public:
  OutputBatch();
  ~OutputBatch();
  OutputBatch(const OutputBatch&) = delete;
  OutputBatch& operator=(const OutputBatch&) = delete;
};
constexpr std::size_t kBatchLimit = 1 << 20;
// Writes straight to standard error, unbuffered and unconverted (the abort message).
void terminal_error(std::string_view bytes);

// Test hook: while set, everything written goes to *sink (after conversion) instead of stdout.
// `code` chooses the conversion applied to the captured bytes.
void terminal_capture(std::string* sink, TermCode code = TermCode::sjis);

}  // namespace platform
