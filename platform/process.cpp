#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/terminal.h"

namespace platform {

namespace {

constexpr int kMaxHooks = 8;
void (*g_hooks[kMaxHooks])();
std::atomic<int> g_nhooks{0};
std::atomic<bool> g_ran{false};
bool g_installed = false;
void (*g_abort_hook)() = nullptr;

void on_signal(int sig) {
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

std::string program_base_path(const char* argv0) {
  std::string path;
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0)
    path.assign(buf, static_cast<std::size_t>(n));
  else if (argv0)
    path = argv0;
  // Cut at the last "." unless a directory separator follows it.
  std::size_t dot = path.rfind('.');
  if (dot != std::string::npos && path.find('/', dot) == std::string::npos) path.resize(dot);
  return path;
}

void add_exit_hook(void (*hook)()) {
  install_handlers();
  int n = g_nhooks.load();
  if (n < kMaxHooks) {
    g_hooks[n] = hook;
    g_nhooks.store(n + 1);
  }
}

void run_exit_hooks() {
  if (g_ran.exchange(true)) return;
  for (int i = g_nhooks.load() - 1; i >= 0; --i) g_hooks[i]();
}

void set_abort_hook(void (*hook)()) { g_abort_hook = hook; }

void abort_program() {
  if (g_abort_hook) g_abort_hook();
  terminal_flush_now();
  run_exit_hooks();
  terminal_error("\r\nAbnormal program termination\r\n");
  std::_Exit(3);
}

}  // namespace platform
