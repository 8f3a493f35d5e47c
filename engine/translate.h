// The translation engine's word entry points: `transword`, the one question the rest of the
// program asks about a word of the text, and `translate`, the recursive decision procedure behind
// it (dictionary entry, inflection rules, splitting into known words, undefined), with
// `naturalize`, the text replacement that polishes a finished translation.
#pragma once

#include "base/text.h"

namespace grammar {
struct ChangeRule;
enum class ChangeTable;
}  // namespace grammar

namespace engine {

// Translates one word form: its dictionary entry (lookup), else a reading by the regular change
// rules, else (X option 2 or 3) a split into two or three known words joined by "-". The three
// outputs are cleared first and assigned; on failure both translations are the word itself or
// empty (U option) and the part of speech has no meaning. `lower_case_allowed` is 1 for a word of
// the text and 0 for a rule's candidate; `part_filter` (null or empty = none) is the set of
// part-of-speech letters a candidate's rule must produce. The X option is restored on return.
// Returns 1 translated, 0 undefined. Traced as "translate"; may throw output::StackOverflow.
int translate(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second,
              int lower_case_allowed, const char* part_filter);

// The per-word entry: folds full-width ASCII to ASCII, translates the word (retrying without a
// final "."), naturalises the translations (N option) and gives an undefined word the part of
// speech "?". When the stack guard abandons the word, the part of speech is "?", the first
// translation "ｽﾀｯｸｴﾗｰ", the second empty, and the X option and analysis depth are as before.
// Outputs are cleared first. Returns 1 translated, 0 undefined or abandoned. Never throws.
int transword(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second);

// The entry that transword's last translation came from: the headword of its dictionary entry
// (the base form an inflected word was reduced to, a reference's target), the entries of a split
// or hyphenated word joined by "-"; empty for an undefined word. The headword is read from the
// dictionary's text at the first call after the word's translation.
const base::Text256& word_entry();

// Builds the user-dictionary line for `word` (its ASCII capitals made small) with part of speech
// `part` and the translations `first` and `second` in the user dictionary's translation columns,
// within 256 bytes and never cutting a double-byte character, and queues it for registration. The
// M switch 3 has the inflection and split steps call it for words understood only through them.
// Queued lines are registered when the word's transword ends normally, outside the translation
// and its stack guard; a word abandoned by the stack guard registers nothing.
void regderived(const char* word, const char* part, const char* first, const char* second);

// Registers one entry line in the user dictionary (the `.insert` handler). Installed by the
// program at start; without one, queued lines are dropped.
using EntryRegistrar = void (*)(const char* line);
void set_entry_registrar(EntryRegistrar registrar);

// Applies the change rules `rules[0..count)` to `translation` in place: the first rule whose
// part-of-speech set shares a letter with `part` and whose search text occurs in the translation
// replaces that first occurrence, then the table is consulted again from its start; at most ten
// replacements. A result longer than the buffer is cut without splitting a double-byte character.
void naturalize(const char* part, base::TextBuf& translation, const grammar::ChangeRule* rules, int count);
// The same with the loaded first or second translation change rules (grammar/rules.h), with the
// same result and trace lines; only the rules that the translation's bytes allow are compared.
void naturalize(const char* part, base::TextBuf& translation, grammar::ChangeTable table);

}  // namespace engine
