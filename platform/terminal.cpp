#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "base/sjis.h"
#include "platform/pc98.h"
#include "platform/textcode.h"

namespace platform {

namespace {

// True for code points that terminals draw two columns wide (East Asian Wide and Fullwidth).
bool is_wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

char32_t decode_utf8(const char* p, std::size_t n) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  if (n == 1) return u[0];
  if (n == 2) return ((u[0] & 0x1F) << 6) | (u[1] & 0x3F);
  if (n == 3) return ((u[0] & 0x0F) << 12) | ((u[1] & 0x3F) << 6) | (u[2] & 0x3F);
  return ((u[0] & 0x07) << 18) | ((u[1] & 0x3F) << 12) | ((u[2] & 0x3F) << 6) | (u[3] & 0x3F);
}

struct Terminal {
  bool decided = false;
  int fd = STDOUT_FILENO;  // where the screen goes: standard output, or standard error
  bool is_tty = false;
  TermCode code = TermCode::sjis;
  std::string buffer;
  Cp932ToUtf8 to_utf8;
  Cp932ToUtf8 plain_to_utf8{false};  // plain lines for a pipe or a file: no blank after narrow glyphs
  bool code_set = false;             // TERMCODE decided the code
  std::string* sink = nullptr;
  TermCode sink_code = TermCode::sjis;
  int batches = 0;            // open OutputBatch scopes
  bool plain_escape = false;  // plain output is inside an escape sequence being left out
};

Terminal& term() {
  static Terminal t;
  return t;
}

void write_fd(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report a failing console
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void flush_at_exit() { terminal_flush_now(); }

// True when the locale says nothing: LC_ALL, LC_CTYPE and LANG unset, empty, C or POSIX.
bool locale_named() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0' && std::strcmp(v, "C") != 0 && std::strcmp(v, "POSIX") != 0) return true;
  }
  return false;
}

bool codeset_is_utf8() {
  static const bool utf8 = [] {
    std::setlocale(LC_CTYPE, "");
    const char* cs = nl_langinfo(CODESET);
    return cs != nullptr && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
  }();
  return utf8;
}

// Asks the terminal on fd whether it shows UTF-8: "é" written as UTF-8 (two bytes) moves the
// cursor one column on a UTF-8 terminal and two on any other; the cursor position report tells
// which. The line is cleared again afterwards. A terminal that does not answer within a short
// time, or a run in the background, counts as not UTF-8. Keys typed meanwhile are lost.
bool terminal_shows_utf8(int fd) {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return false;
  // A run in the background must not touch the terminal's modes: that would stop it (SIGTTOU).
  if (::tcgetpgrp(tty) != ::getpgrp()) {
    ::close(tty);
    return false;
  }
  termios saved{};
  if (::tcgetattr(tty, &saved) != 0) {
    ::close(tty);
    return false;
  }
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(tty, TCSANOW, &raw);
  const char probe[] = "\r\xC3\xA9\x1b[6n";
  write_fd(fd, probe, sizeof probe - 1);
  // The report: ESC [ row ; column R.
  std::string reply;
  int column = -1;
  for (int waited = 0; waited < 500 && column < 0;) {
    pollfd p{tty, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) {
      waited += 50;
      continue;
    }
    char c;
    if (::read(tty, &c, 1) != 1) break;
    reply += c;
    if (c == 'R') {
      const std::size_t semi = reply.rfind(';');
      if (semi != std::string::npos) column = std::atoi(reply.c_str() + semi + 1);
    }
  }
  ::tcsetattr(tty, TCSANOW, &saved);
  ::close(tty);
  const char erase[] = "\r\x1b[K";
  write_fd(fd, erase, sizeof erase - 1);
  return column == 2;
}

}  // namespace

Cp932ToUtf8::Cp932ToUtf8(bool pad_narrow) : pad_narrow_(pad_narrow) {}
Cp932ToUtf8::~Cp932ToUtf8() {
  if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
}

void Cp932ToUtf8::reset() {
  lead_ = -1;
  in_escape_ = false;
  escape_start_ = false;
}

void Cp932ToUtf8::convert_char(const char* p, std::size_t n, bool wide, std::string& out) {
  char in[2] = {p[0], n > 1 ? p[1] : '\0'};
  char res[8];
  char* ip = in;
  char* op = res;
  std::size_t il = n, ol = sizeof res;
  if (!opened_) {
    cd_ = iconv_open("UTF-8", "CP932");
    opened_ = true;
  }
  bool ok = cd_ != reinterpret_cast<iconv_t>(-1);
  if (ok) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    ok = iconv(cd_, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0;
  }
  if (!ok) {
    out += wide ? "\xE3\x80\x93" : "?";  // 〓 keeps the two columns of the character
    return;
  }
  std::size_t len = static_cast<std::size_t>(op - res);
  out.append(res, len);
  if (wide && pad_narrow_ && !is_wide(decode_utf8(res, len))) out += ' ';
}

