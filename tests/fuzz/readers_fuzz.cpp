// The text readers on arbitrary bytes: getchr, getfield with every delimiter set in use, getrecline
// in line and record mode with several buffer sizes, getmulti and getlong, through streams with
// small and normal buffers. Every pass must reach the end of the file, store whole characters and
// keep within its limits.
//
// Input: a flags byte, then the file. Flags: bit 0 VER 500 (blanks skipped, "_" empty), bits 1-2
// MULTI 0..3, bit 3 a 16-byte stream buffer, bits 4-5 the translation column, bit 6 the second
// translation column 2.
#include <cstdio>

#include "dictionary/chain.h"
#include "dictionary/records.h"
#include "platform/stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

namespace {

constexpr const char* kDelimiterSets[] = {" \t+", " \t", " \t;", " ;\r\t", " ", "=", ""};

// A pass may take at most this many reads for a file of `size` bytes: every read consumes a byte,
// except a field or line that stops in front of a line feed or ";".
std::size_t read_budget(std::size_t size) { return 4 * size + 16; }

void open_file(platform::Stream& s) { FUZZ_CHECK(s.open(work_path("text.dic").c_str(), "r")); }

void pass_getchr(platform::Stream& s, std::size_t size) {
  s.seek(0, SEEK_SET);
  base::Text<8> ch;
  std::size_t reads = 0;
  for (;;) {
    ch.clear();
    const unsigned char c = dictionary::getchr(s, ch);
    FUZZ_CHECK(++reads <= read_budget(size));
    FUZZ_CHECK(ch.size() >= 1 && ch.size() <= 2);
    FUZZ_CHECK(whole_characters(ch.view()));
    if (c == dictionary::kEndOfFile) {
      FUZZ_CHECK(s.eof());
      return;
    }
  }
}

void pass_getfield(platform::Stream& s, std::size_t size, const char* delimiters) {
  s.seek(0, SEEK_SET);
  base::Text256 field;
  base::Text<8> skipped;
  std::size_t reads = 0;
  for (;;) {
    const unsigned char c = dictionary::getfield(s, field, delimiters);
    FUZZ_CHECK(++reads <= read_budget(size));
    FUZZ_CHECK(field.size() <= dictionary::kFieldLimit);
    FUZZ_CHECK(no_inner_nul(field));
    FUZZ_CHECK(whole_characters(field.view()));
    if (c == dictionary::kEndOfFile) return;
    if (c == '\n' || c == ';') {
      // Left unread for the caller: take it, as the readers' callers do.
      skipped.clear();
      FUZZ_CHECK(dictionary::getchr(s, skipped) == c);
    }
  }
}

void pass_getfield_small(platform::Stream& s, std::size_t size) {
  // A field buffer smaller than the field limit: the cut follows the buffer.
  s.seek(0, SEEK_SET);
  base::Text<5> field;
  base::Text<8> skipped;
  std::size_t reads = 0;
  for (;;) {
    const unsigned char c = dictionary::getfield(s, field, " \t");
    FUZZ_CHECK(++reads <= read_budget(size));
    FUZZ_CHECK(whole_characters(field.view()));
    if (c == dictionary::kEndOfFile) return;
    if (c == '\n' || c == ';') {
      skipped.clear();
      dictionary::getchr(s, skipped);
    }
  }
}

template <std::size_t N>
void pass_getrecline(platform::Stream& s, std::size_t size, std::size_t limit, int mode) {
  s.seek(0, SEEK_SET);
  base::Text<N> line;
  std::size_t reads = 0;
  std::size_t stored = 0;
  for (;;) {
    line.clear();
    const char* end = dictionary::getrecline(line, limit, s, mode);
    FUZZ_CHECK(++reads <= read_budget(size));
    FUZZ_CHECK(end == line.c_str() + line.size());
    FUZZ_CHECK(line.size() + 1 <= limit || limit == 0);
    FUZZ_CHECK(no_inner_nul(line));
    FUZZ_CHECK(whole_characters(line.view()));
    stored += line.size();
    if (line.empty() && s.eof()) break;
  }
  // Normalisation at most doubles a byte (a full-width blank stays two, a corner bracket two).
  FUZZ_CHECK(stored <= 2 * size + reads);
}

// Pieces appended to a buffer that already holds text keep within the buffer.
void pass_getrecline_appending(platform::Stream& s, std::size_t size) {
  s.seek(0, SEEK_SET);
  base::Text4000 record;
  std::size_t reads = 0;
  while (!s.eof()) {
    const std::size_t before = record.size();
    dictionary::getrecline(record, dictionary::kRecordBufferSize - before, s, dictionary::kRecordMode);
    FUZZ_CHECK(++reads <= read_budget(size));
    FUZZ_CHECK(record.size() < record.capacity());
    FUZZ_CHECK(whole_characters(record.view()));
    if (record.size() == before) {
      // Nothing more fits (or the file has ended): a caller starts a new record.
      if (s.eof()) break;
      record.clear();
    }
  }
}

void pass_getmulti(platform::Stream& s, std::size_t size) {
  s.seek(0, SEEK_SET);
  base::Text256 first, second;
  base::Text<8> skipped;
  std::size_t reads = 0;
  for (;;) {
    const unsigned char c = dictionary::getmulti(s, first, second);
    FUZZ_CHECK(++reads <= read_budget(size));
    FUZZ_CHECK(first.size() <= dictionary::kFieldLimit && second.size() <= dictionary::kFieldLimit);
    FUZZ_CHECK(whole_characters(first.view()) && whole_characters(second.view()));
    if (c == dictionary::kEndOfFile || s.eof()) return;
    // Past a ";" or a line feed every field reads empty; the caller moves on by itself.
    skipped.clear();
    if (dictionary::getchr(s, skipped) == dictionary::kEndOfFile) return;
  }
}

void pass_getlong(platform::Stream& s, std::size_t size) {
  s.seek(0, SEEK_SET);
  std::size_t reads = 0;
  std::uint64_t sum = 0;
  while (!s.eof()) {
    sum += dictionary::getlong(s);
    FUZZ_CHECK(++reads <= size / 4 + 2);
  }
  (void)sum;
}

}  // namespace

