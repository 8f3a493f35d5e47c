#include "engine/lookup_memory.h"

#include <new>
#include <unordered_map>

#include "base/charclass.h"
#include "base/options.h"
#include "dictionary/chain.h"
#include "engine/arena.h"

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

// Bytes a table entry costs beyond the arena: the node (key, three answers, link, hash) with the
// allocator's overhead, and its share of the buckets.
constexpr std::size_t kEntryCost = sizeof(std::string_view) + sizeof(Word) + 48;

struct Memory {
  Arena arena;
  std::unordered_map<std::string_view, Word> table;
  // Each dictionary's era starts anew whenever it has changed: the answers of an older era are
  // not known any more.
  std::uint32_t era[dictionary::kDictionaryCount] = {1, 1, 1};
  std::uint64_t changes[dictionary::kDictionaryCount] = {0, 0, 0};
  unsigned char_sets = 0;
  std::int16_t hiragana = 0;
  bool stamped = false;

  void forget() {
    table.clear();
    table.rehash(0);
    arena.release();
  }
  std::size_t bytes() const { return arena.bytes() + table.size() * kEntryCost; }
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
  auto it = m.table.find(word);
  if (it != m.table.end()) return &it->second;
  const char* key = m.arena.copy(word);
  if (key == nullptr) return nullptr;
  try {
    return &m.table.emplace(std::string_view(key, word.size()), Word{}).first->second;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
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
