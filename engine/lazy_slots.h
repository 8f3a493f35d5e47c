// Fixed tables of slots that the engine's small memories keep for the whole run (direct-mapped by a
// hash). Their slots hold bounded texts, which are made by a constructor: a plain static array of
// them would be made whole at start-up, writing every page of it before the first word. Here the
// storage lies in zero-filled static memory that nothing writes until a slot is first used, and
// each slot is made then; a run touches only the pages of the slots it uses.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace engine {

template <class T, std::size_t N>
class LazySlots {
  static_assert(std::is_trivially_destructible_v<T>, "slots are never destroyed");

 public:
  static constexpr std::size_t size() { return N; }

  // Slot i (i < N), made with its default value on first use.
  T& operator[](std::size_t i) {
    T* slot = std::launder(reinterpret_cast<T*>(storage_ + i * sizeof(T)));
    if (!made_[i]) {
      slot = new (storage_ + i * sizeof(T)) T();
      made_[i] = true;
    }
    return *slot;
  }

  // Whether slot i has been used since the start (or since forget_all).
  bool made(std::size_t i) const { return made_[i]; }

  // Every slot back to its default value the next time it is used.
  void forget_all() {
    for (bool& m : made_) m = false;
  }

 private:
  alignas(T) unsigned char storage_[N * sizeof(T)];
  bool made_[N];
};

}  // namespace engine
