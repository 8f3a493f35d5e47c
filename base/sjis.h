// Code-page 932 (Shift-JIS) byte predicates and character conversions shared by every module.
// Bytes are taken as unsigned; a double-byte character is a lead byte followed by a trail byte.
// A 16-bit character code has the lead byte in the high half (0x82A0 is "あ").
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace base {

constexpr bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
constexpr bool is_trail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }
constexpr bool is_lead(char c) { return is_lead(static_cast<unsigned char>(c)); }
constexpr bool is_trail(char c) { return is_trail(static_cast<unsigned char>(c)); }

// Half-width katakana letters 0xA6..0xDF (0xA1..0xA5 are half-width punctuation).
constexpr bool is_halfwidth_katakana(unsigned char c) { return c >= 0xA6 && c <= 0xDF; }

// Bytes taken by the character at p: 2 for a lead byte followed by a byte, otherwise 1.
// A lead byte just before the terminator is a single (broken) byte, so stepping never passes the NUL.
constexpr std::size_t sjis_length(const char* p) { return (is_lead(p[0]) && p[1] != '\0') ? 2 : 1; }
// The same for the character at index i of `s`, which need not end in NUL: a lead byte that is the
// last byte of `s` is a single (broken) byte.
constexpr std::size_t sjis_length(std::string_view s, std::size_t i) {
  return (is_lead(s[i]) && i + 1 < s.size()) ? 2 : 1;
}

// The code of the character at p: lead * 256 + next byte for a double-byte character, the byte
// itself otherwise (also for a lead byte just before the terminator).
constexpr unsigned sjis_code(const char* p) {
  return sjis_length(p) == 2
             ? (static_cast<unsigned>(static_cast<unsigned char>(p[0])) << 8) | static_cast<unsigned char>(p[1])
             : static_cast<unsigned char>(p[0]);
}

// The one-byte digits and ASCII letters. Any integer type: a byte (char or unsigned char) or a
// character code, which is compared whole, so that a double-byte code is never taken for a letter.
template <std::integral C>
constexpr bool is_digit(C c) {
  return c >= '0' && c <= '9';
}
template <std::integral C>
constexpr bool is_ascii_upper(C c) {
  return c >= 'A' && c <= 'Z';
}
template <std::integral C>
constexpr bool is_ascii_lower(C c) {
  return c >= 'a' && c <= 'z';
}
template <std::integral C>
constexpr bool is_ascii_letter(C c) {
  return is_ascii_upper(c) || is_ascii_lower(c);
}
// ASCII case folding: a capital A..Z becomes its small letter (ascii_lower), a small letter its
// capital (ascii_upper); every other value comes back unchanged.
template <std::integral C>
constexpr C ascii_lower(C c) {
  return is_ascii_upper(c) ? static_cast<C>(c + ('a' - 'A')) : c;
}
template <std::integral C>
constexpr C ascii_upper(C c) {
  return is_ascii_lower(c) ? static_cast<C>(c - ('a' - 'A')) : c;
}
// The same for the one-byte letters of a NUL-terminated Shift-JIS text, in place: the trail bytes
// of double-byte characters (which may look like letters) are left alone.
void ascii_lower_text(char* s);
void ascii_upper_text(char* s);
// Whether two NUL-terminated byte strings are equal when ASCII case is ignored, byte by byte: for
// names whose encoding is not known (file names on disk) and for ASCII keys and values.
bool equal_ignoring_case(const char* a, const char* b);

// Hiragana: 0x829F..0x82F1.
constexpr bool is_hiragana(unsigned code) { return code >= 0x829F && code <= 0x82F1; }
// Full-width katakana: 0x8340..0x8396 without the unused 0x837F.
constexpr bool is_katakana(unsigned code) { return code >= 0x8340 && code <= 0x8396 && code != 0x837F; }
// The ideographic (full-width) space 0x8140.
constexpr bool is_fullwidth_space(unsigned code) { return code == 0x8140; }
// Full-width capitals Ａ..Ｚ (0x8260..0x8279) become ａ..ｚ (0x8281..0x829A); other codes are unchanged.
constexpr unsigned fullwidth_upper_to_lower(unsigned code) {
  return (code >= 0x8260 && code <= 0x8279) ? code + 0x21 : code;
}

// The ASCII byte 0x20..0x7E whose full-width form is `code` (0x8140 space, Ａ, ０, ！, ￥ for '\',
// ￣ for '~', ...), or 0 when the code is not one of those 95 forms.
char fullwidth_to_ascii(unsigned code);
// The full-width form of a printable ASCII byte 0x20..0x7E, or 0 for any other byte.
unsigned ascii_to_fullwidth(char c);

// The first occurrence of character `ch` in s, stepping character by character so that a trail byte
// never matches a single-byte character. `ch` is a byte or a 16-bit double-byte code; 0 finds the
// terminator. Returns nullptr when absent.
const char* sjis_strchr(const char* s, unsigned ch);
char* sjis_strchr(char* s, unsigned ch);

// A JIS X 0208 row-cell code (both bytes 0x21..0x7E) as a Shift-JIS code; 0 when the code is not a
// valid row-cell pair.
constexpr unsigned jis_to_sjis(unsigned jis) {
  unsigned row = (jis >> 8) & 0xFF;
  unsigned cell = jis & 0xFF;
  if (jis > 0xFFFF || row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E) return 0;
  unsigned lead = ((row + 1) >> 1) + (row <= 0x5E ? 0x70 : 0xB0);
  unsigned trail;
  if (row & 1)
    trail = cell + (cell >= 0x60 ? 0x20 : 0x1F);
  else
    trail = cell + 0x7E;
  return (lead << 8) | trail;
}

}  // namespace base
