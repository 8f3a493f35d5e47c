// Opening and searching a dictionary whose text and index are arbitrary bytes: the index is taken
// as it is when its header passes the checks (or is made to pass them, so that arbitrary slots are
// probed: hashes that match nothing, offsets past the end of the text or into the middle of a
// record), and rebuilt from the arbitrary text otherwise. Every first word of the text is then
// translated, with the rest of its line as the following text for idioms, and the comments due are
// read back.
//
// Input: a flags byte, the dictionary text, "\n%%\n", the index bytes, "\n%%\n", settings lines
// added to the dictionary's settings file, "\n%%\n", more words to look up (one a line). Flags:
// bit 0 VER 500, bit 1 MULTI 2, bit 2 the index bytes become the slots of a header that passes the
// checks, bit 3 no index file (built from the text), bit 4 trace level 2 (the index is built and
// probed slot by slot, with trace lines), bit 5 idioms as comments only (I 1), bit 6 splitting
// (X 2), bit 7 undefined words translate as blanks (U 0).
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "base/charclass.h"
#include "base/options.h"
#include "dictionary/chain.h"
#include "dictionary/inx_format.h"
#include "engine/idiom.h"
#include "engine/lookup.h"
#include "engine/translate.h"
#include "settings/dictionaries.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

namespace {

constexpr const char* kFixedWords[] = {"a", "the", "take", "in", "run", "Apple", "ｂｅ", "x?y", "*"};
constexpr int kMaxWords = 64;

void set_time(const std::string& path, long nsec) {
  timespec t[2] = {{1000000000, nsec}, {1000000000, nsec}};
  ::utimensat(AT_FDCWD, path.c_str(), t, 0);
}

// An index image with the magic and a slot count that matches its length; the bytes are its slots.
std::string valid_header_index(std::string_view slots_bytes) {
  std::uint32_t slots = static_cast<std::uint32_t>(slots_bytes.size() / dictionary::kInxSlotSize);
  if (slots == 0) slots = 1;
  std::string image(dictionary::kInxMagic, dictionary::kInxMagicLength);
  image += ' ';
  image += std::string(2, '\0');
  unsigned char counts[8];
  dictionary::put_le32(counts, slots);
  dictionary::put_le32(counts + 4, 7);
  image.append(reinterpret_cast<const char*>(counts), sizeof counts);
  std::string body(slots_bytes.substr(0, std::size_t{slots} * dictionary::kInxSlotSize));
  body.resize(std::size_t{slots} * dictionary::kInxSlotSize, '\0');
  return image + body;
}

void check_word(const base::TextBuf& part, const base::TextBuf& first, const base::TextBuf& second) {
  FUZZ_CHECK(no_inner_nul(part) && no_inner_nul(first) && no_inner_nul(second));
  FUZZ_CHECK(ends_whole(part.view()));
  FUZZ_CHECK(ends_whole(first.view()));
  FUZZ_CHECK(ends_whole(second.view()));
}

// Translates the word at `at` with the text after it as the following text.
void translate_at(const char* at) {
  base::Text257 word;
  const char* cursor = at;
  base::getword(word, cursor);
  if (word.empty()) return;
  engine::set_text_position(cursor);
  base::Text256 part, first, second;
  engine::transword(word.c_str(), part, first, second);
  check_word(part, first, second);
  engine::set_text_position(nullptr);
}

}  // namespace

int dictionary_entry(const std::uint8_t* data, std::size_t size) {
  reset_state();
  const Input in = split_input(data, size, 4);
  const std::string_view text = in.parts[0], index = in.parts[1], extra = in.parts[2], words = in.parts[3];

  std::string syn;
  if (in.flags & 1) syn += "VER=500\n";
  if (in.flags & 2) syn += "MULTI=2\n";
  syn.append(extra);
  syn += "\n";
  write_file("user.syn", syn);
  write_file("user.dic", text);
  set_time(work_path("user.dic"), 0);
  if (in.flags & 8) {
    remove_file("user.inx");
  } else {
    write_file("user.inx", (in.flags & 4) ? valid_header_index(index) : std::string(index));
    set_time(work_path("user.inx"), 1);
  }

  run_guarded([&] {
    using base::OptionSet;
    if (in.flags & 0x10) base::set_option(&OptionSet::trace_level, 2);
    if (in.flags & 0x20) base::set_option(&OptionSet::idiom, 1);
    if (in.flags & 0x40) base::set_option(&OptionSet::analysis_level, 2);
    if (in.flags & 0x80) base::set_option(&OptionSet::undefined_keeps_source, 0);
    if (settings::opendics("user", 0) != 0) return;

    // The first word of each line of the text, then the extra words.
    const std::string lines(text);
    int looked_up = 0;
    for (std::size_t at = 0; at < lines.size() && looked_up < kMaxWords; ++looked_up) {
      std::size_t end = lines.find('\n', at);
      if (end == std::string::npos) end = lines.size();
      const std::string line = lines.substr(at, end - at);
      translate_at(line.c_str());
      at = end + 1;
    }
    const std::string more(words);
    for (std::size_t at = 0; at < more.size() && looked_up < 2 * kMaxWords; ++looked_up) {
      std::size_t end = more.find('\n', at);
      if (end == std::string::npos) end = more.size();
      const std::string line = more.substr(at, end - at);
      translate_at(line.c_str());
      at = end + 1;
    }
    for (const char* w : kFixedWords) translate_at(w);

    // The comments that became due are read back from the text.
    base::Text4256 record;
    for (int i = engine::next_due_comment(0); i >= 0; i = engine::next_due_comment(i + 1)) {
      engine::read_comment_record(i, record);
      FUZZ_CHECK(record.size() <= 4000);
      FUZZ_CHECK(whole_characters(record.view()));
      engine::mark_comment_shown(i);
    }
    settings::closedics();
  });
  return 0;
}

}  // namespace fuzz

#ifdef LEXIMO_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::dictionary_entry(data, size);
}
#endif
