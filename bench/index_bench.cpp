// Index benchmark: rebuilding the index of a generated dictionary of 200,000 records and looking up
// 1,000,000 words through setinx/nextinx, against one sequential read of the dictionary text and
// the same look-ups in an in-memory std::unordered_map. Reports peak resident memory (mapped files
// included) and private memory (heap and anonymous mappings).
//
// With --dictionary=BASE the read and the rebuild run on a copy of BASE.dic (and BASE.syn when
// there is one) instead, for example --dictionary=dict/large; the look-ups are left out.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>

#include "base/options.h"
#include "bench/memory.h"
#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "dictionary/rebuild.h"
#include "dictionary/records.h"
#include "platform/stream.h"
#include "settings/dictionaries.h"

namespace {

constexpr std::uint32_t kRecords = 200000;
constexpr std::uint32_t kLookups = 1000000;
constexpr std::uint32_t kAbsentShare = 10;  // one look-up in ten is for a word not in the dictionary

std::string g_dir;
std::string g_given;  // base path of a dictionary given with --dictionary, or empty

// The i-th headword: 7 letters from a scrambled i, so that words are unique and spread evenly.
void word_of(std::uint32_t i, char out[8]) {
  std::uint32_t x = i * 2654435761u;  // odd multiplier and xor-shift: bijections of 32-bit values
  x ^= x >> 16;
  for (int k = 0; k < 7; ++k) {  // 26^7 > 2^32: distinct values give distinct words
    out[k] = static_cast<char>('a' + x % 26);
    x /= 26;
  }
  out[7] = '\0';
}

// The k-th look-up: mostly words of the dictionary, in a scattered order.
std::uint32_t lookup_index(std::uint32_t k) {
  std::uint32_t r = (k * 1103515245u + 12345u) ^ (k >> 7);
  std::uint32_t n = kRecords + kRecords / (kAbsentShare - 1);
  return r % n;
}

std::string base_path() { return g_dir + "/bench"; }

void copy_given_dictionary() {
  namespace fs = std::filesystem;
  fs::copy_file(g_given + ".dic", base_path() + ".dic");
  if (fs::exists(g_given + ".syn")) fs::copy_file(g_given + ".syn", base_path() + ".syn");
}

void write_dictionary() {
  if (!g_given.empty()) return copy_given_dictionary();
  std::FILE* f = std::fopen((base_path() + ".dic").c_str(), "wb");
  if (!f) std::abort();
  char w[8];
  for (std::uint32_t i = 0; i < kRecords; ++i) {
    word_of(i, w);
    std::fprintf(f, "%s n 訳語%u ;comment\n", w, i % 1000);
  }
  std::fclose(f);
}

using bench::peak_rss_kb;
using bench::private_kb;

void BM_SequentialRead(benchmark::State& state) {
  base::Text256 line;
  std::uint64_t lines = 0;
  for (auto _ : state) {
    platform::Stream text;
    if (!text.open((base_path() + ".dic").c_str(), "r")) std::abort();
    for (;;) {
      line.clear();
      dictionary::getrecline(line, line.capacity(), text, dictionary::kLineMode);
      if (line.empty() && text.eof()) break;
      ++lines;
    }
  }
  state.counters["lines"] = static_cast<double>(lines / state.iterations());
}

void BM_Rebuild(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    settings::closedics();
    std::filesystem::remove(base_path() + ".inx");
    state.ResumeTiming();
    if (settings::opendics(base_path().c_str(), 0) != 0) std::abort();
  }
  dictionary::set_current_dictionary(dictionary::kUserDictionary);
  state.counters["records"] = dictionary::current_dictionary().record_count;
  state.counters["slots"] = dictionary::current_dictionary().slot_count;
  state.counters["peak_rss_kb"] = static_cast<double>(peak_rss_kb());
  state.counters["private_kb"] = static_cast<double>(private_kb());
}

void BM_IndexLookup(benchmark::State& state) {
  if (!dictionary::dictionary_open(0) && settings::opendics(base_path().c_str(), 0) != 0) std::abort();
  dictionary::set_current_dictionary(dictionary::kUserDictionary);
  char w[8];
  std::uint64_t found = 0;
  for (auto _ : state) {
    for (std::uint32_t k = 0; k < kLookups; ++k) {
      word_of(lookup_index(k), w);
      dictionary::setinx(w);
      int r;
      while ((r = dictionary::nextinx(w)) != 0 && r != ' ') {
      }
      found += r == ' ';
    }
  }
  state.counters["found"] = static_cast<double>(found / state.iterations());
  state.counters["peak_rss_kb"] = static_cast<double>(peak_rss_kb());
  state.counters["private_kb"] = static_cast<double>(private_kb());
}

void BM_MapLookup(benchmark::State& state) {
  std::unordered_map<std::string, std::uint32_t> map;
  map.reserve(kRecords);
  char w[8];
  for (std::uint32_t i = 0; i < kRecords; ++i) {
    word_of(i, w);
    map.emplace(w, i);
  }
  std::uint64_t found = 0;
  for (auto _ : state) {
    for (std::uint32_t k = 0; k < kLookups; ++k) {
      word_of(lookup_index(k), w);
      found += map.find(w) != map.end();
    }
  }
  state.counters["found"] = static_cast<double>(found / state.iterations());
}

}  // namespace

BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // --dictionary=BASE is taken out before the benchmark library sees the arguments.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--dictionary=", 0) == 0)
      g_given = a.substr(13);
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  if (!g_given.empty() && !std::filesystem::exists(g_given + ".dic")) {
    std::fprintf(stderr, "no dictionary %s.dic\n", g_given.c_str());
    return 1;
  }
  char tmpl[] = "/tmp/lxm_bench_XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  g_dir = tmpl;
  write_dictionary();
  std::printf("before the benchmarks: peak memory %ld KB, private %ld KB\n", peak_rss_kb(), private_kb());
  base::set_option(&base::OptionSet::quiet, 1);  // the progress lines are not part of the measure
  if (g_given.empty()) {
    // The look-ups are of the generated words.
    benchmark::RegisterBenchmark("BM_IndexLookup", BM_IndexLookup)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_MapLookup", BM_MapLookup)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  settings::closedics();
  // The in-memory map of the last benchmark raises both figures; the index figures are the
  // counters of BM_Rebuild and BM_IndexLookup.
  std::printf("after the benchmarks: peak memory (getrusage ru_maxrss) %ld KB, private %ld KB\n", peak_rss_kb(),
              private_kb());
  benchmark::Shutdown();
  std::filesystem::remove_all(g_dir);
  return 0;
}
