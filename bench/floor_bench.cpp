// The floor of the job on this machine: the least any program that translates a document word by
// word into interlinear rows has to do, written plainly and without the program's rules.
//
//   floor_bench DICTIONARY DOC RESULT
//
// Reads the document DOC whole, cuts it into words (runs of letters, digits, "'" and "-"), probes
// the on-disk index of DICTIONARY (a path without extension: DICTIONARY.inx and DICTIONARY.dic,
// both mapped) once per word as the program's index is probed (the first slot of the word's hash
// whose headword is the word), takes the entry's first translation field, lays out each line
// group as two rows (the words, and their translations under them, each column as wide as the
// wider of the two, cut at 80 columns) and writes the whole result with one write(2).
// paired_bench times it as a whole process, start-up included, as it times the program.
// Exits 1 when a file cannot be read or the result cannot be written, 2 on bad arguments.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "dictionary/index.h"
#include "dictionary/inx_format.h"

namespace {

struct Mapped {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

Mapped map_file(const std::string& path) {
  Mapped m;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return m;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) {
      m.data = static_cast<const unsigned char*>(p);
      m.size = static_cast<std::size_t>(st.st_size);
    }
  }
  ::close(fd);
  return m;
}

bool word_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'' || c == '-';
}

unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// The translation of `word` in the mapped dictionary, or an empty view.
std::string_view probe(const Mapped& inx, const Mapped& dic, std::uint32_t slots, std::string_view word,
                       const char* terminated) {
  const std::uint32_t hash = dictionary::hashword(terminated);
  const std::uint32_t step = dictionary::probe_step(hash);
  std::uint32_t position = dictionary::probe_start(hash, slots);
  for (std::uint32_t visits = 0; visits <= dictionary::probe_visit_bound(slots); ++visits) {
    position = dictionary::probe_advance(position, step, slots);
    if (dictionary::probe_past_end(position, slots) || position + dictionary::kInxSlotSize > inx.size) continue;
    const std::uint32_t h = dictionary::get_le32(inx.data + position);
    if (h == dictionary::kSlotEmpty) return {};
    if (h != hash) continue;
    const std::uint32_t offset = dictionary::get_le32(inx.data + position + 4);
    if (offset + word.size() >= dic.size) continue;
    const unsigned char* r = dic.data + offset;
    std::size_t i = 0;
    while (i < word.size() && lower(r[i]) == lower(static_cast<unsigned char>(word[i]))) ++i;
    if (i < word.size() || (r[i] != ' ' && r[i] != '\t')) continue;
    // The headword, the part of speech, then the first translation.
    const unsigned char* p = r + i;
    const unsigned char* end = dic.data + dic.size;
    for (int field = 0; field < 2; ++field) {
      while (p < end && (*p == ' ' || *p == '\t')) ++p;
      while (p < end && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ';') ++p;
    }
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    const unsigned char* t = p;
    while (p < end && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ';') ++p;
    return {reinterpret_cast<const char*>(t), static_cast<std::size_t>(p - t)};
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s DICTIONARY DOC RESULT\n", argv[0]);
    return 2;
  }
  const std::string base = argv[1];
  const Mapped inx = map_file(base + ".inx"), dic = map_file(base + ".dic"), doc = map_file(argv[2]);
  if (inx.data == nullptr || dic.data == nullptr || doc.data == nullptr || inx.size < dictionary::kInxHeaderSize) {
    std::fprintf(stderr, "cannot read %s.inx, %s.dic or %s\n", argv[1], argv[1], argv[2]);
    return 1;
  }
  const std::uint32_t slots = dictionary::get_le32(inx.data + dictionary::kInxSlotCountOffset);
  constexpr std::size_t kWidth = 80;
  std::string result, top, bottom;
  result.reserve(doc.size * 4);
  auto flush_rows = [&] {
    if (top.empty()) return;
    result.append(top).push_back('\n');
    result.append(bottom).push_back('\n');
    top.clear();
    bottom.clear();
  };
  char word[257];
  std::size_t i = 0;
  while (i < doc.size) {
    if (!word_byte(doc.data[i])) {
      if (doc.data[i] == '\n' && i + 1 < doc.size && doc.data[i + 1] == '\n') {
        flush_rows();
        result.push_back('\n');
      }
      ++i;
      continue;
    }
    std::size_t n = 0;
    while (i < doc.size && word_byte(doc.data[i])) {
      if (n < 255) word[n++] = static_cast<char>(doc.data[i]);
      ++i;
    }
    word[n] = '\0';
    const std::string_view w(word, n);
    const std::string_view t = probe(inx, dic, slots, w, word);
    const std::size_t column = (w.size() > t.size() ? w.size() : t.size()) + 1;
    if (top.size() + column > kWidth) flush_rows();
    top.append(w).append(column - w.size(), ' ');
    bottom.append(t).append(column - t.size(), ' ');
  }
  flush_rows();
  const int fd = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 1;
  std::size_t done = 0;
  while (done < result.size()) {
    const ssize_t w = ::write(fd, result.data() + done, result.size() - done);
    if (w <= 0) return 1;
    done += static_cast<std::size_t>(w);
  }
  return ::close(fd) == 0 ? 0 : 1;
}
