// Redraw cost of the line editor: the real program on a pseudo-terminal, a paragraph of 3,000
// bytes of the fable typed into it one key at a time (each key waits for the program's answer),
// the bytes written and the time taken per key. Against the same run's own full redraw of that
// paragraph (^W to its start and ^Z to its end), which is what a key would cost if every key
// redrew the window. Exits non-zero when a run fails, writes nothing, or misses an aim.
//
//   editor_bench [--program=PATH] [--cols=N] [--bytes=N]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
// Milliseconds on the monotonic clock (<chrono> does not build with the Shift-JIS execution set).
double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Options {
  std::string program;
  int cols = 80;
  int rows = 24;
  std::size_t bytes = 3000;
};

// The program on a pseudo-terminal, its output counted.
class Pty {
 public:
  bool start(const Options& o, const std::string& dir) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(o.rows);
    ws.ws_col = static_cast<unsigned short>(o.cols);
    pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("LANG", "C.UTF-8", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      setenv("TERM", "xterm-256color", 1);
      execl(o.program.c_str(), o.program.c_str(), "user", static_cast<char*>(nullptr));
      _exit(127);
    }
    return true;
  }
  ~Pty() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  void type(const std::string& keys) {
    std::size_t off = 0;
    while (off < keys.size()) {
      const ssize_t n = write(fd_, keys.data() + off, keys.size() - off);
      if (n <= 0) return;
      off += static_cast<std::size_t>(n);
    }
  }

  // Reads output until `done` holds on what came since `mark`, then until the program has been
  // quiet for `settle_ms`; false at the timeout or the end of the output.
  template <typename Done>
  bool read_until(std::size_t mark, Done done, int settle_ms, int timeout_ms = 20000) {
    const double deadline = now_ms() + timeout_ms;
    bool held = false;
    for (;;) {
      const double left = deadline - now_ms();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      const int r = poll(&p, 1, held ? settle_ms : static_cast<int>(std::min(left, 1000.0)) + 1);
      if (r == 0) {
        if (held) return true;
        continue;
      }
      char buf[8192];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return false;
      out_.append(buf, static_cast<std::size_t>(n));
      if (!held && done(std::string_view(out_).substr(mark))) held = true;
    }
  }

  std::size_t size() const { return out_.size(); }
  const std::string& output() const { return out_; }

  int wait_exit() {
    int status = 0;
    for (int i = 0; i < 200; ++i) {
      char buf[8192];
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0 && read(fd_, buf, sizeof buf) <= 0) break;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    if (waitpid(pid_, &status, 0) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return -1;
  }

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
  std::string out_;
};

std::string self_dir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

// The fable's text as one paragraph of `bytes` bytes: its lines joined with blanks.
std::string paragraph(std::size_t bytes) {
  std::ifstream in(std::string(LEXIMO_SOURCE_DIR) + "/samples/fable.txt");
  std::string text, line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (!text.empty()) text += ' ';
    text += line;
  }
  if (text.empty()) return text;
  std::string out;
  while (out.size() < bytes) out += text + ' ';
  out.resize(bytes);
  return out;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The end of a redraw: the cursor put back after the text ("\e[row;colH" as the last bytes).
bool ends_with_cursor_move(std::string_view s) {
  if (s.empty() || s.back() != 'H') return false;
  const std::size_t esc = s.rfind('\x1b');
  return esc != std::string_view::npos && s.size() - esc <= 10;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.program = self_dir() + "/leximo";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--program=", 0) == 0) o.program = a.substr(10);
    if (a.rfind("--cols=", 0) == 0) o.cols = std::atoi(a.c_str() + 7);
    if (a.rfind("--bytes=", 0) == 0) o.bytes = static_cast<std::size_t>(std::atol(a.c_str() + 8));
  }
  const std::string text = paragraph(o.bytes);
  if (text.size() != o.bytes) {
    std::fprintf(stderr, "editor_bench: no sample text\n");
    return 1;
  }
  // The program finds its settings and dictionaries beside itself; it runs in a scratch directory.
  const fs::path dir = fs::temp_directory_path() / ("leximo-editor-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);

  int status = 1;
  {
    Pty pty;
    if (!pty.start(o, dir.string())) {
      std::fprintf(stderr, "editor_bench: cannot start %s\n", o.program.c_str());
      return 1;
    }
    // The start-up is done when the guide window's first line (it begins " 原語の文章", in UTF-8 on
    // the terminal) is there and output has settled.
    const auto started = [](std::string_view s) {
      return s.find("\xe5\x8e\x9f\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87\xe7\xab\xa0") != std::string_view::npos;
    };
    if (!pty.read_until(0, started, 300)) {
      std::fprintf(stderr, "editor_bench: the program did not start (%zu bytes)\n", pty.size());
      return 1;
    }

    std::vector<double> bytes_per_key, ms_per_key;
    std::size_t worst = 0, total = 0;
    for (char c : text) {
      const std::size_t mark = pty.size();
      const double t0 = now_ms();
      pty.type(std::string(1, c));
      if (!pty.read_until(mark, ends_with_cursor_move, 2)) {
        std::fprintf(stderr, "editor_bench: no redraw after key %zu\n", bytes_per_key.size());
        return 1;
      }
      const double ms = now_ms() - t0 - 2.0;  // less the quiet time that ends the wait
      const std::size_t n = pty.size() - mark;
      bytes_per_key.push_back(static_cast<double>(n));
      ms_per_key.push_back(std::max(ms, 0.0));
      worst = std::max(worst, n);
      total += n;
    }

    // The program's own redraw of the whole paragraph: ^W to its start, then ^Z to its end.
    std::size_t mark = pty.size();
    pty.type("\x17");
    if (!pty.read_until(mark, ends_with_cursor_move, 50)) return 1;
    mark = pty.size();
    pty.type("\x1a");
    if (!pty.read_until(mark, ends_with_cursor_move, 50)) return 1;
    const std::size_t full = pty.size() - mark;

    pty.type("\r.end\r");
    status = pty.wait_exit();

    const double med = median(bytes_per_key);
    std::printf("editor redraw, %zu bytes typed one key at a time at %d x %d\n", text.size(), o.rows, o.cols);
    std::printf("  bytes per key: median %.0f, mean %.1f, max %zu\n", med, static_cast<double>(total) / text.size(),
                worst);
    std::printf("  full redraw of the paragraph (^W then ^Z): %zu bytes\n", full);
    std::printf("  time per key (key to settled redraw): median %.3f ms\n", median(ms_per_key));
    std::printf("  exit status %d\n", status);

    // Aims: a key costs about one row (its line redrawn, the cursor put back), at most a few rows
    // where a word moves to the next line or the window scrolls; never a redraw of the paragraph.
    bool ok = status == 0 && full > 0;
    const double row_cost = o.cols + 80.0;  // a row of text and the sequences around it
    if (med > row_cost) {
      std::printf("  AIM MISSED: median bytes per key %.0f > %.0f\n", med, row_cost);
      ok = false;
    }
    if (static_cast<double>(worst) > 4 * row_cost) {
      std::printf("  AIM MISSED: max bytes per key %zu > %.0f\n", worst, 4 * row_cost);
      ok = false;
    }
    if (static_cast<double>(worst) * 4 > static_cast<double>(full)) {
      std::printf("  AIM MISSED: max bytes per key %zu is more than a quarter of the full redraw %zu\n", worst, full);
      ok = false;
    }
    if (!ok) status = status == 0 ? 1 : status;
    std::printf("  %s\n", ok ? "aims met" : "aims missed");
  }
  fs::remove_all(dir);
  return status;
}
