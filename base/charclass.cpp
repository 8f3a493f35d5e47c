#include "base/charclass.h"

#include <array>
#include <cstddef>

#include "base/options.h"
#include "base/sjis.h"

namespace base {

namespace {

// What the first byte of a position says about its class. Most bytes decide it alone; the rest
// need the bytes after them (or the J switch), and say which rule does.
enum ByteRule : unsigned char {
  kRuleEnd = kClassEnd,
  kRuleSeparator = kClassSeparator,
  kRuleInner = kClassInner,
  kRuleLetter = kClassLetter,
  kRuleNewline,     // a paragraph break or a line break, by the next byte
  kRuleDoubleByte,  // a lead byte: by the character code
  kRulePeriod,      // by the next one or two bytes
  kRuleComma,       // by the next byte
};

using ByteRules = std::array<unsigned char, 256>;
using CharSets = std::array<std::string_view, 4>;  // CHAR0..CHAR3

constexpr bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }

// Set k of CHAR0..CHAR3 that holds the single-byte character ch (the lowest), or -1.
constexpr int set_holding(const CharSets& sets, unsigned char ch) {
  for (int k = 0; k < 4; ++k) {
    const std::string_view s = sets[k];
    // Stepping by character: a trail byte in the set is no single-byte member.
    for (std::size_t i = 0; i < s.size(); i += sjis_length(s, i))
      if (static_cast<unsigned char>(s[i]) == ch && sjis_length(s, i) == 1) return k;
  }
  return -1;
}

// The rule for each first byte under the given character sets, in the order the rules apply.
constexpr ByteRules make_byte_rules(const CharSets& sets) {
  ByteRules rules{};
  for (unsigned b = 0; b < 256; ++b) {
    auto ch = static_cast<unsigned char>(b);
    unsigned char rule;
    if (ch == '\n') {
      rule = kRuleNewline;
    } else {
      if (ch == '\t') ch = ' ';
      if (ch < 0x20)
        rule = kRuleEnd;
      else if (is_lead(ch))
        rule = kRuleDoubleByte;
      else if (ch == '+')
        rule = kRuleSeparator;
      else if (int k = set_holding(sets, ch); k >= 0)
        rule = static_cast<unsigned char>(k);
      else if (ch == '.')
        rule = kRulePeriod;
      else if (ch == ',')
        rule = kRuleComma;
      else if (ch == 0xA1)
        rule = kRuleEnd;  // half-width ideographic full stop
      else if (is_digit(ch))
        rule = kRuleInner;
      else if (is_ascii_letter(ch) || is_halfwidth_katakana(ch))
        rule = kRuleLetter;
      else
        rule = kRuleSeparator;
    }
    rules[b] = rule;
  }
  return rules;
}

// The rules of the current CHAR0..CHAR3 settings (charclass_detail::byte_rules), made again
// whenever they change: one look-up per position instead of four searches of the sets.
ByteRules& g_byte_rules = charclass_detail::byte_rules;
unsigned g_char_sets_generation = 0;

// True when every capital has the class of its small letter, as wordcmp's case folding needs for
// word_key to stand.
constexpr bool cases_alike(const ByteRules& rules) {
  for (unsigned c = 'a'; c <= 'z'; ++c)
    if (rules[c] != rules[c - 'a' + 'A']) return false;
  return true;
}
constinit bool g_cases_alike = cases_alike(make_byte_rules(CharSets{}));

// Most bytes a word or token copy takes.
constexpr std::size_t kWordMax = 256;
constexpr std::size_t kTokenMax = 255;

int double_byte_class(unsigned k) {
  if (k == 0x8159) return kClassLetter;                    // 〆
  if (k == 0x815A) return kClassSeparator;                 // 〇
  if (k >= 0x8152 && k <= 0x815C) return kClassInner;      // ヽ ヾ ゝ ゞ 〃 仝 々 ー ―
  if (k <= 0x81FC) return kClassSeparator;                 // full-width space and symbols
  if (k >= 0x8790 && k <= 0x879C) return kClassSeparator;  // ≒ ≡ ∫ ∮ ∑ √ ⊥ ∠ ∟ ⊿ ∵ ∩ ∪
  if (is_hiragana(k)) return base::options().hiragana != 0 ? kClassLetter : kClassSeparator;
  return kClassLetter;
}

// Copies [from, to) into dst; the span was measured to fit.
void copy_span(TextBuf& dst, const char* from, const char* to) {
  dst.assign(std::string_view(from, static_cast<std::size_t>(to - from)));
}

}  // namespace

namespace charclass_detail {

constinit std::array<unsigned char, 256> byte_rules = make_byte_rules(CharSets{});

}  // namespace charclass_detail

