/*
 * Runs a program on a pseudo-terminal, feeds its output to a libvterm emulator and compares the
 * resulting screen, or the raw bytes, with expected files. The constructor prepares a directory
 * and starts the child; after that, pump is the one place where output is read, and the waiting
 * calls and a blocked type go through it. Each read is appended to output_ and drawn by the
 * emulator, whose replies are then typed back to the program. Nothing runs in the background, so
 * the screen stands still between calls and must be waited for before it is inspected.
 */
#include "tests/support/screen_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace screentest {

namespace {

namespace fs = std::filesystem;
// Milliseconds of the monotonic clock.
long long now_ms() {
  // Deadlines here are sums of this clock and a timeout, so a change of the system's date cannot
  // shorten or stretch a wait.
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  // The nanoseconds are cut down to whole milliseconds: 12 s and 345678901 ns give 12345. The cast
  // comes before the multiplication so that it is done in long long.
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Makes a new directory and returns its path, or an empty string when that fails, which callers
// have to test. An empty TMPDIR counts as unset.
std::string make_temp_dir(const char* prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  // mkdtemp overwrites the six X's in place and needs a terminating zero, hence the writable copy
  // of the pattern.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) return {};
  return std::string(buf.data());
}

// Appends one code point as one to four UTF-8 bytes, the lead byte carrying the top bits and each
// following byte six more. U+00E9 takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
// The value is not checked, so the caller must leave out libvterm's marker for the second half of
// a wide character.
void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Folds a terminal colour into one int that CellStyle can compare: -1 for the default, the palette
// index, or a direct colour with bit 24 set. Red 255, green 128, blue 0 becomes 0x1FF8000, which
// cannot collide with a palette index.
int colour_index(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  // A direct colour: kept apart from the palette.
  return 0x1000000 | (c.rgb.red << 16) | (c.rgb.green << 8) | c.rgb.blue;
}

// Gives the legend text of a style, each part with a leading space; the default style gives an
// empty string. Bit 24 tells the two kinds of colour apart: 0x1FF8000 is written as #ff8000,
// palette entry 4 as 4. The wording is part of the expected files, so changing it changes them.
std::string style_name(const CellStyle& s) {
  std::string out;
  auto colour = [](int v) {
    if (v & 0x1000000) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "#%06x", v & 0xFFFFFF);
      return std::string(buf);
    }
    return std::to_string(v);
  };
  if (s.fg >= 0) out += " fg=" + colour(s.fg);
  if (s.bg >= 0) out += " bg=" + colour(s.bg);
  if (s.bold) out += " bold";
  if (s.underline) out += " underline";
  if (s.reverse) out += " reverse";
  return out;
}

