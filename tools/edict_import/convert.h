// Character work of the importer: EDICT's EUC-JP converted to Shift-JIS (code page 932) through
// iconv, and the checks that keep a converted text readable as one field of a dictionary record.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace edict_import {

// One iconv conversion from EUC-JP to code page 932, reused for every text of a run.
class EucToSjis {
 public:
  EucToSjis();
  ~EucToSjis();
  EucToSjis(const EucToSjis&) = delete;
  EucToSjis& operator=(const EucToSjis&) = delete;

  // False when the platform has no such conversion; convert() then always fails.
  bool ready() const;
  // Converts `euc` into `out`. False when the text is not valid EUC-JP or holds a character that
  // has no code-page 932 form (JIS X 0212 kanji, for example); `out` is then empty. A word that
  // lost a character would be a different word, so the caller drops the whole text.
  bool convert(std::string_view euc, std::string& out);

 private:
  void* cd_;
};

// True when the Shift-JIS text `sjis` reads back unchanged as one translation field: not empty,
// valid Shift-JIS, and no character that the dictionary readers turn into a separator or a mark
// (blanks, tabs, ";", "_", "+", "-", "#", "$", "\", control bytes, the ideographic space, comma,
// full stop and corner brackets, half-width katakana and punctuation, and the full-width forms of
// the ASCII marks, which the readers fold to ASCII).
bool field_safe(std::string_view sjis);

// The text with ASCII capitals made small.
std::string ascii_lower(std::string_view s);
// True when `s` ends with `tail` (byte for byte; for ASCII text).
bool has_suffix(std::string_view s, std::string_view tail);

// Characters (not bytes) of a Shift-JIS text; a broken lead byte counts as one.
std::size_t sjis_characters(std::string_view sjis);
// Kanji (JIS X 0208 rows 16 and up, code 0x889F and above) in a Shift-JIS text.
std::size_t sjis_kanji(std::string_view sjis);
// True when the text holds a second-level kanji (code 0x989F and above): rarer characters, for
// which the kana reading is the safer translation of an uncommon word.
bool sjis_has_rare_kanji(std::string_view sjis);
// True when byte position `pos` of a Shift-JIS text starts a character (or is its end).
bool sjis_boundary(std::string_view sjis, std::size_t pos);
// The code of the last character of a Shift-JIS text (lead * 256 + trail, or the byte), 0 when empty.
unsigned sjis_last(std::string_view sjis);

}  // namespace edict_import