void set_char_sets(std::string_view char0, std::string_view char1, std::string_view char2, std::string_view char3) {
  // Each set is kept as a 256-byte setting buffer would keep it: cut to 255 bytes, never inside a
  // double-byte character.
  Text256 kept[4] = {Text256(char0), Text256(char1), Text256(char2), Text256(char3)};
  // A set ends at its first NUL, as a setting value does.
  const CharSets sets = {kept[0].c_str(), kept[1].c_str(), kept[2].c_str(), kept[3].c_str()};
  g_byte_rules = make_byte_rules(sets);
  g_cases_alike = cases_alike(g_byte_rules);
  ++g_char_sets_generation;
}

unsigned char_sets_generation() { return g_char_sets_generation; }

int charclass_detail::class_by_rule(const char* p, unsigned char rule) {
  switch (rule) {
    case kRuleNewline: {
      auto n = static_cast<unsigned char>(p[1]);
      return (is_blank(n) || n == '\n' || n == '\0') ? kClassEnd : kClassSeparator;
    }
    case kRuleDoubleByte:
      if (p[1] == '\0') return kClassSeparator;  // broken character at the end of the text
      return double_byte_class(sjis_code(p));
    case kRulePeriod: {
      auto n = static_cast<unsigned char>(p[1]);
      if (n == '\0' || n == '\t' || n == '\n' || n == '"' || n == '\'') return kClassEnd;
      if (n != ' ') return kClassInner;  // a digit or any other non-blank: 3.14, e.g.
      auto m = static_cast<unsigned char>(p[2]);
      // Two blanks (or a blank and the end) close the sentence; "Mr. Smith" keeps the period.
      return (is_blank(m) || m == '\n' || m == '"' || m == '\'' || m == '\0') ? kClassEnd : kClassInner;
    }
    default:  // kRuleComma
      return is_digit(static_cast<unsigned char>(p[1])) ? kClassInner : kClassSeparator;
  }
}

void getword(TextBuf& dst, const char*& cursor) {
  std::size_t limit = dst.capacity() - 1 < kWordMax ? dst.capacity() - 1 : kWordMax;
  const char* start = cursor;
  std::size_t n = 0;  // bytes of the word so far
  for (;;) {
    // Most of a word is single bytes whose first byte alone makes them inner or letters.
    unsigned char rule = kRuleEnd;
    while (n < limit &&
           ((rule = g_byte_rules[static_cast<unsigned char>(start[n])]) == kRuleInner || rule == kRuleLetter))
      ++n;
    if (n >= limit || rule <= kRuleLetter) break;
    const char* p = start + n;
    if (charclass_detail::class_by_rule(p, rule) < kClassInner) break;
    // A class 2 or 3 lead byte always has its second byte (a broken one is a separator).
    const std::size_t len = sjis_length(p);
    if (n + len > limit) break;
    n += len;
  }
  copy_span(dst, start, start + n);
  cursor = start + n;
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
    if (is_ascii_lower(ca)) cb = ascii_lower(cb);  // a small letter of the pattern matches either case
    if (charclass(p) <= kClassSeparator) break;    // a's word ends at a separator such as '+'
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

bool word_key(const char* text, bool pattern, std::uint32_t& key) {
  if (!g_cases_alike) return false;
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (const char* p = text;;) {
    const auto c = static_cast<unsigned char>(*p);
    // wordcmp takes these as wildcards wherever they stand, even where the word ends.
    if (c == '?' || c == '*' || c == '~') return false;
    const unsigned char rule = g_byte_rules[c];
    if (rule == kRuleNewline || rule == kRulePeriod || rule == kRuleComma) {
      // Their class depends on what follows, which two texts need not share; and a comma inside
      // a pattern starts its comparison again.
      if (pattern) return false;
      break;
    }
    if (charclass(p) <= kClassSeparator) break;
    const std::size_t n = sjis_length(p);
    for (std::size_t i = 0; i < n; ++i) {
      auto b = static_cast<unsigned char>(p[i]);
      if (n == 1 && b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 0x20);
      h = (h ^ b) * 16777619u;
    }
    p += n;
  }
  key = h;
  return true;
}

int nextword(const char*& cursor) {
  while (*cursor != '\0') {
    // Single-byte separators and inner characters that their first byte alone decides.
    const unsigned char rule = g_byte_rules[static_cast<unsigned char>(*cursor)];
    if (rule == kRuleSeparator || rule == kRuleInner) {
      ++cursor;
      continue;
    }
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
  for (;;) {
    // Single-byte inner characters and letters that their first byte alone decides.
    const unsigned char rule = g_byte_rules[static_cast<unsigned char>(*cursor)];
    if (rule == kRuleInner || rule == kRuleLetter) {
      ++cursor;
      continue;
    }
    if ((c = charclass(cursor)) < kClassInner) return c;
    cursor += sjis_length(cursor);
  }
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

}  // namespace base