// An unreadable file and an empty one both return an empty string; `found` is what tells them
// apart.
std::string read_file(const std::string& path, bool& found) {
  std::ifstream in(path, std::ios::binary);
  found = static_cast<bool>(in);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A newline ends a line rather than starting another, so "a\nb" and "a\nb\n" both give two lines.
// Empty lines in the middle are kept.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// The files of the bundled data a session needs (the large dictionary is left out: it is big and
// its chain is tested elsewhere).
bool is_bundled_file(const fs::path& p) {
  const std::string name = p.filename().string();
  if (name.rfind("large", 0) == 0) return false;
  const std::string ext = p.extension().string();
  return ext == ".cfg" || ext == ".dic" || ext == ".syn" || ext == ".grm" || ext == ".hlp" || ext == ".inx" ||
         ext == ".INX";
}

// Copies the regular files directly inside `from`, without descending into subdirectories; `to`
// must exist. Files of the same name are replaced.
void copy_dir_files(const fs::path& from, const fs::path& to, bool bundled_only) {
  for (const auto& e : fs::directory_iterator(from)) {
    if (!e.is_regular_file()) continue;
    if (bundled_only && !is_bundled_file(e.path())) continue;
    fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
    // The copy keeps the modification time, so an index stays as new as its text whatever order
    // the files are copied in.
    std::error_code ec;
    // A failure to set the time lands in `ec` and is ignored, whereas a failed copy above throws.
    fs::last_write_time(to / e.path().filename(), fs::last_write_time(e.path()), ec);
  }
}

// Environment of the program: only what it needs, so the tests do not depend on the caller's.
std::vector<std::string> child_environment(const SessionOptions& o, const std::string& dir, bool bundled) {
  // Builds the list in three layers: fixed values, a few variables passed through from the caller,
  // and the session's own. HOME is the session directory, which keeps the program away from the
  // user's real home.
  std::vector<std::pair<std::string, std::string>> env = {
      {"PATH", "/usr/bin:/bin"}, {"HOME", dir}, {"TERM", "xterm-256color"}, {"LANG", o.locale}, {"LC_ALL", o.locale},
  };
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TMPDIR"})
    if (const char* v = std::getenv(keep)) env.emplace_back(keep, v);
  if (bundled) {
    env.emplace_back("DICPATH", "./");
    env.emplace_back("LEXIMOCFG", dir + "/leximo.cfg");
  }
  // The session's own variables come last and replace an entry of the same name instead of adding
  // a second one, since a lookup in an environment with duplicates would normally find the earlier
  // value. A TERM given in the options thus takes the place of xterm-256color.
  for (const auto& [name, value] : o.env) {
    bool replaced = false;
    for (auto& e : env)
      if (e.first == name) {
        e.second = value;
        replaced = true;
      }
    if (!replaced) env.emplace_back(name, value);
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

}  // namespace

namespace {

// The prepared copy of the bundled data, removed when the test program ends.
struct TemplateDir {
  std::string path;
  TemplateDir() {
    path = make_temp_dir("lxm_screens_");
    if (path.empty()) return;
    copy_dir_files(fs::path(LEXIMO_BINARY).parent_path(), path, true);
    // Index files that came along with the copy are dropped, so the run below has to build them
    // from the dictionaries in this directory.
    for (const auto& e : fs::directory_iterator(path))
      if (e.path().extension() == ".inx" || e.path().extension() == ".INX") fs::remove(e.path());
    // One quiet run builds the indexes, so no session starts with a rebuild on its screen.
    const std::string cmd = "cd '" + path + "' && DICPATH=./ LEXIMOCFG='" + path + "/leximo.cfg' '" + LEXIMO_BINARY +
                            "' user -q </dev/null >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "preparing the bundled data failed: " << cmd;
  }
  ~TemplateDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

}  // namespace

// The static is built on the first call, so the copying and indexing happen once per test process,
// and only if a session needs the bundled data. Sessions copy from this directory and must not
// change it.
const std::string& bundled_template() {
  static const TemplateDir dir;
  return dir.path;
}

// Sets up the directory, the emulator and the terminal, then forks. A failure is reported to the
// test but leaves an object whose destructor still works, since pid_ and master_ tell it what
// there is to release.
Session::Session(SessionOptions options) : options_(std::move(options)), rows_(options_.rows), cols_(options_.cols) {
  const bool bundled = options_.dir.empty();
  if (bundled) {
    dir_ = make_temp_dir("lxm_session_");
    // Marks the directory for removal by the destructor. A directory passed in the options stays
    // the caller's and is left in place.
    own_dir_ = true;
    if (!dir_.empty()) copy_dir_files(bundled_template(), dir_, false);
  } else {
    dir_ = options_.dir;
  }
  // Written after the bundled data, so a file given by the test replaces the bundled one of the
  // same name.
  for (const auto& [name, bytes] : options_.files) {
    std::ofstream out(dir_ + "/" + name, std::ios::binary);
    out << bytes;
    if (!out) ADD_FAILURE() << "could not write " << dir_ << "/" << name;
  }
  std::string stdin_path;
  if (options_.stdin_from_file) {
    stdin_path = dir_ + "/.stdin";
    std::ofstream(stdin_path, std::ios::binary) << options_.stdin_bytes;
  }

  // The emulator gets the same size as the window size handed to openpty below; if they differed,
  // the program would wrap and place text for another screen than the one being read.
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &Session::on_output, this);
  vs_ = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer to this table rather than a copy, so the table has to outlive the
  // constructor. Only the bell is wanted; the cells are read on demand.
  static const VTermScreenCallbacks callbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = nullptr,
      .bell = &Session::on_bell,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(vs_, &callbacks, this);
  vterm_screen_reset(vs_, 1);

  // Everything the child needs is made before the fork.
  std::vector<std::string> args = {options_.program.empty() ? std::string(LEXIMO_BINARY) : options_.program};
  args.insert(args.end(), options_.args.begin(), options_.args.end());
  std::vector<std::string> env = child_environment(options_, dir_, bundled);
  // These arrays point into the strings of `args` and `env`, which must not be changed or resized
  // from here until execve. Both arrays end with a null pointer, as execve requires.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int slave = -1;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  if (::openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return;
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Never blocked writing keys while the program is blocked writing its output: type() reads the
  // output whenever the keys do not fit.
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::tcgetattr(master_, &initial_modes_);
  // The terminal modes have just been saved, before the program can change them, so a test can
  // compare them with what it leaves behind. In the child, each failing step ends with its own
  // exit status: 124 for the input file, 125 for login_tty, 126 for chdir and 127 for execve.
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(master_);
    // Without a controlling terminal the program reads /dev/null while its output still goes to
    // the pseudo-terminal; a stdin file is not used in this case.
    if (options_.no_controlling_terminal) {
      ::setsid();  // a new session without a controlling terminal
      const int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, 0);
      ::dup2(slave, 1);
      ::dup2(slave, 2);
      if (null > 2) ::close(null);
      if (slave > 2) ::close(slave);
    } else {
      // login_tty starts a new session, makes the slave its controlling terminal and puts it on
      // descriptors 0 to 2. The input file can therefore replace descriptor 0 only afterwards.
      if (::login_tty(slave) != 0) ::_exit(125);
      if (!stdin_path.empty()) {
        const int in = ::open(stdin_path.c_str(), O_RDONLY);
        if (in < 0 || ::dup2(in, 0) < 0) ::_exit(124);
        ::close(in);
      }
    }
    // The directory is changed before execve, so a relative program path is resolved from the
    // session directory.
    if (::chdir(dir_.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(slave);
  // The parent has closed its own copy of the slave by now. While it held one, the master would
  // never report the end of the output after the child's exit.
  if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
}

Session::~Session() {
  // A child not yet collected is killed and waited for first, so it neither stays behind as a
  // zombie nor writes into the directory while that is removed.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (master_ >= 0) ::close(master_);
  if (vt_) vterm_free(vt_);
  if (own_dir_ && !dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

int Session::on_bell(void* user) {
  ++static_cast<Session*>(user)->bells_;
  return 1;
}

void Session::on_output(const char* bytes, std::size_t len, void* user) {
  // The terminal's answers (the cursor position report) go back to the program as input.
  // They are sent once the emulator has taken the whole read.
  static_cast<Session*>(user)->replies_.append(bytes, len);
}

// Writes all the keys, going on after a partial write with what is left. An error other than EINTR
// and EAGAIN drops the remaining keys without a report.
void Session::type(std::string_view keys) {
  while (!keys.empty() && master_ >= 0) {
    const ssize_t n = ::write(master_, keys.data(), keys.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pump(10);  // the program reads its keys while we read its output
        continue;
      }
      return;
    }
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Waits up to `timeout_ms` for output and takes in one read of at most 8192 bytes. True means that
// more may come, also when the time ran out with nothing read; false means that the output has
// ended or the terminal cannot be polled.
bool Session::pump(int timeout_ms) {
  if (eof_ || master_ < 0) return false;
  pollfd p{.fd = master_, .events = POLLIN, .revents = 0};
  int r = ::poll(&p, 1, timeout_ms);
  if (r < 0) return errno == EINTR;
  if (r == 0) return true;
  char buf[8192];
  const ssize_t n = ::read(master_, buf, sizeof buf);
  if (n <= 0) {
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    eof_ = true;  // EIO: every holder of the terminal has closed it
    return false;
  }
  output_.append(buf, static_cast<std::size_t>(n));
  vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
  if (!replies_.empty()) {
    // The replies are taken out of the member before they are typed: type may call pump again, and
    // that inner call may collect new replies, which must not mix with those being sent.
    const std::string replies = std::move(replies_);
    replies_.clear();
    type(replies);
  }
  return true;
}

// Tests the condition before each read, so one that already holds returns at once, even with a
// timeout of zero. Reads wait at most 50 ms each. When the output ends, the condition is tested
// once more on the final screen and that answer is returned.
bool Session::wait_until(const std::function<bool(const Session&)>& done, int timeout_ms) {
  const long long deadline = now_ms() + timeout_ms;
  while (!done(*this)) {
    const long long left = deadline - now_ms();
    if (left <= 0) return false;
    if (!pump(static_cast<int>(std::min<long long>(left, 50)))) {
      reap(false);
      if (eof_) return done(*this);
    }
  }
  return true;
}

bool Session::wait_for_text(std::string_view utf8, int timeout_ms) {
  const std::string want(utf8);
  // Output that comes in one large piece may scroll the text away before the screen is looked at:
  // text written in one run of bytes since the wait began counts as shown.
  const std::size_t from = output_.size();
  return wait_until(
      [&](const Session& s) { return s.screen_contains(want) || s.output_.find(want, from) != std::string::npos; },
      timeout_ms);
}

// `bytes` is a total to be reached, not an amount to come after the call.
bool Session::wait_for_output(std::size_t bytes, int timeout_ms) {
  return wait_until([&](const Session& s) { return s.output().size() >= bytes; }, timeout_ms);
}

// Succeeds once no byte has arrived for `quiet_ms`. With 50, output at 0 ms and again at 40 ms
// restarts the count, so the call returns at about 90 ms. False means the program was still
// writing too often when the timeout ran out.
bool Session::wait_quiet(int quiet_ms, int timeout_ms) {
  const long long deadline = now_ms() + timeout_ms;
  long long last = now_ms();
  std::size_t seen = output_.size();
  while (now_ms() < deadline) {
    if (!pump(10)) return true;  // the output has ended: nothing more will come
    if (output_.size() != seen) {
      seen = output_.size();
      last = now_ms();
    } else if (now_ms() - last >= quiet_ms) {
      return true;
    }
  }
  return false;
}

// Collects the child's exit status if there is one, waiting for it when `block` is set. Setting
// pid_ to -1 keeps later calls from signalling or waiting for a number the system may have given
// to another process.
void Session::reap(bool block) {
  if (pid_ <= 0) return;
  int st = 0;
  const pid_t r = ::waitpid(pid_, &st, block ? 0 : WNOHANG);
  if (r != pid_) return;
  pid_ = -1;
  // Follows the shell's convention: exit code 3 gives 3, death by SIGKILL gives 128 + 9 = 137.
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
}

// Keeps reading while it waits, because a program blocked on a full terminal buffer would never
// reach its exit. Returns the exit status, or -1 if the program had to be killed at the deadline.
int Session::wait_exit(int timeout_ms) {
  const long long deadline = now_ms() + timeout_ms;
  while (pid_ > 0 && now_ms() < deadline) {
    if (!pump(20)) {
      reap(false);
      // Once the output has ended, pump returns immediately, so this pause keeps the loop from
      // spinning until the process is gone.
      if (pid_ > 0) ::usleep(5000);
    } else {
      reap(false);
    }
  }
  // Takes in what the program wrote just before it exited, without waiting for more, so that the
  // last screen is complete.
  while (pump(0)) {
    if (eof_) break;
    pollfd p{.fd = master_, .events = POLLIN, .revents = 0};
    if (::poll(&p, 1, 0) <= 0) break;
  }
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    reap(true);
    return -1;
  }
  return status_;
}

// Asks Linux for the kernel function the process sleeps in and looks for "poll" in its name. The
// answer holds for that moment only, and is false when the name cannot be read or the child has
// been collected.
bool Session::waiting_for_key() const {
  if (pid_ <= 0) return false;
  std::ifstream in("/proc/" + std::to_string(pid_) + "/wchan");
  std::string where;
  std::getline(in, where);
  return where.find("poll") != std::string::npos;
}

void Session::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The emulator is resized before the terminal: the ioctl sends SIGWINCH to the foreground
  // program, and its redraw must meet a screen of the new size.
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

// Returns a row, counted from 1, as UTF-8 without trailing blanks. Empty cells become spaces so
// that columns keep their distance.
std::string Session::row_text(int row) const {
  std::string out;
  for (int col = 0; col < cols_;) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(vs_, VTermPos{.row = row - 1, .col = col}, &cell);
    if (cell.chars[0] == 0 || cell.chars[0] == static_cast<std::uint32_t>(-1)) {
      out += ' ';
    } else {
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) append_utf8(out, cell.chars[i]);
    }
    // A wide character moves on by two cells, so its second half is not read as a further blank:
    // one at column 4 is followed by column 6.
    col += cell.width > 1 ? cell.width : 1;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string Session::screen_text() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) out += row_text(r) + "\n";
  return out;
}

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool Session::screen_contains(std::string_view utf8) const {
  for (int r = 1; r <= rows_; ++r)
    if (row_text(r).find(utf8) != std::string::npos) return true;
  return false;
}

// Row and column count from 1, while libvterm counts from 0. The second half of a wide character
// is not blank, as its cell holds a marker.
bool Session::cell_blank(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(vs_, VTermPos{.row = row - 1, .col = col - 1}, &cell);
  return cell.chars[0] == 0 || cell.chars[0] == ' ';
}

bool Session::cell_continues(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(vs_, VTermPos{.row = row - 1, .col = col - 1}, &cell);
  return cell.chars[0] == static_cast<std::uint32_t>(-1);
}

CellStyle Session::style_at(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(vs_, VTermPos{.row = row - 1, .col = col - 1}, &cell);
  CellStyle s;
  s.fg = colour_index(cell.fg, true);
  s.bg = colour_index(cell.bg, false);
  s.bold = cell.attrs.bold != 0;
  s.underline = cell.attrs.underline != 0;
  s.reverse = cell.attrs.reverse != 0;
  return s;
}

int Session::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int Session::cursor_col() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

// Asking the master gives the settings the program made on its side of the same terminal. Without
// a terminal the result is all zero.
termios Session::tty_modes() const {
  termios t{};
  if (master_ >= 0) ::tcgetattr(master_, &t);
  return t;
}

// Compares field by field, since the bytes of the whole structure could include padding that
// differs between equal settings.
bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && ::cfgetispeed(&a) == ::cfgetispeed(&b) &&
         ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

// Produces the text kept in the expected files: the size, then the parts chosen in `what`. Row
// numbers are padded to two places and closed with a bar, so a row that is blank still shows as a
// line.
std::string render(const Session& s, unsigned what) {
  std::string out = "# screen " + std::to_string(s.rows()) + "x" + std::to_string(s.cols()) + "\n";
  if (what & kCursor) out += "# cursor " + std::to_string(s.cursor_row()) + "," + std::to_string(s.cursor_col()) + "\n";
  char num[16];
  if (what & kText) {
    for (int r = 1; r <= s.rows(); ++r) {
      std::snprintf(num, sizeof num, "%2d|", r);
      out += num + s.row_text(r) + "\n";
    }
  }
  if (what & kAttributes) {
    // Each style in use gets a letter, in order of first appearance; '.' is the default style.
    // On a blank only what can be seen counts: the background and reverse video.
    std::vector<CellStyle> styles;
    // The rows are gathered apart because the legend printed before them is known only after the
    // last cell.
    std::string rows;
    for (int r = 1; r <= s.rows(); ++r) {
      std::string line;
      for (int c = 1; c <= s.cols(); ++c) {
        if (s.cell_continues(r, c)) {
          line += line.empty() ? '.' : line.back();  // the second half of a wide character
          continue;
        }
        CellStyle st = s.style_at(r, c);
        // The foreground and bold are cleared before the lookup; otherwise blanks written in
        // different colours would take up letters of their own.
        if (s.cell_blank(r, c)) {
          st.fg = -1;
          st.bold = false;
        }
        line += '?';
        std::size_t i = 0;
        for (; i < styles.size(); ++i)
          if (styles[i] == st) break;
        if (st == CellStyle{}) {
          line.back() = '.';
          continue;
        }
        if (i == styles.size()) styles.push_back(st);
        // Styles 0 to 25 get a to z, 26 to 51 get A to Z, and any beyond share the question mark.
        // The legend below has to use the same rule.
        line.back() = i < 26 ? static_cast<char>('a' + i) : i < 52 ? static_cast<char>('A' + i - 26) : '?';
      }
      while (!line.empty() && line.back() == '.') line.pop_back();
      std::snprintf(num, sizeof num, "%2d|", r);
      rows += num + line + "\n";
    }
    out += "# attributes\n";
    for (std::size_t i = 0; i < styles.size(); ++i) {
      const char letter = i < 26 ? static_cast<char>('a' + i) : i < 52 ? static_cast<char>('A' + i - 26) : '?';
      out += std::string("# ") + letter + " =" + style_name(styles[i]) + "\n";
    }
    out += rows;
  }
  return out;
}

namespace {

// Unset, empty or starting with 0 means off; any other value makes the comparisons below write
// their expected files instead.
bool updating() {
  const char* update = std::getenv("LEXIMO_UPDATE_SCREENS");
  return update != nullptr && *update != '\0' && *update != '0';
}

::testing::AssertionResult report_difference(const std::string& path, const std::string& want, const std::string& got) {
  const std::vector<std::string> a = split_lines(want), b = split_lines(got);
  std::string diff;
  // Lines are compared by position, without realigning, so one inserted line makes the lines after
  // it show up as different too.
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string* x = i < a.size() ? &a[i] : nullptr;
    const std::string* y = i < b.size() ? &b[i] : nullptr;
    if (x && y && *x == *y) continue;
    if (x) diff += "- " + *x + "\n";
    if (y) diff += "+ " + *y + "\n";
  }
  return ::testing::AssertionFailure() << path << " differs (- expected, + shown):\n" << diff << "in full:\n" << got;
}

::testing::AssertionResult write_expected(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) return ::testing::AssertionFailure() << "could not write " << path;
  std::printf("[ screens  ] wrote %s\n", path.c_str());
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult output_matches(std::string_view bytes, const std::string& name) {
  const std::string path = std::string(LEXIMO_SOURCE_DIR) + "/tests/screens/" + name + ".bytes";
  std::string got;
  // Cuts the bytes after each line feed and escapes every piece with its line feed included, so
  // "ab\r\ncd" becomes a line ending in a visible \r\n and a line cd. The real newline added after
  // it only serves to make the file readable by lines.
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t lf = bytes.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf + 1;
    got += escaped(bytes.substr(start, end - start));
    if (lf != std::string_view::npos) got += '\n';
    start = end;
  }
  if (got.empty() || got.back() != '\n') got += '\n';
  if (updating()) return write_expected(path, got);
  bool found = false;
  const std::string want = read_file(path, found);
  if (!found)
    return ::testing::AssertionFailure() << "no expected output " << path
                                         << " (run the test with LEXIMO_UPDATE_SCREENS=1 to write it); it is:\n"
                                         << got;
  if (want == got) return ::testing::AssertionSuccess();
  return report_difference(path, want, got);
}

::testing::AssertionResult screen_matches(Session& session, const std::string& name, unsigned what) {
  const std::string path = std::string(LEXIMO_SOURCE_DIR) + "/tests/screens/" + name + ".txt";
  // Writing needs a settled screen, as there is no expected one to wait for.
  if (updating()) {
    session.wait_quiet();
    return write_expected(path, render(session, what));
  }
  bool found = false;
  const std::string want = read_file(path, found);
  if (!found) {
    session.wait_quiet();
    return ::testing::AssertionFailure() << "no expected screen " << path
                                         << " (run the test with LEXIMO_UPDATE_SCREENS=1 to write it); the screen is:\n"
                                         << render(session, what);
  }
  // The program may still be drawing: the screen is given until the timeout to come right.
  session.wait_until([&](const Session& s) { return render(s, what) == want; });
  // Rendered afresh after the wait, so that a failure reports the screen as it stood at the end.
  const std::string got = render(session, what);
  if (got == want) return ::testing::AssertionSuccess();
  return report_difference(path, want, got);
}

// Makes bytes printable: the bytes C3 A9 stay as the character they form, while a C3 without its
// second byte becomes \xC3. The backslash itself is doubled, so an escape in the result cannot be
// confused with the same characters in the output.
std::string escaped(std::string_view bytes) {
  std::string out;
  char buf[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // A well-formed UTF-8 character stays as it is, so screen text reads as text.
    const std::size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
    if (len > 1 && i + len <= bytes.size()) {
      bool ok = true;
      for (std::size_t k = 1; k < len; ++k) ok = ok && (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
      if (ok) {
        out.append(bytes.substr(i, len));
        i += len - 1;
        continue;
      }
    }
    if (c == 0x1B)
      out += "\\e";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\\')
      out += "\\\\";
    else if (c < 0x20 || c >= 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace screentest
