// Helpers of the large-dictionary comparison (bench/compare_large.sh), all working with the
// program's own code:
//
//   large_bench text DICDIR CHAIN SOURCE WORDS DOC TOKENS
//       Repeats the text SOURCE until it holds WORDS words as the program cuts them (the character
//       classes of the chain CHAIN in DICDIR, through nextword/getword), cuts the last line after
//       the last of them, and writes the document DOC and its words one a line to TOKENS (the
//       input of the other programs, which then look up exactly the words the program translates).
//   large_bench words DICDIR CHAIN DOC
//       Prints the number of words of DOC as the program cuts them.
//   large_bench index DICDIR NAME [REPEAT]
//       Copies dictionary NAME (.dic and .syn) of DICDIR to a temporary directory and times, best
//       and median of REPEAT runs each (default 5): a plain read of its text (read(2) in 64 KB
//       blocks, as cat does), one sequential read through the program's reader (getrecline line by
//       line on a platform::Stream, as the rebuild reads), and the index rebuild (opendics with no
//       index); then the opening with the index valid. Prints the private memory (smaps
//       Anonymous) and peak resident size of the process after the rebuilds.
//   large_bench open DICDIR CHAIN [REPEAT]
//       Times opening and closing the whole chain with valid indexes (opendics, closedics) in the
//       process: the dictionary part of the program's start-up.
//
// The files are read warm (the page cache holds them after the first run): the figures compare
// the work of each way of reading, not the disk.
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/charclass.h"
#include "base/options.h"
#include "base/sjis.h"
#include "base/text.h"
#include "bench/memory.h"
#include "dictionary/chain.h"
#include "dictionary/records.h"
#include "platform/stream.h"
#include "settings/dictionaries.h"

namespace {

namespace fs = std::filesystem;

double now_s() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

using bench::peak_rss_kb;
using bench::private_kb;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Opens the chain quietly, so that the character classes are those of its settings files.
void open_chain(const std::string& dicdir, const std::string& chain) {
  base::set_option(&base::OptionSet::quiet, 1);
  dictionary::set_dictionary_directory(dicdir);
  if (settings::opendics(chain.c_str(), 0) != 0) {
    std::fprintf(stderr, "cannot open the dictionary chain %s in %s\n", chain.c_str(), dicdir.c_str());
    std::exit(2);
  }
}

// Calls `word(start, end)` for each word of `text` (NUL-terminated), cut as the translation of a
// source unit cuts them: separators and inner characters up to a letter, then getword.
template <typename F>
void for_each_word(const std::string& text, F&& word) {
  const char* cursor = text.c_str();
  base::Text257 w;
  for (;;) {
    while (*cursor != '\0' && base::charclass(cursor) < base::kClassLetter) cursor += base::sjis_length(cursor);
    if (*cursor == '\0') return;
    const char* start = cursor;
    base::getword(w, cursor);
    if (cursor == start) ++cursor;  // never stall on a word that does not fit (cannot happen at 256 bytes)
    if (!word(w.view(), cursor)) return;
  }
}

int make_text(const std::string& dicdir, const std::string& chain, const std::string& source, long words,
              const std::string& doc_path, const std::string& tokens_path) {
  open_chain(dicdir, chain);
  std::string block = slurp(source);
  if (!block.empty() && block.back() != '\n') block.push_back('\n');
  // A blank line between the copies keeps their paragraphs apart.
  block.push_back('\n');
  std::string doc, tokens;
  long count = 0, copies = 0;
  while (count < words) {
    std::string text = block;
    ++copies;
    long before = count;
    std::size_t cut = text.size();
    for_each_word(text, [&](std::string_view w, const char* end) {
      tokens.append(w);
      tokens.push_back('\n');
      if (++count == words) {
        // The rest of the line goes; the line end stays.
        cut = static_cast<std::size_t>(end - text.c_str());
        return false;
      }
      return true;
    });
    if (count == before) {
      std::fprintf(stderr, "%s has no words\n", source.c_str());
      return 2;
    }
    text.resize(cut);
    if (text.empty() || text.back() != '\n') text.push_back('\n');
    doc += text;
  }
  std::ofstream(doc_path, std::ios::binary) << doc;
  std::ofstream(tokens_path, std::ios::binary) << tokens;
  settings::closedics();
  // Check: the document as written has the same words.
  long again = 0;
  open_chain(dicdir, chain);
  for_each_word(slurp(doc_path), [&](std::string_view, const char*) { return ++again, true; });
  settings::closedics();
  std::printf("document %s: %ld words (%ld copies of %s, the last one cut), %zu bytes; words one a line in %s\n",
              doc_path.c_str(), again, copies, source.c_str(), doc.size(), tokens_path.c_str());
  return again == words ? 0 : 1;
}

int count_words(const std::string& dicdir, const std::string& chain, const std::string& doc) {
  open_chain(dicdir, chain);
  long n = 0;
  for_each_word(slurp(doc), [&](std::string_view, const char*) { return ++n, true; });
  settings::closedics();
  std::printf("%ld\n", n);
  return 0;
}

struct Timing {
  double best = 0, median = 0;
};

template <typename F>
Timing time_runs(int repeat, F&& f) {
  std::vector<double> t;
  for (int i = 0; i < repeat; ++i) {
    double t0 = now_s();
    f();
    t.push_back(now_s() - t0);
  }
  std::sort(t.begin(), t.end());
  return {t.front(), t[t.size() / 2]};
}

int index_bench(const std::string& dicdir, const std::string& name, int repeat) {
  char tmpl[] = "/tmp/lxm_large_XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  for (const char* ext : {".dic", ".syn"}) {
    std::error_code ec;
    fs::copy_file(dicdir + "/" + name + ext, dir + "/" + name + ext, ec);
    if (ec && std::strcmp(ext, ".dic") == 0) {
      std::fprintf(stderr, "cannot copy %s/%s.dic: %s\n", dicdir.c_str(), name.c_str(), ec.message().c_str());
      return 2;
    }
  }
  const std::string base = dir + "/" + name;
  const std::string text_path = base + ".dic";
  const auto bytes = static_cast<double>(fs::file_size(text_path));
  base::set_option(&base::OptionSet::quiet, 1);  // the progress lines are no part of the measure
  dictionary::set_dictionary_directory("");

