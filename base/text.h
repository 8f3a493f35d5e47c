// Bounded Shift-JIS text: the fixed-size buffers of the program (256, 257, 4000, 4256 bytes...).
// Every write truncates instead of overrunning, and a cut never leaves half a double-byte character.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace base {

// A view of a caller-owned buffer of `capacity()` bytes, the NUL terminator included.
// Operations return true when everything fitted and false when the text was cut.
class TextBuf {
 public:
  TextBuf(const TextBuf&) = delete;
  TextBuf& operator=(const TextBuf&) = delete;

  const char* c_str() const { return buf_; }
  char* data() { return buf_; }
  std::size_t size() const { return len_; }
  std::size_t capacity() const { return cap_; }
  bool empty() const { return len_ == 0; }
  std::string_view view() const { return {buf_, len_}; }
  operator std::string_view() const { return view(); }
  char operator[](std::size_t i) const { return buf_[i]; }

  void clear() {
    len_ = 0;
    buf_[0] = '\0';
  }
  bool assign(std::string_view s) {
    clear();
    return append(s);
  }
  bool append(std::string_view s) {
    // A text that fits whole goes in as it is (it may be part of this buffer); only a cut needs
    // to look at the characters.
    if (s.size() < cap_ - len_) {
      std::memmove(buf_ + len_, s.data(), s.size());
      len_ += s.size();
      buf_[len_] = '\0';
      return true;
    }
    return append_cut(s);
  }
  bool push_back(char c) {
    if (len_ + 1 >= cap_) return false;
    buf_[len_++] = c;
    buf_[len_] = '\0';
    return true;
  }
  // printf-style append; the formatted text is cut like any other append.
  bool appendf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  bool vappendf(const char* fmt, va_list ap);
  bool assignf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Shortens the text to at most n bytes, stepping back over a split double-byte character.
  void truncate(std::size_t n);
  // After raw writes through data() (at most capacity() - 1 bytes plus a NUL), recount the length;
  // a missing terminator is put at the last byte.
  void sync();

 protected:
  TextBuf(char* buf, std::size_t cap) : buf_(buf), cap_(cap) { clear(); }
  void rebind(char* buf) { buf_ = buf; }

 private:
  // append for a text that does not fit whole.
  bool append_cut(std::string_view s);

  char* buf_;
  std::size_t cap_;
  std::size_t len_ = 0;
};

// Length of the longest prefix of s, at most `limit` bytes, that does not end inside a double-byte
// character of s.
std::size_t sjis_prefix(std::string_view s, std::size_t limit);

// A text with its own storage of N bytes (the terminator included).
template <std::size_t N>
class Text : public TextBuf {
  static_assert(N >= 2, "a text needs room for one byte and its terminator");

 public:
  Text() : TextBuf(storage_, N) {}
  Text(std::string_view s) : TextBuf(storage_, N) { assign(s); }
  Text(const Text& o) : TextBuf(storage_, N) { assign(o.view()); }
  Text& operator=(const Text& o) {
    if (this != &o) assign(o.view());
    return *this;
  }
  Text& operator=(std::string_view s) {
    assign(s);
    return *this;
  }

 private:
  char storage_[N];
};

// The buffer sizes that recur in the program.
using Text256 = Text<256>;    // messages, setting values, word results
using Text257 = Text<257>;    // a word taken by getword (256 bytes and the terminator)
using Text4000 = Text<4000>;  // one dictionary record
using Text4256 = Text<4256>;  // a record with room for an appended idiom

}  // namespace base