int readers_entry(const std::uint8_t* data, std::size_t size) {
  reset_state();
  const Input in = split_input(data, size, 1);
  const std::string_view text = in.parts[0];
  write_file("text.dic", text);

  const int dic = dictionary::current_dictionary_number();
  dictionary::set_format_for_tests(dic, (in.flags & 1) ? 500 : 400, static_cast<std::uint16_t>((in.flags >> 1) & 3));
  dictionary::set_translation_columns(dic, static_cast<std::uint16_t>((in.flags >> 4) & 3), (in.flags & 0x40) ? 2 : 0);

  run_guarded([&] {
    platform::Stream s((in.flags & 8) ? 16 : platform::Stream::kDefaultBuffer);
    open_file(s);
    pass_getchr(s, text.size());
    for (const char* set : kDelimiterSets) pass_getfield(s, text.size(), set);
    pass_getfield_small(s, text.size());
    pass_getrecline<256>(s, text.size(), 256, dictionary::kLineMode);
    pass_getrecline<256>(s, text.size(), 3, dictionary::kLineMode);
    pass_getrecline<4000>(s, text.size(), dictionary::kRecordBufferSize, dictionary::kRecordMode);
    pass_getrecline<16>(s, text.size(), 4000, dictionary::kRecordMode);
    pass_getrecline_appending(s, text.size());
    pass_getmulti(s, text.size());
    pass_getlong(s, text.size());
  });
  return 0;
}

}  // namespace fuzz

#ifdef LEXIMO_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::readers_entry(data, size);
}
#endif
