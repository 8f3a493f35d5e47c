// The arena of the run-wide memories (engine/word_memory, engine/lookup_memory): storage handed
// out front to back in chunks of 64 KB, released all at once, so that what a memory keeps never
// moves and costs no allocation of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// Storage handed out front to back in chunks, so that what it holds keeps its address until the
// whole arena is released.
class Arena {
 public:
  static constexpr std::size_t kChunkSize = 64 * 1024;

  // `n` bytes aligned for any of the kept structures, or nullptr when memory ran out.
  void* take(std::size_t n) {
    n = (n + kAlign - 1) & ~(kAlign - 1);
    if (n > kChunkSize / 4) return own_chunk(n);   // a big one gets a chunk of its own
    used_ = (used_ + kAlign - 1) & ~(kAlign - 1);  // after packed texts
    if (chunks_.empty() || used_ + n > kChunkSize) {
      if (new_chunk(kChunkSize) == nullptr) return nullptr;
      used_ = 0;
    }
    char* at = chunks_.back().get() + used_;
    used_ += n;
    return at;
  }
  // A copy of `s` with its terminator, packed without alignment; nullptr when memory ran out.
  const char* copy(std::string_view s) {
    char* at = take_packed(s.size() + 1);
    if (at == nullptr) return nullptr;
    s.copy(at, s.size());
    at[s.size()] = '\0';
    return at;
  }
  // `n` bytes of no alignment (for texts), or nullptr when memory ran out.
  char* take_packed(std::size_t n) {
    if (n > kChunkSize / 4) return static_cast<char*>(own_chunk(n));
    if (chunks_.empty() || used_ + n > kChunkSize) {
      if (new_chunk(kChunkSize) == nullptr) return nullptr;
      used_ = 0;
    }
    char* at = chunks_.back().get() + used_;
    used_ += n;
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

}  // namespace engine
