#include "engine/charclass.h"

#include <cstddef>

#include "engine/sjis.h"
#include "settings/options.h"

namespace engine {

namespace {

struct CharSets {
  Text256 set[4];
};

CharSets& char_sets() {
  static CharSets sets;
  return sets;
}

// Most bytes a word or token copy takes.
constexpr std::size_t kWordMax = 256;
constexpr std::size_t kTokenMax = 255;

bool in_set(const TextBuf& set, unsigned char ch) {
  // Stepping by character: a trail byte in the set is no single-byte member.
  return !set.empty() && sjis_strchr(set.c_str(), ch) != nullptr;
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }

int double_byte_class(unsigned k) {
  if (k == 0x8159) return kClassLetter;                  // 〆
  if (k == 0x815A) return kClassSeparator;               // 〇
  if (k >= 0x8152 && k <= 0x815C) return kClassInner;    // ヽ ヾ ゝ ゞ 〃 仝 々 ー ―
  if (k <= 0x81FC) return kClassSeparator;               // full-width space and symbols
  if (k >= 0x8790 && k <= 0x879C) return kClassSeparator;  // ≒ ≡ ∫ ∮ ∑ √ ⊥ ∠ ∟ ⊿ ∵ ∩ ∪
  if (is_hiragana(k)) return settings::options().hiragana != 0 ? kClassLetter : kClassSeparator;
  return kClassLetter;
}

// Copies [from, to) into dst; the span was measured to fit.
void copy_span(TextBuf& dst, const char* from, const char* to) {
  dst.assign(std::string_view(from, static_cast<std::size_t>(to - from)));
}

}  // namespace

void set_char_sets(std::string_view char0, std::string_view char1, std::string_view char2,
                   std::string_view char3) {
  CharSets& s = char_sets();
  s.set[0].assign(char0);
  s.set[1].assign(char1);
  s.set[2].assign(char2);
  s.set[3].assign(char3);
}

int charclass(const char* p) {
  auto ch = static_cast<unsigned char>(p[0]);
  if (ch == '\n') {
    auto n = static_cast<unsigned char>(p[1]);
    return (is_blank(n) || n == '\n' || n == '\0') ? kClassEnd : kClassSeparator;
  }
  if (ch == '\t') ch = ' ';
  if (ch < 0x20) return kClassEnd;
  if (is_lead(ch)) {
    if (p[1] == '\0') return kClassSeparator;  // broken character at the end of the text
    return double_byte_class(sjis_code(p));
  }
  if (ch == '+') return kClassSeparator;
  const CharSets& sets = char_sets();
  for (int k = 0; k < 4; ++k)
    if (in_set(sets.set[k], ch)) return k;
  if (ch == '.') {
    auto n = static_cast<unsigned char>(p[1]);
    if (n == '\0' || n == '\t' || n == '\n' || n == '"' || n == '\'') return kClassEnd;
    if (n != ' ') return kClassInner;  // a digit or any other non-blank: 3.14, e.g.
    auto m = static_cast<unsigned char>(p[2]);
    // Two blanks (or a blank and the end) close the sentence; "Mr. Smith" keeps the period.
    return (is_blank(m) || m == '\n' || m == '"' || m == '\'' || m == '\0') ? kClassEnd : kClassInner;
  }
  if (ch == ',') return is_digit(static_cast<unsigned char>(p[1])) ? kClassInner : kClassSeparator;
  if (ch == 0xA1) return kClassEnd;  // half-width ideographic full stop
  if (is_digit(ch)) return kClassInner;
  if (is_ascii_letter(ch) || is_halfwidth_katakana(ch)) return kClassLetter;
  return kClassSeparator;
}

void getword(TextBuf& dst, const char*& cursor) {
  std::size_t limit = dst.capacity() - 1 < kWordMax ? dst.capacity() - 1 : kWordMax;
  const char* start = cursor;
  const char* p = cursor;
  while (charclass(p) >= kClassInner) {
    // A class 2 or 3 lead byte always has its second byte (a broken one is a separator).
    std::size_t len = sjis_length(p);
    if (static_cast<std::size_t>(p - start) + len > limit) break;
    p += len;
  }
  copy_span(dst, start, p);
  cursor = p;
}

void getword(TextBuf& dst, char*& cursor) {
  const char* c = cursor;
  getword(dst, c);
  cursor += c - cursor;
}

void gettoken(TextBuf& dst, const char*& cursor) {
  std::size_t limit = dst.capacity() - 1 < kTokenMax ? dst.capacity() - 1 : kTokenMax;
  const char* start = cursor;
  const char* p = cursor;
  // Blanks and newlines are never trail bytes, so stepping by character finds the same end;
  // it only keeps a double-byte character whole at the cut.
  while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n') {
    std::size_t len = sjis_length(p);
    if (static_cast<std::size_t>(p - start) + len > limit) break;
    p += len;
  }
  copy_span(dst, start, p);
  cursor = p;
}

