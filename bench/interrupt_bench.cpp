// The break key during a long translation: how long the real program takes from ^C typed on its
// terminal to its exit, translating 100,000 words of GPL-3 quietly into a result file on a
// pseudo-terminal. The aim: the median of the runs within 100 ms. Exits non-zero when a run fails
// (no status 130, no message in the result file, the document ended before the key) or the aim is
// missed.
//
//   interrupt_bench [LEXIMO [RUNS]]     (LEXIMO defaults to the leximo beside this program)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kText = "/usr/share/common-licenses/GPL-3";
constexpr long kWords = 100000;
constexpr double kAimMs = 100.0;
// The key is typed once this much of the result file is written: translation is well under way.
constexpr long kTypedAt = 300000;

double now_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

long bytes_written(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// GPL-3 repeated until it holds kWords words (runs of non-blanks), cut after the last one.
bool write_document(const fs::path& path) {
  const std::string text = slurp(kText);
  if (text.empty()) return false;
  std::string doc;
  long words = 0;
  bool in_word = false;
  while (words < kWords) {
    for (const char c : text) {
      const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
      if (!blank && !in_word && ++words > kWords) break;
      in_word = !blank;
      doc += c;
    }
  }
  doc += '\n';
  std::ofstream(path, std::ios::binary) << doc;
  return true;
}

// One run: the program started on a pseudo-terminal, ^C typed once the result file has grown past
// kTypedAt bytes. Returns the milliseconds from the key to the program's exit, or -1 on failure.
double one_run(const std::string& leximo, const fs::path& dir) {
  const fs::path out = dir / "out.txt";
  fs::remove(out);
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("DICPATH", "./", 1);
    ::setenv("LEXIMOCFG", (dir / "leximo.cfg").c_str(), 1);
    ::execl(leximo.c_str(), leximo.c_str(), "user", "doc.txt", "out.txt", "-q", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  char buf[4096];
  int status = 0;
  while (bytes_written(out) < kTypedAt) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "the translation ended before the key was typed\n");
      ::close(master);
      return -1;
    }
    pollfd p{.fd = master, .events = POLLIN, .revents = 0};
    if (::poll(&p, 1, 1) > 0 && ::read(master, buf, sizeof buf) <= 0) break;
  }
  const double typed = now_ms();
  if (::write(master, "\x03", 1) != 1) return -1;
  // The terminal is read while waiting, so the program never blocks on its last messages.
  double ended = 0;
  for (;;) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = now_ms();
      break;
    }
    pollfd p{.fd = master, .events = POLLIN, .revents = 0};
    if (::poll(&p, 1, 1) > 0) (void)::read(master, buf, sizeof buf);
  }
  ::close(master);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 130) {
    std::fprintf(stderr, "the program did not end with status 130 (wait status %d)\n", status);
    return -1;
  }
  if (slurp(out).find("^C で中断しました。") == std::string::npos) {
    std::fprintf(stderr, "no message of the break key in the result file\n");
    return -1;
  }
  return ended - typed;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string leximo =
      argc > 1 ? argv[1] : (fs::read_symlink("/proc/self/exe").parent_path() / "leximo").string();
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  const fs::path bin = fs::path(leximo).parent_path();
  char tmpl[] = "/tmp/lxm_interrupt_XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return 2;
  const fs::path dir = tmpl;
  for (const char* name :
       {"leximo.cfg", "user.dic", "user.syn", "tech.dic", "tech.syn", "basic.dic", "basic.syn", "basic.grm"})
    fs::copy_file(bin / name, dir / name, fs::copy_options::overwrite_existing);
  if (!write_document(dir / "doc.txt")) {
    std::fprintf(stderr, "cannot read %s\n", kText);
    return 2;
  }
  // The indexes are built first, so no run starts with a rebuild.
  const std::string prepare = "cd '" + dir.string() + "' && DICPATH=./ LEXIMOCFG=./leximo.cfg '" + leximo +
                              "' user -q </dev/null >/dev/null 2>&1";
  if (std::system(prepare.c_str()) != 0) return 2;

  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const double t = one_run(leximo, dir);
    if (t < 0) {
      fs::remove_all(dir);
      return 1;
    }
    ms.push_back(t);
    std::printf("run %d: %.1f ms from ^C to exit\n", i + 1, t);
  }
  fs::remove_all(dir);
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  std::printf("break key, 100,000 words of GPL-3: median %.1f ms, max %.1f ms over %d runs (aim: median <= %.0f ms)\n",
              median, ms.back(), runs, kAimMs);
  return median <= kAimMs ? 0 : 1;
}
