// The screen harness: the real program run on a pseudo-terminal, its output rendered by a real
// terminal emulator (libvterm, UTF-8), keys typed as bytes, and whole screens compared with
// expected screens kept as text files under tests/screens/. docs/screen-tests.md tells how to
// write a test, run one and regenerate the expected screens.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace screentest {

// How long any wait may take before it fails. Generous: the program under test is a sanitizer
// build and the machine may be loaded.
constexpr int kTimeoutMs = 30000;

struct SessionOptions {
  // The program to run; empty: the LEXIMO program of this build.
  std::string program;
  // Arguments after the program name, e.g. {"user"} or {"user", "doc.txt", "-q"}.
  std::vector<std::string> args;
  int rows = 24;
  int cols = 80;
  // Working directory of the program. Empty: a fresh temporary directory holding a copy of the
  // bundled data (settings, dictionaries with their indexes already built, help), with DICPATH
  // and LEXIMOCFG pointing into it, removed when the session ends.
  std::string dir;
  // The locale of the program: UTF-8 by default, so the program converts its output to UTF-8.
  std::string locale = "C.UTF-8";
  // Extra environment variables (or overrides), as NAME, value.
  std::vector<std::pair<std::string, std::string>> env;
  // Files written into the working directory before the program starts, as name, contents: a
  // document the program opens at once must be whole before it looks.
  std::vector<std::pair<std::string, std::string>> files;
  // When set, standard input is a file holding these bytes instead of the terminal; the terminal
  // stays the controlling terminal (reachable as /dev/tty).
  bool stdin_from_file = false;
  std::string stdin_bytes;
  // When set, standard input is /dev/null and the program gets no controlling terminal at all,
  // while standard output still goes to the pseudo-terminal.
  bool no_controlling_terminal = false;
};

// The attributes of one cell that a comparison can show.
struct CellStyle {
  int fg = -1;  // palette index, -1 for the default colour
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};

// One run of the program on a pseudo-terminal. The destructor kills the program if it is still
// running and removes the temporary directory it made.
class Session {
 public:
  explicit Session(SessionOptions options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Sends bytes as typed keys (ESC sequences, ^C as "\x03", UTF-8 text).
  void type(std::string_view keys);

  // Reads output until `done` holds for the screen, or the timeout passes; returns whether it held.
  bool wait_until(const std::function<bool(const Session&)>& done, int timeout_ms = kTimeoutMs);
  // Waits until the screen shows `utf8` somewhere (in one row), or the program has written it as
  // one run of bytes since the wait began (it may have scrolled away by the time output is read).
  bool wait_for_text(std::string_view utf8, int timeout_ms = kTimeoutMs);
  // Waits until the program has written at least `bytes` bytes in all.
  bool wait_for_output(std::size_t bytes, int timeout_ms = kTimeoutMs);
  // Waits until no output has come for `quiet` (or the timeout passes; returns false then).
  bool wait_quiet(int quiet_ms = 300, int timeout_ms = kTimeoutMs);
  // Waits for the program to end and returns its exit status (128 + n for signal n), or -1 when it
  // is still running at the timeout (it is then killed). All its output is read first.
  int wait_exit(int timeout_ms = kTimeoutMs);
  bool running() const { return pid_ > 0; }
  // True while the program sleeps in poll(), as it does when it waits for a key; false while it
  // computes, writes or has ended. After a prompt that drops the keys typed before it, this tells
  // that a key typed now is read as the answer.
  bool waiting_for_key() const;
  pid_t pid() const { return pid_; }

  // Sets a new terminal size (the program receives SIGWINCH).
  void resize(int rows, int cols);

  // The screen: row `row` (1-based) as UTF-8 with trailing blanks cut, and the whole screen.
  std::string row_text(int row) const;
  std::string screen_text() const;
  bool screen_contains(std::string_view utf8) const;
  CellStyle style_at(int row, int col) const;
  // True when the cell (1-based) holds a blank or nothing.
  bool cell_blank(int row, int col) const;
  // True when the cell is the right half of a wide character.
  bool cell_continues(int row, int col) const;
  // The cursor, 1-based.
  int cursor_row() const;
  int cursor_col() const;
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // Bells rung so far.
  int bells() const { return bells_; }

  // Every byte the program has written, as it arrived (after the program's own conversion).
  const std::string& output() const { return output_; }
  // The bytes written since `mark` (a value of output().size() taken earlier).
  std::string output_since(std::size_t mark) const {
    return output_.substr(mark < output_.size() ? mark : output_.size());
  }

  // The terminal's modes as the program left them (or has them now), and as they were before it
  // started.
  termios tty_modes() const;
  const termios& initial_tty_modes() const { return initial_modes_; }

  // The directory the program runs in.
  const std::string& dir() const { return dir_; }

  // Reads whatever output comes within `timeout_ms` (0: only what is there now). False at the end
  // of the output (the program closed the terminal).
  bool pump(int timeout_ms);

 private:
  static int on_bell(void* user);
  static void on_output(const char* bytes, std::size_t len, void* user);
  void reap(bool block);

  SessionOptions options_;
  std::string dir_;
  bool own_dir_ = false;
  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  bool eof_ = false;
  int rows_;
  int cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* vs_ = nullptr;
  int bells_ = 0;
  std::string output_;
  std::string replies_;  // the emulator's answers not yet sent
  termios initial_modes_{};
};

// True when two sets of terminal modes are the same (flags, control characters and speeds), as
// `stty -a` would show them.
bool same_modes(const termios& a, const termios& b);

// What a screen comparison looks at.
enum Compare : unsigned {
  kText = 1,
  kCursor = 2,
  kAttributes = 4,  // colours and reverse video (on blanks only what shows: background, reverse)
  kAll = kText | kCursor | kAttributes,
};

// The screen rendered as the text of an expected-screen file.
std::string render(const Session& session, unsigned what);

// Compares the screen with tests/screens/<name>.txt, waiting (up to the timeout) for the screen
// to become equal before reporting a difference, row by row. With LEXIMO_UPDATE_SCREENS=1 in the
// environment the file is written from the screen (once output has settled) instead.
::testing::AssertionResult screen_matches(Session& session, const std::string& name, unsigned what = kText);

// Bytes made readable for a comparison: ESC as \e, CR as \r, LF as \n, a backslash doubled,
// well-formed UTF-8 characters as they are, other control bytes and other bytes of 0x80 and above
// as \xNN. EXPECT_EQ(escaped(a), escaped(b)) shows where they differ.
std::string escaped(std::string_view bytes);

// Compares program output with tests/screens/<name>.bytes, which holds it in escaped() form, a
// line after each line feed. LEXIMO_UPDATE_SCREENS=1 writes the file instead.
::testing::AssertionResult output_matches(std::string_view bytes, const std::string& name);

// A UTF-8 literal as a plain string: test sources are compiled to Shift-JIS, so text that is
// compared with the screen is written as utf8(u8"...").
inline std::string utf8(const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); }

// The directory holding the prepared bundled data (indexes built), made once per test program.
const std::string& bundled_template();

}  // namespace screentest

#define EXPECT_SCREEN(session, name, ...) EXPECT_TRUE(::screentest::screen_matches((session), (name), ##__VA_ARGS__))
#define ASSERT_SCREEN(session, name, ...) ASSERT_TRUE(::screentest::screen_matches((session), (name), ##__VA_ARGS__))
