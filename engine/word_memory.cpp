#include "engine/word_memory.h"

#include <new>
#include <vector>

#include "base/charclass.h"
#include "base/options.h"
#include "dictionary/chain.h"
#include "engine/arena.h"
#include "engine/word_table.h"
#include "grammar/rules.h"

namespace engine::word_memory {

namespace {

struct Entry {
  const Forms* forms = nullptr;
  const Idioms* idioms = nullptr;
};

// What the kept answers depend on. Every counter only grows, so their sum moves whenever any does.
struct Stamp {
  std::uint64_t changes = 0;
  std::int16_t hiragana = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp stamp_now() {
  Stamp s;
  for (int dic = dictionary::kUserDictionary; dic <= dictionary::kBasicDictionary; ++dic) {
    const dictionary::DictionaryState& d = dictionary::dictionary_state(dic);
    s.changes += d.text_stream.changes() + d.index_stream.changes() + d.settings_stream.changes();
  }
  s.changes += grammar::rules_generation() + base::char_sets_generation();
  s.hiragana = base::options().hiragana;
  return s;
}

struct Memory {
  Arena arena;
  WordTable<Entry> table;
  Stamp stamp;
  bool stamped = false;
  std::uint64_t generation = 0;

  void forget() {
    ++generation;
    table.clear();
    arena.release();
  }
  std::size_t bytes() const { return arena.bytes() + table.slot_bytes(); }
};

Memory& memory() {
  static Memory m;
  return m;
}

// The entry of `word`, made with a copy of the word when there is none; nullptr when memory ran out.
Entry* entry_for(std::string_view word) {
  Memory& m = memory();
  return m.table.add(word, m.arena);
}

}  // namespace

std::uint64_t stamp() {
  const Stamp s = stamp_now();
  return (static_cast<std::uint64_t>(s.changes) << 1) | (s.hiragana != 0 ? 1 : 0);
}

void check() {
  Memory& m = memory();
  const Stamp now = stamp_now();
  if (!m.stamped || !(now == m.stamp) || m.bytes() > kBudgetBytes) {
    m.forget();
    m.stamp = now;
    m.stamped = true;
  }
}

const Forms* find_forms(std::string_view word) {
  const Entry* e = memory().table.find(word);
  return e == nullptr ? nullptr : e->forms;
}

const Idioms* find_idioms(std::string_view word) {
  const Entry* e = memory().table.find(word);
  return e == nullptr ? nullptr : e->idioms;
}

const Forms* add_forms(std::string_view word, const std::string_view* candidates, int count, bool complete,
                       const char* target, const std::uint32_t* keys, int key_count, bool any_key) {
  Arena& a = memory().arena;
  Entry* e = entry_for(word);
  if (e == nullptr) return nullptr;
  auto* f = static_cast<Forms*>(a.take(sizeof(Forms)));
  auto* list = static_cast<const char**>(a.take(sizeof(const char*) * static_cast<std::size_t>(count > 0 ? count : 1)));
  auto* key_list = static_cast<std::uint32_t*>(
      a.take(sizeof(std::uint32_t) * static_cast<std::size_t>(key_count > 0 ? key_count : 1)));
  if (f == nullptr || list == nullptr || key_list == nullptr) return nullptr;
  new (f) Forms{};
  f->complete = complete;
  f->count = count;
  for (int i = 0; i < count; ++i) {
    list[i] = a.copy(candidates[i]);
    if (list[i] == nullptr) return nullptr;
  }
  f->candidates = list;
  if (target != nullptr) {
    f->target = a.copy(target);
    if (f->target == nullptr) return nullptr;
  }
  for (int i = 0; i < key_count; ++i) key_list[i] = keys[i];
  f->keys = key_list;
  f->key_count = key_count;
  f->any_key = any_key || !complete;
  e->forms = f;
  return f;
}

const Idioms* add_idioms(std::string_view word, const Idiom* records, const std::string_view* keys,
                         const int start[4]) {
  Arena& a = memory().arena;
  Entry* e = entry_for(word);
  if (e == nullptr) return nullptr;
  const int count = start[3];
  auto* kept = static_cast<Idioms*>(a.take(sizeof(Idioms)));
  auto* list = static_cast<Idiom*>(a.take(sizeof(Idiom) * static_cast<std::size_t>(count > 0 ? count : 1)));
  if (kept == nullptr || list == nullptr) return nullptr;
  new (kept) Idioms{};
  for (int i = 0; i < count; ++i) {
    new (&list[i]) Idiom(records[i]);
    list[i].key = a.copy(keys[i]);
    if (list[i].key == nullptr) return nullptr;
  }
  kept->idioms = list;
  for (int d = 0; d < 4; ++d) kept->start[d] = start[d];
  e->idioms = kept;
  return kept;
}

std::size_t bytes_held() { return memory().bytes(); }

std::uint64_t generation() { return memory().generation; }

}  // namespace engine::word_memory
