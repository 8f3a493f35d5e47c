// Whole-process comparison of the real program with hunspell on real text, in paired runs:
//
//   paired_bench compare [OPTIONS] LEXIMO CHAIN WORK NAME DOC TOKENS [NAME DOC TOKENS ...]
//       For each text NAME, REPEAT pairs of runs (the order inside a pair alternates): the program
//       translating the document DOC quietly into a result file with the chain CHAIN (a name it
//       finds in its own directory), standard input /dev/null, and `hunspell -d en_US -s` stemming
//       TOKENS, the same words one a line. Start-up is part of both runs. Prints every pair, the
//       medians of both times and of the pairs' ratios (words per second of the program over those
//       of hunspell), the program's peak private memory (smaps Anonymous, sampled every millisecond
//       after its exec) and the words of the result. Options:
//         --repeat N        pairs per text (at least 5; default 5)
//         --aim R           the median ratio must be at least R
//         --private-kb K    the peak private memory must stay under K kB
//         --baseline PROG   the result files must be byte for byte those of PROG (another build of
//                           the program, with the same dictionaries next to it), run once per text
//         --sdcv DIR        also time `sdcv -n -e` looking the words up in the StarDict
//                           dictionaries of DIR (the words as its arguments), for information
//         --wink SCRIPT     also time `node SCRIPT` lemmatising TOKENS with wink-lemmatizer, for
//                           information
//         --floor PROG DIC  also time the floor program PROG (bench/floor_bench.cpp) on DOC with
//                           the dictionary DIC (a path without extension), and print the program's
//                           share of it: the floor's time over the program's
//   paired_bench startup [OPTIONS] LEXIMO CHAIN WORK
//       The program's start-up and shut-down with valid indexes (an empty document), against
//       hunspell's with one word, paired; the median of each. --repeat N (default 20), --aim-ms M
//       (the program's median must be under M ms).
//
// Exits with status 1 when a run fails, a result holds no translation (fewer translated words
// than a tenth of the document's words, not counting what the program writes for an empty one), a result differs from
// the baseline's or an aim is missed; 2 on bad arguments.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Measure {
  double wall_s = 0;
  double cpu_s = 0;
  long peak_private_kb = -1;  // heap and anonymous mappings, sampled after the exec
  int status = -1;
};

double now_s() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A "Key: value kB" field of /proc/PID/smaps_rollup, -1 when absent.
long smaps_field(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long v;
  while (in >> key) {
    if (key == field) {
      in >> v;
      return v;
    }
    in.ignore(1 << 20, '\n');
  }
  return -1;
}

// True once the process runs the program `target` (a resolved path), that is after its exec.
bool runs_program(pid_t pid, const std::string& target) {
  char buf[4096];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  return n > 0 && std::string_view(buf, static_cast<std::size_t>(n)) == target;
}

