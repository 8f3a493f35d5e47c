// A set of byte values (0..255) in four machine words: the quick "could this text hold that one"
// tests of the rule and idiom filters.
#pragma once

#include <cstdint>
#include <string_view>

namespace base {

class ByteSet {
 public:
  constexpr ByteSet() = default;
  // The set of the bytes of `text`.
  static constexpr ByteSet of(std::string_view text) {
    ByteSet s;
    for (char c : text) s.add(static_cast<unsigned char>(c));
    return s;
  }
  // Every byte value.
  static constexpr ByteSet all() {
    ByteSet s;
    for (std::uint64_t& w : s.bits_) w = ~std::uint64_t{0};
    return s;
  }

  constexpr void add(unsigned char b) { bits_[b >> 6] |= std::uint64_t{1} << (b & 63); }
  constexpr bool has(unsigned char b) const { return (bits_[b >> 6] >> (b & 63)) & 1; }
  // The smallest member at or after `from`, or 256 when there is none.
  constexpr int next(int from) const {
    for (int w = from >> 6; w < 4 && from < 256; ++w) {
      std::uint64_t rest = bits_[w];
      if (w == from >> 6) rest &= ~std::uint64_t{0} << (from & 63);
      if (rest != 0) return w * 64 + __builtin_ctzll(rest);
    }
    return 256;
  }
  constexpr bool empty() const { return (bits_[0] | bits_[1] | bits_[2] | bits_[3]) == 0; }
  // At least one byte in common with `o`.
  constexpr bool intersects(const ByteSet& o) const {
    return ((bits_[0] & o.bits_[0]) | (bits_[1] & o.bits_[1]) | (bits_[2] & o.bits_[2]) | (bits_[3] & o.bits_[3])) != 0;
  }
  // Every byte of this set is in `o`.
  constexpr bool within(const ByteSet& o) const {
    return ((bits_[0] & ~o.bits_[0]) | (bits_[1] & ~o.bits_[1]) | (bits_[2] & ~o.bits_[2]) |
            (bits_[3] & ~o.bits_[3])) == 0;
  }

 private:
  std::uint64_t bits_[4] = {0, 0, 0, 0};
};

}  // namespace base