void gettoken(TextBuf& dst, char*& cursor) {
  const char* c = cursor;
  gettoken(dst, c);
  cursor += c - cursor;
}

int wordcmp(const char* a, const char* b) {
  const char* p = a;
  const char* q = b;
  while (*p != '\0') {
    auto ca = static_cast<unsigned char>(*p);
    auto cb = static_cast<unsigned char>(*q);
    if (ca == '?') {
      if (cb == '\0') return 0;  // nothing left in b for the '?' to stand for
      q += sjis_length(q);
      ++p;
      continue;
    }
    if (cb == '?') {
      p += sjis_length(p);
      ++q;
      continue;
    }
    if (ca == '*' || ca == '~' || cb == '*' || cb == '~') return 1;
    if (ca >= 'a' && ca <= 'z' && cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 0x20);
    if (charclass(p) <= kClassSeparator) break;  // a's word ends at a separator such as '+'
    if (ca != cb) {
      if (ca != ',') return 0;
      // A comma inside a (numeric) pattern starts the comparison again from the start of b.
      q = b;
      ++p;
      continue;
    }
    if (is_lead(ca)) {
      // a's lead byte has its second byte here (class 2 or 3); b's may be the NUL, which differs.
      if (p[1] != q[1]) return 0;
      ++p;
      ++q;
    }
    ++p;
    ++q;
  }
  return charclass(q) <= kClassSeparator ? 1 : 0;
}

int nextword(const char*& cursor) {
  while (*cursor != '\0') {
    int c = charclass(cursor);
    if (c == kClassEnd || c == kClassLetter) return c;
    cursor += sjis_length(cursor);
  }
  return kClassEnd;
}

int nextword(char*& cursor) {
  const char* c = cursor;
  int r = nextword(c);
  cursor += c - cursor;
  return r;
}

int skipword(const char*& cursor) {
  int c;
  while ((c = charclass(cursor)) >= kClassInner) cursor += sjis_length(cursor);
  return c;
}

int skipword(char*& cursor) {
  const char* c = cursor;
  int r = skipword(c);
  cursor += c - cursor;
  return r;
}

int isleadpos(const char* start, const char* p) {
  if (p < start) return 0;
  // Count the positions r = p, p-1, ... (not before start) holding a lead byte followed by a trail
  // byte. A position at the terminator is no lead byte, so its successor is never read.
  std::ptrdiff_t steps = 0;
  for (std::ptrdiff_t i = p - start; i >= 0; --i) {
    if (!is_lead(start[i]) || !is_trail(start[i + 1])) break;
    ++steps;
  }
  return static_cast<int>(steps & 1);
}

int istrailpos(const char* start, const char* p) {
  if (p < start) return 0;
  std::ptrdiff_t steps = 0;
  for (std::ptrdiff_t i = p - start; i > 0; --i) {
    if (!is_lead(start[i - 1]) || !is_trail(start[i])) break;
    ++steps;
  }
  return static_cast<int>(steps & 1);
}

}  // namespace engine