// Runs `args` in directory `dir` with standard input from `in` and output to `out`, sampling its
// private memory every millisecond once it runs its own program (before the exec the child is a
// copy of this process).
Measure run(const std::vector<std::string>& args, const std::string& dir, const std::string& in,
            const std::string& out) {
  Measure m;
  char resolved[4096];
  const std::string target = ::realpath(args[0].c_str(), resolved) ? resolved : args[0];
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  bool execed = false;
  const double t0 = now_s();
  const pid_t pid = ::fork();
  if (pid < 0) return m;
  if (pid == 0) {
    const int fi = ::open(in.c_str(), O_RDONLY);
    const int fo = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fi < 0 || fo < 0 || (!dir.empty() && ::chdir(dir.c_str()) != 0)) ::_exit(127);
    ::dup2(fi, 0);
    ::dup2(fo, 1);
    ::dup2(fo, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  for (;;) {
    int status;
    rusage u{};
    const pid_t r = ::wait4(pid, &status, WNOHANG, &u);
    if (r == pid) {
      m.wall_s = now_s() - t0;
      m.cpu_s = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
      m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return m;
    }
    if (!execed) execed = runs_program(pid, target);
    if (execed) m.peak_private_kb = std::max(m.peak_private_kb, smaps_field(pid, "Anonymous:"));
    const timespec pause{.tv_sec = 0, .tv_nsec = execed ? 1000000 : 100000};
    ::nanosleep(&pause, nullptr);
  }
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::size_t count_lines(const std::string& path) {
  const std::string s = slurp(path);
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

constexpr bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The words of a result file that hold Japanese: blank-separated tokens with a double-byte
// character (the program writes its translations in Shift-JIS).
std::size_t translated_words(const std::string& path) {
  const std::string s = slurp(path);
  std::size_t n = 0;
  bool counted = false;  // the current token is counted already
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      counted = false;
      continue;
    }
    if (is_lead(c) && i + 1 < s.size()) {
      if (!counted) ++n;
      counted = true;
      ++i;
    }
  }
  return n;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string find_program(std::initializer_list<const char*> paths) {
  for (const char* p : paths)
    if (::access(p, X_OK) == 0) return p;
  return "";
}

struct Options {
  int repeat = 5;
  double aim = 0;
  long private_kb = 0;
  double aim_ms = 0;
  std::string baseline, sdcv_dir, wink_script, floor_program, floor_dictionary;
};

// Parses the options before the positional arguments; returns the index of the first of those,
// or -1 on a bad option.
int parse_options(int argc, char** argv, int first, Options& o) {
  int i = first;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    const std::string_view name = argv[i];
    if (i + 1 >= argc) return -1;
    const char* value = argv[++i];
    if (name == "--repeat")
      o.repeat = std::atoi(value);
    else if (name == "--aim")
      o.aim = std::atof(value);
    else if (name == "--private-kb")
      o.private_kb = std::atol(value);
    else if (name == "--aim-ms")
      o.aim_ms = std::atof(value);
    else if (name == "--baseline")
      o.baseline = value;
    else if (name == "--sdcv")
      o.sdcv_dir = value;
    else if (name == "--wink")
      o.wink_script = value;
    else if (name == "--floor") {
      if (i + 1 >= argc) return -1;
      o.floor_program = value;
      o.floor_dictionary = argv[++i];
    } else
      return -1;
  }
  return i;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

std::string fixed(double v, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

int compare(const Options& o, const std::string& leximo, const std::string& chain, const std::string& work,
            const std::vector<std::string>& texts) {
  const std::string hunspell = find_program({"/usr/bin/hunspell", "/usr/local/bin/hunspell"});
  if (hunspell.empty()) {
    std::printf("hunspell is not installed: no comparison\n");
    return 1;
  }
  bool ok = true;
  std::vector<std::string> summary;
  // What the program writes for an empty document (its start-up lines hold Japanese too) does not
  // count as translation.
  const std::string empty_doc = work + "/empty-document.txt", empty_result = work + "/empty-document.result";
  std::ofstream(empty_doc).close();
  std::remove(empty_result.c_str());
  if (run({leximo, chain, empty_doc, empty_result, "-q"}, work, "/dev/null", "/dev/null").status != 0) {
    std::printf("LEXIMO failed on an empty document\n");
    return 1;
  }
  const std::size_t header_words = translated_words(empty_result);
  for (std::size_t t = 0; t + 2 < texts.size(); t += 3) {
    const std::string& name = texts[t];
    const std::string& doc = texts[t + 1];
    const std::string& tokens = texts[t + 2];
    const std::size_t words = count_lines(tokens);
    const std::string result = work + "/" + name + ".result";
    const std::string screen = work + "/" + name + ".screen";
    const std::vector<std::string> lx = {leximo, chain, doc, result, "-q"};
    const std::vector<std::string> hs = {hunspell, "-d", "en_US", "-s"};
    std::vector<std::string> sd;
    if (!o.sdcv_dir.empty()) {
      sd = {"/usr/bin/sdcv", "-n", "-e", "-x", "-0", "-1", "-2", o.sdcv_dir};
      std::istringstream in(slurp(tokens));
      std::size_t bytes = 0;
      for (std::string w; std::getline(in, w);) {
        bytes += w.size() + 1 + sizeof(char*);
        sd.push_back(w);
      }
      // The words are its arguments: past what exec takes (about 2 MB with the pointers) there is
      // no sdcv figure for the text.
      if (bytes > 1536 * 1024) {
        std::printf("%s: too many words for the arguments of sdcv: no sdcv figure\n", name.c_str());
        sd.clear();
      }
    }
    // A first run validates the indexes (building them when missing), as a user's first run does.
    std::remove(result.c_str());
    if (run(lx, work, "/dev/null", screen).status != 0) {
      std::printf("%s: LEXIMO failed (see %s)\n", name.c_str(), screen.c_str());
      ok = false;
      continue;
    }
    std::vector<std::string> wk, fl;
    if (!o.wink_script.empty()) wk = {find_program({"/usr/bin/node", "/usr/local/bin/node"}), o.wink_script};
    if (!o.floor_program.empty()) fl = {o.floor_program, o.floor_dictionary, doc, work + "/" + name + ".floor"};
    std::vector<double> lx_s, hs_s, sd_s, wk_s, fl_s, ratios;
    long peak_private = -1;
    bool failed = false;
    std::printf("%s: %zu words; pairs (LEXIMO s, hunspell s, ratio):", name.c_str(), words);
    for (int i = 0; i < o.repeat && !failed; ++i) {
      Measure l, h, s;
      // The result file is appended to by the program: each run starts without one.
      auto run_leximo = [&] {
        std::remove(result.c_str());
        l = run(lx, work, "/dev/null", screen);
      };
      auto run_hunspell = [&] { h = run(hs, work, tokens, work + "/" + name + ".stems"); };
      if (i % 2 == 0) {
        run_leximo();
        run_hunspell();
      } else {
        run_hunspell();
        run_leximo();
      }
      if (!sd.empty()) s = run(sd, work, "/dev/null", work + "/" + name + ".sdcv");
      Measure k, f;
      if (!wk.empty()) k = run(wk, work, tokens, work + "/" + name + ".wink");
      if (!fl.empty()) f = run(fl, work, "/dev/null", "/dev/null");
      if (l.status != 0 || h.status != 0 || (!sd.empty() && s.status != 0) || (!wk.empty() && k.status != 0) ||
          (!fl.empty() && f.status != 0)) {
        std::printf("\n%s: a run failed (LEXIMO status %d, hunspell status %d%s%s%s)\n", name.c_str(), l.status,
                    h.status, sd.empty() ? "" : (", sdcv status " + std::to_string(s.status)).c_str(),
                    wk.empty() ? "" : (", wink-lemmatizer status " + std::to_string(k.status)).c_str(),
                    fl.empty() ? "" : (", floor status " + std::to_string(f.status)).c_str());
        failed = true;
        break;
      }
      if (!wk.empty()) wk_s.push_back(k.wall_s);
      if (!fl.empty()) fl_s.push_back(f.wall_s);
      lx_s.push_back(l.wall_s);
      hs_s.push_back(h.wall_s);
      if (!sd.empty()) sd_s.push_back(s.wall_s);
      ratios.push_back(h.wall_s / l.wall_s);
      peak_private = std::max(peak_private, l.peak_private_kb);
      std::printf(" (%.3f, %.3f, %.2f)", l.wall_s, h.wall_s, h.wall_s / l.wall_s);
    }
    std::printf("\n");
    if (failed) {
      ok = false;
      continue;
    }
    // What came out: the program's translation and hunspell's stems.
    const std::size_t all_words = translated_words(result);
    const std::size_t translated = all_words > header_words ? all_words - header_words : 0;
    const std::size_t stems = count_lines(work + "/" + name + ".stems");
    std::printf(
        "%s: result %s: %zu words with a translation (of %zu; %zu more in the start-up lines); hunspell wrote %zu "
        "lines\n",
        name.c_str(), result.c_str(), translated, words, header_words, stems);
    if (translated == 0 || translated * 10 < words) {
      std::printf("%s: the result holds no translation\n", name.c_str());
      ok = false;
    }
    if (stems < words) {
      std::printf("%s: hunspell wrote fewer lines than there are words\n", name.c_str());
      ok = false;
    }
    if (!o.baseline.empty()) {
      // The result file's name is part of the result: the baseline writes under the same name while
      // the measured result stands aside.
      const std::string base_result = work + "/" + name + ".baseline";
      const std::string aside = result + ".measured";
      std::rename(result.c_str(), aside.c_str());
      const Measure b = run({o.baseline, chain, doc, result, "-q"}, work, "/dev/null", screen + ".baseline");
      std::rename(result.c_str(), base_result.c_str());
      std::rename(aside.c_str(), result.c_str());
      const std::string mine = slurp(result), theirs = slurp(base_result);
      if (b.status != 0) {
        std::printf("%s: the baseline program failed (status %d)\n", name.c_str(), b.status);
        ok = false;
      } else if (mine != theirs) {
        std::size_t at = 0;
        while (at < mine.size() && at < theirs.size() && mine[at] == theirs[at]) ++at;
        std::printf("%s: the result DIFFERS from the baseline's %s from byte %zu on\n", name.c_str(),
                    base_result.c_str(), at);
        ok = false;
      } else {
        std::printf("%s: the result is byte for byte the baseline's (%zu bytes)\n", name.c_str(), mine.size());
      }
    }
    const double lm = median(lx_s), hm = median(hs_s), ratio = median(ratios);
    const bool ratio_met = o.aim <= 0 || ratio >= o.aim;
    const bool memory_met = o.private_kb <= 0 || (peak_private >= 0 && peak_private < o.private_kb);
    if (!ratio_met || !memory_met) ok = false;
    auto seconds = [](const std::vector<double>& v) { return v.empty() ? std::string("-") : fixed(median(v), 3); };
    char line[640];
    std::snprintf(line, sizeof line,
                  "%-12s %9zu %9.3f %9.3f %9s %9s %9s %11.0f %11.0f %7.2f %7s %7s %10ld ratio >= %.2f: %s%s%s",
                  name.c_str(), words, lm, hm, seconds(sd_s).c_str(), seconds(wk_s).c_str(), seconds(fl_s).c_str(),
                  static_cast<double>(words) / lm, static_cast<double>(words) / hm, ratio,
                  wk_s.empty() ? "-" : fixed(median(wk_s) > 0 ? lm / median(wk_s) : 0, 2).c_str(),
                  fl_s.empty() ? "-" : (fixed(100 * median(fl_s) / lm, 1) + "%").c_str(), peak_private, o.aim,
                  verdict(ratio_met), o.private_kb > 0 ? "; private < " : "",
                  o.private_kb > 0 ? (std::to_string(o.private_kb) + " KB: " + verdict(memory_met)).c_str() : "");
    summary.emplace_back(line);
  }
  std::printf(
      "medians of %d pairs (ratio: the median of the pairs' ratios of words per second over hunspell's; wink: "
      "wink-lemmatizer's words per second over the program's; floor: the floor program's time over the program's):\n",
      o.repeat);
  std::printf("%-12s %9s %9s %9s %9s %9s %9s %11s %11s %7s %7s %7s %10s %s\n", "text", "words", "LEXIMO s", "hunspell",
              "sdcv s", "wink s", "floor s", "LEXIMO w/s", "hunspell w/s", "ratio", "wink", "floor", "private KB",
              "aim");
  for (const std::string& s : summary) std::printf("%s\n", s.c_str());
  return ok ? 0 : 1;
}

int startup(const Options& o, const std::string& leximo, const std::string& chain, const std::string& work) {
  const std::string hunspell = find_program({"/usr/bin/hunspell", "/usr/local/bin/hunspell"});
  const std::string empty = work + "/empty.txt", one = work + "/one.txt";
  std::ofstream(empty).close();
  std::ofstream(one) << "the\n";
  const std::vector<std::string> lx = {leximo, chain, empty, "/dev/null", "-q"};
  if (run(lx, work, "/dev/null", "/dev/null").status != 0) {  // the indexes are made valid first
    std::printf("LEXIMO failed to start\n");
    return 1;
  }
  std::vector<double> lx_s, hs_s;
  long peak_private = -1;
  for (int i = 0; i < o.repeat; ++i) {
    const Measure l = run(lx, work, "/dev/null", "/dev/null");
    if (l.status != 0) {
      std::printf("LEXIMO failed (status %d)\n", l.status);
      return 1;
    }
    lx_s.push_back(l.wall_s);
    peak_private = std::max(peak_private, l.peak_private_kb);
    if (!hunspell.empty()) {
      const Measure h = run({hunspell, "-d", "en_US", "-s"}, work, one, "/dev/null");
      if (h.status == 0) hs_s.push_back(h.wall_s);
    }
  }
  const double ms = median(lx_s) * 1e3;
  const bool met = o.aim_ms <= 0 || ms < o.aim_ms;
  std::printf(
      "start-up and shut-down with valid indexes (%s, an empty document): median %.2f ms of %d runs (best %.2f), "
      "peak private memory %ld KB; hunspell with one word: median %.2f ms; aim under %.0f ms: %s\n",
      chain.c_str(), ms, o.repeat, *std::min_element(lx_s.begin(), lx_s.end()) * 1e3, peak_private, median(hs_s) * 1e3,
      o.aim_ms, verdict(met));
  return met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (argc >= 2 && std::strcmp(argv[1], "compare") == 0) {
    const int i = parse_options(argc, argv, 2, o);
    if (i >= 0 && argc - i >= 6 && (argc - i - 3) % 3 == 0 && o.repeat >= 5) {
      std::vector<std::string> texts(argv + i + 3, argv + argc);
      return compare(o, argv[i], argv[i + 1], argv[i + 2], texts);
    }
  } else if (argc >= 2 && std::strcmp(argv[1], "startup") == 0) {
    o.repeat = 20;
    const int i = parse_options(argc, argv, 2, o);
    if (i >= 0 && argc - i == 3 && o.repeat >= 1) return startup(o, argv[i], argv[i + 1], argv[i + 2]);
  }
  std::fprintf(stderr,
               "usage: %s compare [--repeat N (>= 5)] [--aim R] [--private-kb K] [--baseline PROG] [--sdcv DIR] "
               "[--wink SCRIPT] [--floor PROG DIC] LEXIMO CHAIN WORK NAME DOC TOKENS...\n"
               "       %s startup [--repeat N] [--aim-ms M] LEXIMO CHAIN WORK\n",
               argv[0], argv[0]);
  return 2;
}
