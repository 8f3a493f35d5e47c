#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/terminal.h"

namespace platform {

namespace {

constexpr int kMaxHooks = 8;
void (*g_hooks[kMaxHooks])();
std::atomic<int> g_nhooks{0};
std::atomic<bool> g_ran{false};
bool g_installed = false;
void (*g_abort_hook)() = nullptr;
void (*g_abort_flush)() = nullptr;  // writes out the output documents before an abort

void on_signal(int sig) {
  // Hooks run while the process can still write. The default action is then restored and the
  // signal raised again, so the parent sees a death by that signal. The signal is blocked inside
  // its own handler, so the raise takes effect on return.
  run_exit_hooks();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void install_handlers() {
  if (g_installed) return;
  g_installed = true;
  std::atexit(run_exit_hooks);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) ::sigaction(sig, &sa, nullptr);
}

}  // namespace

void open_missing_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free number, which is fd itself: the ones below are open by now.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

std::string program_base_path(const char* argv0) {
  std::string path;
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the path is taken by the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0)
    path.assign(buf, static_cast<std::size_t>(n));
  else if (argv0)
    path = argv0;
  // Cut at the last "." unless a directory separator follows it.
  std::size_t dot = path.rfind('.');
  // "/opt/a/prog.bin" becomes "/opt/a/prog", but "/opt/a.b/prog" stays whole because its last dot
  // belongs to a directory.
  if (dot != std::string::npos && path.find('/', dot) == std::string::npos) path.resize(dot);
  return path;
}

std::string program_data_base_path(const char* argv0, bool& installed) {
  installed = false;
  const std::string base = program_base_path(argv0);
  if (file_exists(resolve_name(base + ".cfg"))) return base;
  // PREFIX/bin/leximo finds PREFIX/share/leximo/leximo.cfg.
  const std::size_t slash = base.rfind('/');
  if (slash == std::string::npos) return base;
  const std::string bin = base.substr(0, slash);
  const std::size_t up = bin.rfind('/');
  // "/usr/bin/leximo" gives the prefix "/usr"; a relative "bin/leximo" has no second slash and
  // gives ".".
  const std::string prefix = up == std::string::npos ? "." : bin.substr(0, up);
  const std::string shared = prefix + "/share/leximo/leximo";
  if (!file_exists(shared + ".cfg")) return base;
  installed = true;
  return shared;
}

std::string user_data_directory() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/leximo";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/leximo";
  return {};
}

void add_exit_hook(void (*hook)()) {
  install_handlers();
  int n = g_nhooks.load();
  // Registrations beyond kMaxHooks are ignored without a report. The slot is filled before the
  // count grows, so a signal arriving in between finds no empty hook.
  if (n < kMaxHooks) {
    g_hooks[n] = hook;
    g_nhooks.store(n + 1);
  }
}

void run_exit_hooks() {
  // The exchange makes the first caller win: a signal that arrives during the atexit pass, or a
  // second signal inside the handler, does not start the hooks again.
  if (g_ran.exchange(true)) return;
  for (int i = g_nhooks.load() - 1; i >= 0; --i) g_hooks[i]();
}

void set_abort_hook(void (*hook)()) { g_abort_hook = hook; }

void set_abort_flush(void (*flush)()) { g_abort_flush = flush; }

void abort_program() {
  if (g_abort_hook) g_abort_hook();
  if (g_abort_flush) g_abort_flush();
  // Pending screen output goes out before the hooks restore the terminal, and the message follows
  // on the restored terminal.
  terminal_flush_now();
  run_exit_hooks();
  terminal_error("\r\nAbnormal program termination\r\n");
  // _Exit skips atexit callbacks, which is why the hooks were run explicitly above.
  std::_Exit(3);
}

int run_and_wait(const std::string& program, const std::vector<std::string>& args, std::string& error) {
  error.clear();
  // The pointers refer to the caller's strings, which must stay unchanged until the exec. An empty
  // list gets the program name as argv[0].
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(program.c_str()));
  argv.push_back(nullptr);

  // The child reports a failed exec through a pipe that closes by itself on a successful one.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return -1;
  }
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  // Buffered stdio output is written now so that it comes before anything the child prints.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGQUIT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    // Standard input that is no terminal is the program's document: the other program reads the
    // terminal instead (or nothing), never the rest of the document.
    if (::isatty(STDIN_FILENO) != 1) {
      int in = ::open("/dev/tty", O_RDONLY);
      if (in < 0) in = ::open("/dev/null", O_RDONLY);
      // If descriptor 0 was closed, open returns 0 itself; it is then already in place and must
      // not be closed.
      if (in >= 0 && in != STDIN_FILENO) {
        ::dup2(in, STDIN_FILENO);
        ::close(in);
      }
    }
    ::execvp(program.c_str(), argv.data());
    // Saved at once, because the write may change errno.
    const int e = errno;
    [[maybe_unused]] ssize_t n = ::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = -1;
  if (pid < 0) {
    error = std::strerror(errno);
  } else {
    int e = 0;
    ssize_t n;
    // Blocks until the child's end of the pipe closes: no bytes after a successful exec, a whole
    // errno value after a failed one. The parent's own write end has to be closed by now, or the
    // read would never see the end.
    do {
      n = ::read(report[0], &e, sizeof e);
    } while (n < 0 && errno == EINTR);
    int ws = 0;
    // The child is reaped even when its exec failed, so no zombie remains.
    while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof e)) {
      error = std::strerror(e);
    } else if (WIFEXITED(ws)) {
      status = WEXITSTATUS(ws);
    } else if (WIFSIGNALED(ws)) {
      // A child ended by SIGTERM (15) gives 143.
      status = 128 + WTERMSIG(ws);
    }
  }
  ::close(report[0]);
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  return status;
}

}  // namespace platform
