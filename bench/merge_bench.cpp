// `.merge` benchmark: the real program merges the whole text of a large dictionary into an empty
// user dictionary, against a plain copy of the same file and a full index rebuild of the merged
// result by the same program, in paired rounds (medians). The peak private memory of the merging
// program (heap, stack and anonymous mappings, sampled from /proc/PID/smaps_rollup) is reported
// too. Exits non-zero when a run fails or gives no result, when the merge is slower than 20 times
// the rebuild, or when the private memory reaches 8 MB.
//
//   merge_bench LEXIMO DICTIONARY_BASE [ROUNDS]     e.g. build/bench/leximo dict/large 3
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/memory.h"

namespace {

namespace fs = std::filesystem;

constexpr double kAimRatio = 20.0;    // merge time / rebuild time
constexpr long kAimPrivateKb = 8192;  // private memory of the merging program

double now_s() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void spit(const std::string& p, const std::string& s) { std::ofstream(p, std::ios::binary | std::ios::trunc) << s; }

struct Run {
  bool ok = false;
  double seconds = 0;
  long peak_private_kb = -1;
};

// Runs `leximo ./user DOC -q` in `dir`, sampling its private memory once it runs the program.
Run run_program(const std::string& leximo, const std::string& dir, const std::string& doc) {
  Run r;
  const double t0 = now_s();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) std::_Exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::setenv("LEXIMOCFG", (dir + "/leximo.cfg").c_str(), 1);
    ::execl(leximo.c_str(), leximo.c_str(), "./user", doc.c_str(), "-q", nullptr);
    std::_Exit(127);
  }
  if (pid < 0) return r;
  const std::string exe_link = "/proc/" + std::to_string(pid) + "/exe";
  const std::string target = fs::canonical(leximo).string();
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    std::error_code ec;
    if (fs::read_symlink(exe_link, ec) == target)
      r.peak_private_kb = std::max(r.peak_private_kb, bench::private_kb_of(std::to_string(pid)));
    const timespec pause{.tv_sec = 0, .tv_nsec = 1000000};
    ::nanosleep(&pause, nullptr);
  }
  r.seconds = now_s() - t0;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// A plain copy of `from` to `to` in 64 KB blocks, as cat does.
double copy_file(const std::string& from, const std::string& to) {
  const double t0 = now_s();
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> block(65536);
  for (ssize_t n; in >= 0 && out >= 0 && (n = ::read(in, block.data(), block.size())) > 0;)
    if (::write(out, block.data(), static_cast<std::size_t>(n)) != n) break;
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  return now_s() - t0;
}

// The record count in the header of an index file (0 when it has none).
std::uint32_t index_records(const std::string& inx) {
  const std::string s = slurp(inx);
  if (s.size() < 16 || s.compare(0, 5, "LXM51") != 0) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data() + 12);
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The settings lines the merge needs of the source's settings: its format (VER, MULTI).
std::string format_settings(const std::string& syn) {
  std::string out, line;
  std::istringstream in(syn);
  while (std::getline(in, line))
    if (line.rfind("VER=", 0) == 0 || line.rfind("MULTI=", 0) == 0) out += line + "\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: merge_bench LEXIMO DICTIONARY_BASE [ROUNDS]\n");
    return 2;
  }
  const std::string leximo = fs::absolute(argv[1]).string(), base = argv[2];
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  if (!fs::exists(base + ".dic")) {
    std::fprintf(stderr, "merge_bench: %s.dic is missing (make large-dict)\n", base.c_str());
    return 1;
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir =
      (fs::path(tmp && *tmp ? tmp : "/tmp") / ("leximo-merge-" + std::to_string(::getpid()))).string();
  fs::create_directories(dir);
  fs::copy_file(base + ".dic", dir + "/src.dic", fs::copy_options::overwrite_existing);
  spit(dir + "/leximo.cfg", "LEXIMOOS=IBMDOS\nDOCUMENTCOMMANDS=ALL\n");  // the merge is the document's command
  spit(dir + "/user.syn", format_settings(slurp(base + ".syn")));
  spit(dir + "/merge.txt", ".merge ./src.dic\n");
  spit(dir + "/empty.txt", "");
  const auto source_bytes = fs::file_size(dir + "/src.dic");

  std::vector<double> copies, merges, rebuilds;
  long peak_private = -1;
  std::uint32_t merged = 0;
  bool failed = false;
  for (int round = 0; round < rounds && !failed; ++round) {
    copies.push_back(copy_file(dir + "/src.dic", dir + "/copy.dic"));
    spit(dir + "/user.dic", "");
    fs::remove(dir + "/user.inx");
    const Run merge = run_program(leximo, dir, "merge.txt");
    merged = index_records(dir + "/user.inx");
    if (!merge.ok || merged == 0) {
      std::fprintf(stderr, "merge_bench: the merge run failed or left no index\n");
      failed = true;
      break;
    }
    merges.push_back(merge.seconds);
    peak_private = std::max(peak_private, merge.peak_private_kb);
    fs::remove(dir + "/user.inx");
    const Run rebuild = run_program(leximo, dir, "empty.txt");
    if (!rebuild.ok || index_records(dir + "/user.inx") != merged) {
      std::fprintf(stderr, "merge_bench: the rebuild run failed or counted other records\n");
      failed = true;
      break;
    }
    rebuilds.push_back(rebuild.seconds);
  }
  const auto merged_bytes = fs::exists(dir + "/user.dic") ? fs::file_size(dir + "/user.dic") : 0;
  fs::remove_all(dir);
  if (failed || merges.empty()) return 1;

  const double copy = median(copies), merge = median(merges), rebuild = median(rebuilds);
  std::printf("source: %s.dic, %llu bytes; merged: %u records, %llu bytes (%d rounds, medians)\n", base.c_str(),
              static_cast<unsigned long long>(source_bytes), merged, static_cast<unsigned long long>(merged_bytes),
              rounds);
  std::printf("plain copy       %8.3f s\n", copy);
  std::printf("merge            %8.3f s   %6.1f x the copy, %5.2f x the rebuild\n", merge, merge / copy,
              merge / rebuild);
  std::printf("index rebuild    %8.3f s   (start-up included, as in the merge)\n", rebuild);
  std::printf("merge private memory, peak: %ld kB\n", peak_private);
  bool ok = true;
  if (merge > kAimRatio * rebuild) {
    std::printf("AIM MISSED: the merge takes more than %.0f x the rebuild\n", kAimRatio);
    ok = false;
  }
  if (peak_private < 0 || peak_private >= kAimPrivateKb) {
    std::printf("AIM MISSED: private memory %ld kB is not under %ld kB\n", peak_private, kAimPrivateKb);
    ok = false;
  }
  if (ok)
    std::printf("aims met: merge within %.0f x the rebuild, private memory under %ld kB\n", kAimRatio, kAimPrivateKb);
  return ok ? 0 : 1;
}
