#include "engine/lookup_memory.h"

#include "base/charclass.h"
#include "base/options.h"
#include "dictionary/chain.h"
#include "engine/arena.h"
#include "engine/word_table.h"

namespace engine::lookup_memory {

namespace {

// One dictionary's answer, valid while its era is the dictionary's current one.
struct Kept {
  std::uint32_t era = 0;  // 0: never kept
  Answer answer;
};

}  // namespace

struct Word {
  Kept dictionaries[dictionary::kDictionaryCount];
};

namespace {

struct Memory {
  Arena arena;
  WordTable<Word> table;
  // Each dictionary's era starts anew whenever it has changed: the answers of an older era are
  // not known any more.
  std::uint32_t era[dictionary::kDictionaryCount] = {1, 1, 1};
  std::uint64_t changes[dictionary::kDictionaryCount] = {0, 0, 0};
  unsigned char_sets = 0;
  std::int16_t hiragana = 0;
  bool stamped = false;

  void forget() {
    table.clear();
    arena.release();
  }
  std::size_t bytes() const { return arena.bytes() + table.slot_bytes(); }
};

Memory& memory() {
  static Memory m;
  return m;
}

const char* copy_or_empty(Arena& a, const char* s) { return (s == nullptr || *s == '\0') ? "" : a.copy(s); }

}  // namespace

void check() {
  Memory& m = memory();
  const unsigned char_sets = base::char_sets_generation();
  const std::int16_t hiragana = base::options().hiragana;
  if (!m.stamped || char_sets != m.char_sets || hiragana != m.hiragana || m.bytes() > kBudgetBytes) {
    m.forget();
    m.char_sets = char_sets;
    m.hiragana = hiragana;
  }
  for (int dic = 0; dic < dictionary::kDictionaryCount; ++dic) {
    const std::uint64_t now = dictionary::dictionary_changes(dic);
    if (!m.stamped || now != m.changes[dic]) {
      m.changes[dic] = now;
      ++m.era[dic];
    }
  }
  m.stamped = true;
}

Word* word_record(std::string_view word) {
  Memory& m = memory();
  return m.table.add(word, m.arena);
}

const Answer* find(const Word& record, int dic) {
  if (dic < 0 || dic >= dictionary::kDictionaryCount) return nullptr;
  const Kept& k = record.dictionaries[dic];
  return k.era == memory().era[dic] ? &k.answer : nullptr;
}

const Answer* keep(Word& record, int dic, const Answer& answer) {
  if (dic < 0 || dic >= dictionary::kDictionaryCount) return nullptr;
  Memory& m = memory();
  Answer copy = answer;
  copy.part = copy_or_empty(m.arena, answer.part);
  copy.target = copy_or_empty(m.arena, answer.target);
  copy.first = copy_or_empty(m.arena, answer.first);
  copy.second = copy_or_empty(m.arena, answer.second);
  if (copy.part == nullptr || copy.target == nullptr || copy.first == nullptr || copy.second == nullptr) return nullptr;
  Kept& k = record.dictionaries[dic];
  k.answer = copy;
  k.era = m.era[dic];
  return &k.answer;
}

std::size_t bytes_held() { return memory().bytes(); }

}  // namespace engine::lookup_memory