  // One warm-up read brings the text into the page cache.
  std::uint64_t plain_lines = 0, reader_lines = 0;
  auto plain_read = [&] {
    int fd = ::open(text_path.c_str(), O_RDONLY);
    if (fd < 0) std::exit(2);
    static char buf[64 * 1024];
    std::uint64_t lines = 0;
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      lines += static_cast<std::uint64_t>(std::count(buf, buf + n, '\n'));
    }
    ::close(fd);
    plain_lines = lines;
  };
  auto reader_read = [&] {
    platform::Stream text;
    if (!text.open(text_path.c_str(), "r")) std::exit(2);
    base::Text256 line;  // the rebuild's own line buffer
    std::uint64_t lines = 0;
    for (;;) {
      line.clear();
      dictionary::getrecline(line, line.capacity(), text, dictionary::kLineMode);
      if (line.empty() && text.eof()) break;
      ++lines;
    }
    reader_lines = lines;
  };
  std::uint32_t records = 0, slots = 0;
  auto rebuild = [&] {
    settings::closedics();
    fs::remove(base + ".inx");
    if (settings::opendics(base.c_str(), 0) != 0) std::exit(2);
    dictionary::set_current_dictionary(dictionary::kUserDictionary);
    records = dictionary::current_dictionary().record_count;
    slots = dictionary::current_dictionary().slot_count;
  };
  auto reopen = [&] {
    settings::closedics();
    if (settings::opendics(base.c_str(), 0) != 0) std::exit(2);
  };

  plain_read();
  const long private_before = private_kb();
  Timing plain = time_runs(repeat, plain_read);
  Timing reader = time_runs(repeat, reader_read);
  Timing build = time_runs(repeat, rebuild);
  const long private_after = private_kb();
  Timing open = time_runs(repeat, reopen);
  settings::closedics();

  std::printf("dictionary %s: %.0f bytes, %llu lines (the reader saw %llu), %u records, index of %u slots\n",
              text_path.c_str(), bytes, static_cast<unsigned long long>(plain_lines),
              static_cast<unsigned long long>(reader_lines), records, slots);
  auto line = [&](const char* what, const Timing& t) {
    std::printf("  %-58s best %8.2f ms  median %8.2f ms  (%6.1f MB/s)\n", what, t.best * 1e3, t.median * 1e3,
                bytes / t.best / 1e6);
  };
  line("plain read (read(2), 64 KB blocks, counting lines)", plain);
  line("sequential read through the program's reader (getrecline)", reader);
  line("index rebuild (opendics without an index)", build);
  line("opening with the index valid (opendics)", open);
  std::printf("  rebuild / plain read %.2f, rebuild / reader read %.2f (best runs; median runs %.2f, %.2f)\n",
              build.best / plain.best, build.best / reader.best, build.median / plain.median,
              build.median / reader.median);
  std::printf("  private memory (smaps Anonymous) %ld KB before, %ld KB after the rebuilds; peak resident %ld KB\n",
              private_before, private_after, peak_rss_kb());
  fs::remove_all(dir);
  return 0;
}

int open_bench(const std::string& dicdir, const std::string& chain, int repeat) {
  open_chain(dicdir, chain);  // validates (or builds) the indexes once
  Timing t = time_runs(repeat, [&] {
    settings::closedics();
    if (settings::opendics(chain.c_str(), 0) != 0) std::exit(2);
  });
  settings::closedics();
  std::printf(
      "opening the chain %s with valid indexes (closedics + opendics, in the process): best %.2f ms, "
      "median %.2f ms\n",
      chain.c_str(), t.best * 1e3, t.median * 1e3);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "text" && argc == 8) return make_text(argv[2], argv[3], argv[4], std::atol(argv[5]), argv[6], argv[7]);
  if (cmd == "words" && argc == 5) return count_words(argv[2], argv[3], argv[4]);
  if (cmd == "index" && (argc == 4 || argc == 5))
    return index_bench(argv[2], argv[3], argc == 5 ? std::max(1, std::atoi(argv[4])) : 5);
  if (cmd == "open" && (argc == 4 || argc == 5))
    return open_bench(argv[2], argv[3], argc == 5 ? std::max(1, std::atoi(argv[4])) : 20);
  std::fprintf(stderr,
               "usage: %s text DICDIR CHAIN SOURCE WORDS DOC TOKENS | words DICDIR CHAIN DOC |\n"
               "       index DICDIR NAME [REPEAT] | open DICDIR CHAIN [REPEAT]\n",
               argv[0]);
  return 2;
}
