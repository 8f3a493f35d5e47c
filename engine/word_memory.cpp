#include "engine/word_memory.h"

#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "base/charclass.h"
#include "base/options.h"
#include "dictionary/chain.h"
#include "grammar/rules.h"

namespace engine::word_memory {

namespace {

// Storage handed out front to back in chunks, so that what it holds keeps its address until the
// whole arena is released.
class Arena {
 public:
  static constexpr std::size_t kChunkSize = 64 * 1024;

  // `n` bytes aligned for any of the kept structures, or nullptr when memory ran out.
  void* take(std::size_t n) {
    n = (n + kAlign - 1) & ~(kAlign - 1);
    if (n > kChunkSize / 4) return own_chunk(n);  // a big one gets a chunk of its own
    if (chunks_.empty() || used_ + n > kChunkSize) {
      if (new_chunk(kChunkSize) == nullptr) return nullptr;
      used_ = 0;
    }
    char* at = chunks_.back().get() + used_;
    used_ += n;
    return at;
  }
  const char* copy(std::string_view s) {
    char* at = static_cast<char*>(take(s.size() + 1));
    if (at == nullptr) return nullptr;
    s.copy(at, s.size());
    at[s.size()] = '\0';
    return at;
  }
  std::size_t bytes() const { return bytes_; }
  void release() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    used_ = kChunkSize;
    bytes_ = 0;
  }

 private:
  static constexpr std::size_t kAlign = alignof(std::max_align_t);

  char* new_chunk(std::size_t n) {
    std::unique_ptr<char[]> chunk(new (std::nothrow) char[n]);
    if (!chunk) return nullptr;
    try {
      chunks_.push_back(std::move(chunk));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    bytes_ += n;
    return chunks_.back().get();
  }
  // A chunk of exactly n bytes, put before the chunk being filled so that filling goes on there.
  void* own_chunk(std::size_t n) {
    char* at = new_chunk(n);
    if (at != nullptr && chunks_.size() >= 2) std::swap(chunks_[chunks_.size() - 1], chunks_[chunks_.size() - 2]);
    if (at != nullptr && chunks_.size() == 1) used_ = kChunkSize;  // the only chunk is full
    return at;
  }

  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t used_ = kChunkSize;
  std::size_t bytes_ = 0;
};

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

// Bytes a table entry costs beyond the arena: the node (key, entry, link, hash) with the
// allocator's overhead, and its share of the buckets.
constexpr std::size_t kEntryCost = 80;

struct Memory {
  Arena arena;
  std::unordered_map<std::string_view, Entry> table;
  Stamp stamp;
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

// The entry of `word`, made with a copy of the word when there is none; nullptr when memory ran out.
Entry* entry_for(std::string_view word) {
  Memory& m = memory();
  auto it = m.table.find(word);
  if (it != m.table.end()) return &it->second;
  const char* key = m.arena.copy(word);
  if (key == nullptr) return nullptr;
  try {
    return &m.table.emplace(std::string_view(key, word.size()), Entry{}).first->second;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

std::uint64_t generation() {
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
  const Memory& m = memory();
  auto it = m.table.find(word);
  return it == m.table.end() ? nullptr : it->second.forms;
}

const Idioms* find_idioms(std::string_view word) {
  const Memory& m = memory();
  auto it = m.table.find(word);
  return it == m.table.end() ? nullptr : it->second.idioms;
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

}  // namespace engine::word_memory
