// The table of the run-wide memories (engine/lookup_memory, engine/translate): from the exact bytes
// of a word to a value, both kept in an arena (engine/arena.h), the value first and the word's
// bytes right after it, so that a look-up costs the hash of a few bytes, one slot and one more
// cache line. Open addressing in a power of two of slots, at most three quarters of them in use;
// the values never move, so what find and add hand out stays valid until clear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "engine/arena.h"

namespace engine {

template <class Value>
class WordTable {
 public:
  // The value kept for `word`, or nullptr.
  Value* find(std::string_view word) const {
    if (slots_.empty()) return nullptr;
    const std::uint64_t h = hash(word);
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t i = static_cast<std::size_t>(h) & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.value == nullptr) return nullptr;
      if (s.tag == tag && s.length == word.size() && std::memcmp(key_of(s.value), word.data(), word.size()) == 0)
        return s.value;
    }
  }

  // The value kept for `word`, made (value-initialised, the word copied) when there is none;
  // nullptr when memory ran out.
  Value* add(std::string_view word, Arena& arena) {
    if (Value* v = find(word)) return v;
    if ((count_ + 1) * 4 > slots_.size() * 3 && !grow()) return nullptr;
    char* at = static_cast<char*>(arena.take(sizeof(Value) + word.size() + 1));
    if (at == nullptr) return nullptr;
    Value* v = new (at) Value{};
    char* key = at + sizeof(Value);
    word.copy(key, word.size());
    key[word.size()] = '\0';
    place(hash(word), static_cast<std::uint32_t>(word.size()), v);
    ++count_;
    return v;
  }

  // Forgets every entry (the arena that holds them is the caller's to release).
  void clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    mask_ = 0;
    count_ = 0;
  }

  std::size_t size() const { return count_; }
  // The bytes of the slots (the arena counts the values and the words).
  std::size_t slot_bytes() const { return slots_.capacity() * sizeof(Slot); }

 private:
  struct Slot {
    std::uint32_t tag = 0;     // the hash's high half
    std::uint32_t length = 0;  // of the word
    Value* value = nullptr;    // nullptr: a free slot
  };

  static const char* key_of(const Value* v) { return reinterpret_cast<const char*>(v) + sizeof(Value); }

  // A hash of the word's bytes, eight at a time.
  static std::uint64_t hash(std::string_view word) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ word.size();
    const char* p = word.data();
    std::size_t n = word.size();
    for (; n >= 8; p += 8, n -= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, p, 8);
      h = (h ^ chunk) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 32;
    }
    if (n > 0) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, p, n);
      h = (h ^ chunk) * 0xC4CEB9FE1A85EC53ull;
      h ^= h >> 29;
    }
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 32);
  }

  void place(std::uint64_t h, std::uint32_t length, Value* v) {
    std::size_t i = static_cast<std::size_t>(h) & mask_;
    while (slots_[i].value != nullptr) i = (i + 1) & mask_;
    slots_[i] = Slot{static_cast<std::uint32_t>(h >> 32), length, v};
  }

  bool grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    try {
      slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    } catch (const std::bad_alloc&) {
      slots_.swap(old);
      return false;
    }
    mask_ = slots_.size() - 1;
    for (const Slot& s : old)
      if (s.value != nullptr) place(hash(std::string_view(key_of(s.value), s.length)), s.length, s.value);
    return true;
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

}  // namespace engine