void Cp932ToUtf8::feed(std::string_view in, std::string& out) {
  for (char ch : in) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (lead_ >= 0) {
      char pair[2] = {static_cast<char>(lead_), ch};
      lead_ = -1;
      if (base::is_trail(c)) {
        convert_char(pair, 2, true, out);
        continue;
      }
      out += '?';  // a lead byte without its trail byte
    }
    if (in_escape_) {
      out += ch;
      // ESC and one byte other than "[" is a whole sequence ("\e7" saves the cursor).
      const bool two_byte = escape_start_ && c != '[' && c >= 0x30 && c <= 0x7E;
      escape_start_ = false;
      if (two_byte || c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) in_escape_ = false;
      continue;
    }
    if (c == 0x1B) {
      in_escape_ = true;
      escape_start_ = true;
      out += ch;
    } else if (c < 0x80) {
      out += ch;
    } else if (base::is_lead(c)) {
      lead_ = c;
    } else if (c >= 0xA1 && c <= 0xDF) {
      convert_char(&ch, 1, false, out);
    } else {
      out += '?';
    }
  }
}

void Utf8ToCp932::feed(std::string_view in, std::string& out) {
  for (const char ch : in) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (have_ > 0) {
      // The second byte of E0, ED, F0 and F4 characters has a narrower range (no overlong forms,
      // no surrogates, nothing above U+10FFFF).
      const unsigned char lead = seq_[0];
      unsigned char lo = 0x80, hi = 0xBF;
      if (have_ == 1) {
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
      }
      if (c >= lo && c <= hi) {
        seq_[have_++] = c;
        if (have_ == need_) {
          decoder_.feed(std::string_view(reinterpret_cast<const char*>(seq_), have_), out);
          have_ = 0;
        }
        continue;
      }
      refused_ += static_cast<int>(have_);  // broken off: this byte is looked at afresh
      have_ = 0;
    }
    const std::size_t len = utf8_length(c);
    if (len == 1) {
      out += ch;
    } else if (len == 0 || c < 0xC2 || c > 0xF4) {
      ++refused_;
    } else {
      seq_[0] = c;
      have_ = 1;
      need_ = len;
    }
  }
}

void terminal_init() {
  Terminal& t = term();
  if (!t.decided) std::atexit(flush_at_exit);
  t.decided = true;
  t.is_tty = ::isatty(t.fd) == 1;
  t.code = locale_is_utf8() ? TermCode::utf8 : TermCode::sjis;
  if (t.is_tty && t.code == TermCode::sjis && !locale_named() && terminal_shows_utf8(t.fd)) t.code = TermCode::utf8;
}

bool locale_is_utf8() { return codeset_is_utf8(); }

void terminal_set_code(TermCode code) {
  Terminal& t = term();
  if (!t.decided) terminal_init();
  t.code = code;
  t.code_set = true;
}

bool terminal_code_set() { return term().code_set; }

TermCode terminal_code() {
  if (!term().decided) terminal_init();
  return term().code;
}

bool stdout_is_terminal() {
  if (!term().decided) terminal_init();
  return term().is_tty;
}

void terminal_write(std::string_view bytes) {
  Terminal& t = term();
  if (!t.decided) terminal_init();
  TermCode code = t.sink ? t.sink_code : t.code;
  std::string& dst = t.sink ? *t.sink : t.buffer;
  if (!t.sink && !t.is_tty) {
    // Not a terminal: the text in the screen's code (byte for byte for Shift-JIS), but no escape
    // sequence reaches a pipe or a file.
    std::string plain;
    std::string& text = code == TermCode::utf8 ? plain : dst;
    for (char ch : bytes) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if (t.plain_escape) {
        if (c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) t.plain_escape = false;
      } else if (c == 0x1B) {
        t.plain_escape = true;
      } else {
        text += ch;
      }
    }
    if (code == TermCode::utf8) t.plain_to_utf8.feed(plain, dst);
  } else {
    // A real terminal gets the machine type's own sequences in their xterm form.
    std::string translated;
    if (!t.sink) {
      translate_output(bytes, translated);
      bytes = translated;
    }
    if (code == TermCode::utf8)
      t.to_utf8.feed(bytes, dst);
    else
      dst.append(bytes.data(), bytes.size());
  }
  if (!t.sink && t.buffer.size() >= (t.batches > 0 ? kBatchLimit : 8192)) terminal_flush_now();
}

void terminal_flush() {
  if (term().batches > 0) return;
  terminal_flush_now();
}

void terminal_flush_now() {
  Terminal& t = term();
  if (t.buffer.empty()) return;
  write_fd(t.fd, t.buffer.data(), t.buffer.size());
  t.buffer.clear();
}

OutputBatch::OutputBatch() { ++term().batches; }

OutputBatch::~OutputBatch() {
  if (--term().batches == 0) terminal_flush_now();
}

void terminal_to_stderr() {
  Terminal& t = term();
  terminal_flush_now();
  const bool code_was_set = t.code_set;
  const TermCode code = t.code;
  t.fd = STDERR_FILENO;
  terminal_init();
  // A code already set (by TERMCODE) stays.
  if (code_was_set) t.code = code;
  t.to_utf8.reset();
  t.plain_to_utf8.reset();
}

bool terminal_is_screen() {
  Terminal& t = term();
  if (!t.decided) terminal_init();
  return t.is_tty && t.sink == nullptr;
}

bool terminal_plain() {
  Terminal& t = term();
  if (!t.decided) terminal_init();
  return !t.is_tty && t.sink == nullptr;
}

void terminal_error(std::string_view bytes) {
  terminal_flush_now();
  write_fd(STDERR_FILENO, bytes.data(), bytes.size());
}

void terminal_capture(std::string* sink, TermCode code) {
  Terminal& t = term();
  if (!t.decided) terminal_init();
  terminal_flush_now();
  t.sink = sink;
  t.sink_code = code;
  t.to_utf8.reset();
}

}  // namespace platform
