// Inflection analysis: reduces an inflected or derived English word to dictionary forms by the
// regular change rules, finds one the dictionaries know with an agreeing part of speech, and
// conjugates its translation by the rule's endings. The rule cursor, the analysis depth and the
// level table are the engine state of one word's translation; every nested analysis saves and
// restores the cursor.
#pragma once

#include <string_view>

#include "base/scoped.h"
#include "base/text.h"
#include "grammar/rules.h"

namespace engine {

// Slots of the level table; the analysis never goes deeper than this.
constexpr int kLevelSlots = 9;
constexpr int kDepthLimit = 9;

// The rule cursor: index (rule number - 1) of the rule that the next applysyn examines first.
int rule_cursor();
void set_rule_cursor(int position);

// The analysis depth: 0 outside word translation, 1 while transword translates a word, one more
// for each nested level of inflection analysis.
int analysis_depth();
void set_analysis_depth(int depth);

// Level table slot k (0..8): the word form analysed at depth k + 1. Slot 0 is the word as
// written (set by transword). Out-of-range slots are ignored / read as "".
void set_level_word(int slot, std::string_view word);
const char* level_word(int slot);

// Apply the rule under the cursor to `word` as a suffix or prefix rule. 1 with the dictionary form
// in `candidate`, else 0 (candidate emptied). 0 when the cursor is not on a rule.
int synsuffix(const char* word, base::TextBuf& candidate);
int synprefix(const char* word, base::TextBuf& candidate);

// Examines rules from the cursor onward and returns 1 with the first candidate, leaving the cursor
// on the rule that made it (advance it by one to ask for the next); 0 when no further rule applies
// (candidate empty, cursor past the last rule). Only rules that can meet the word's outer byte are
// examined (grammar/rules.h).
// Conjugation rules (s, p) are passed over unless `lower_case_allowed`; a non-empty `part_filter`
// passes over rules whose inflected part of speech shares no letter with it; a candidate equal to
// a level-table slot from `first_level` up to the current depth less one is passed over.
// Shows the SYN, SYN1 lines and the level-1 progress line by the trace level.
int applysyn(const char* word, base::TextBuf& candidate, int first_level, int lower_case_allowed,
             const char* part_filter);

// Hands each form that one regular change rule (conjugation rules included, no filter) makes of
// `word` to `take`, in rule order, until `take` returns false or no rule is left; while `take` runs,
// rule_cursor() is the index of the rule that made the form. The rule cursor of the translation
// under way is put back however the walk ends.
template <typename Take>
void each_rule_form(const char* word, Take&& take) {
  if (grammar::syn_rule_count() <= 0) return;
  const base::ScopedValue<int> cursor(rule_cursor(), set_rule_cursor, 0);
  base::Text256 candidate;
  while (applysyn(word, candidate, analysis_depth(), 1, "")) {
    if (!take(candidate)) return;
    set_rule_cursor(rule_cursor() + 1);
  }
}

// The inflection step of translate: 1 with the word's part of speech and translations when some
// rule leads to a dictionary form with an agreeing part of speech, else 0 (outputs unchanged).
// Candidates are translated with engine::translate (X 1, no conjugation rules, the rule's base part
// of speech as filter), or looked up directly at X 0. Saves and restores the rule cursor; shows the
// SYN2, SYN3 lines at trace level 2 or more.
int syntrans(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second, int lower_case_allowed,
             const char* part_filter);

}  // namespace engine
