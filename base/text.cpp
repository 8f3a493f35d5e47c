#include "base/text.h"

#include <cstdio>
#include <cstring>

#include "base/sjis.h"

namespace base {

std::size_t sjis_prefix(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return s.size();
  // Read from the start, every lead byte before the limit takes the byte after it. A byte that is
  // no lead byte ends a character, so a character starts right after the last such byte before
  // the limit; the lead-range bytes from there pair up, and an odd one out starts a character
  // that the limit would split.
  std::size_t run = 0;
  while (run < limit && is_lead(s[limit - 1 - run])) ++run;
  return (run & 1) ? limit - 1 : limit;
}

bool TextBuf::append_cut(std::string_view s) {
  std::size_t room = cap_ - 1 - len_;
  std::size_t n = sjis_prefix(s, room);
  std::memmove(buf_ + len_, s.data(), n);
  len_ += n;
  buf_[len_] = '\0';
  return n == s.size();
}

bool TextBuf::vappendf(const char* fmt, va_list ap) {
  // Format into a scratch buffer large enough for any message, then append with the usual cut.
  char scratch[8192];
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(scratch, sizeof scratch, fmt, copy);
  va_end(copy);
  if (n < 0) return false;
  std::size_t got = static_cast<std::size_t>(n) < sizeof scratch ? static_cast<std::size_t>(n) : sizeof scratch - 1;
  return append(std::string_view(scratch, got)) && got == static_cast<std::size_t>(n);
}

bool TextBuf::appendf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  bool ok = vappendf(fmt, ap);
  va_end(ap);
  return ok;
}

bool TextBuf::assignf(const char* fmt, ...) {
  clear();
  va_list ap;
  va_start(ap, fmt);
  bool ok = vappendf(fmt, ap);
  va_end(ap);
  return ok;
}

void TextBuf::truncate(std::size_t n) {
  if (n >= len_) return;
  len_ = sjis_prefix(view(), n);
  buf_[len_] = '\0';
}

void TextBuf::sync() {
  buf_[cap_ - 1] = '\0';
  std::size_t n = std::strlen(buf_);
  // A raw write may have left a lone lead byte at the end; it is dropped.
  std::size_t k = 0;
  while (k < n) {
    std::size_t step = is_lead(buf_[k]) ? 2 : 1;
    if (k + step > n) break;
    k += step;
  }
  len_ = k;
  buf_[len_] = '\0';
}

}  // namespace base
