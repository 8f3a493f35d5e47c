// Character classes of Shift-JIS text and the word primitives built on them. Every part of the
// program that cuts text into words asks `charclass`, so words mean the same thing everywhere.
// All texts are NUL-terminated; no operation reads past the terminator or allocates.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/text.h"

namespace base {

// Classes of a position, compared numerically by callers.
constexpr int kClassEnd = 0;        // NUL, control characters, paragraph break, sentence-final period
constexpr int kClassSeparator = 1;  // space, most punctuation, '+', full-width symbols
constexpr int kClassInner = 2;      // belongs to a word but does not start one (digits, ー, 々, ...)
constexpr int kClassLetter = 3;     // starts a word and belongs to it

// The word-character settings CHAR0..CHAR3 (copies, each cut to 255 bytes; empty = absent).
// A single-byte character found in set k has class k; the lower set wins.
void set_char_sets(std::string_view char0, std::string_view char1, std::string_view char2, std::string_view char3);
// Counts the calls of set_char_sets, so that what was worked out from the classes can tell that it
// is out of date (the J switch is read at every call of charclass and is not counted).
unsigned char_sets_generation();

namespace charclass_detail {
// What the first byte of a position says about its class under the current character sets: the
// class itself (0..3) when that byte decides it alone, or a rule (above 3) that needs the bytes
// after it or the J switch.
extern std::array<unsigned char, 256> byte_rules;
// The class of the position at p by the rule of its first byte.
int class_by_rule(const char* p, unsigned char rule);
}  // namespace charclass_detail

// Class 0..3 of the character at p, looking at up to two following bytes (never past the NUL).
// The J switch (base::options().hiragana) decides whether hiragana are letters.
// A lead byte directly before the NUL is a broken character and counts as a separator.
// Inline, for words are cut everywhere: most positions are decided by one table look-up.
inline int charclass(const char* p) {
  const unsigned char rule = charclass_detail::byte_rules[static_cast<unsigned char>(p[0])];
  return rule <= kClassLetter ? rule : charclass_detail::class_by_rule(p, rule);
}

// Copies the word at the cursor (positions of class 2 or 3) into dst: at most 256 bytes, and never
// more than dst.capacity() - 1, never half a double-byte character. The cursor is left on the first
// byte not copied (inside the word when it was cut).
void getword(TextBuf& dst, const char*& cursor);
void getword(TextBuf& dst, char*& cursor);

// Copies bytes up to the first space, TAB, newline or NUL, at most 255 bytes (and capacity - 1);
// a double-byte character that would not fit whole stays behind. The cursor is left on the first
// byte not copied.
void gettoken(TextBuf& dst, const char*& cursor);
void gettoken(TextBuf& dst, char*& cursor);

// 1 when pattern word a (headword, idiom element, command name, setting key) matches the word at the
// start of text b, else 0. '?' on either side matches one character, '*' or '~' matches the rest; a
// lower-case ASCII letter in a matches either case in b, an upper-case one only itself. A '?' in a
// facing the end of b does not match (there is no character for it), so the result is 0.
int wordcmp(const char* a, const char* b);

// A key of the word at the start of `text` that rules wordcmp matches out: whenever wordcmp(a, b)
// is 1 and both keys are made, word_key(a, true, ...) and word_key(b, false, ...) give the same key
// (the word's bytes up to its end, capitals taken as small letters). No key is made (false) for a
// word with a wildcard ("?", "*", "~"), for a pattern word with a period, comma or line end in it
// (their class depends on what follows), or while the character sets give a capital another class
// than its small letter.
bool word_key(const char* text, bool pattern, std::uint32_t& key);

// Moves the cursor over separators and inner characters to the next letter (returns 3) or end
// character (returns 0); returns 0 with the cursor on the NUL at the end of the text.
int nextword(const char*& cursor);
int nextword(char*& cursor);

// Moves the cursor over the positions of class 2 or 3; returns the class (0 or 1) where it stopped.
int skipword(const char*& cursor);
int skipword(char*& cursor);

// 1 when p, a position in the text that begins at start (the terminator included), holds the first
// byte of a double-byte character, else 0. Counting back over bytes that could pair keeps the answer
// right where trail bytes fall in the lead-byte range.
int isleadpos(const char* start, const char* p);
// 1 when p holds the second byte of a double-byte character, else 0.
int istrailpos(const char* start, const char* p);

}  // namespace base
