// Reference entries for irregular English forms: "went =v go #った #った" sends a lookup of the
// form to its base and turns the base's translations into the fitting Japanese form.
#pragma once

#include <string>
#include <vector>

#include "tools/edict_import/builder.h"
#include "tools/edict_import/shadow.h"
#include "tools/edict_import/wordnet.h"

namespace edict_import {

// Ending specs for the inflections that do not depend on a verb class; empty means the base's
// translation is used as it is. The defaults are those of the bundled basic dictionary's rules:
// no plural marker, 大きいほう for a comparative, 大きい(最上級) for a superlative.
struct EndingOptions {
  std::string plural;
  std::string comparative = "$$ほう";
  std::string superlative = "$$(最上級)";
};

struct ReferenceRecord {
  std::string word;           // the irregular form
  char letter = 0;            // its part of speech
  std::string target;         // the base form
  std::string first, second;  // ending specs for the first and second translation ("" = none)
};

// One reference for each irregular form whose base is a word entry of the same part of speech
// (its first or second),
// in `words` or, when the base is defined there, in `shadow` (the dictionary that a lookup of the
// base reaches first); the endings are made for the translations found in that place, verb
// classes of a shadow's translations are taken from `classes`. No reference is made for a form
// that is a headword of the shadow, nor when the verb's ending cannot be told (a base whose
// second part of speech is the verb keeps its first translation as it is). A word entry of the
// form in `words` stays when its score is at least kStrongRecord (a common word of a content part
// of speech: "left" stays 左) and, given `lexicon`, WordNet lists the form as a word of that part
// of speech ("setting" 場面 stays, "getting" 頂戴 does not); a weaker one ("went" as an honorific
// expression) gives way to the reference and is removed from `words`. The first exception of a
// form wins.
constexpr double kStrongRecord = 60;

// Removes the word entries of `words` that are regular inflections of another headword (of
// `words` or `shadow`) and are weak (below kStrongRecord, or not a WordNet word of their part of
// speech when `lexicon` is given): "died" as a rare noun would otherwise be found before the
// grammar rules reduce it to "die". Strong ones stay ("interesting" 面白い).
// Returns the number removed.
std::size_t drop_regular_forms(std::vector<WordRecord>& words, const ShadowDictionary* shadow,
                               const Lexicon* lexicon = nullptr);

// The base forms that the regular English endings could have made `word` from: "tried" gives
// "try", "tri" and "trie"; "stopping" gives "stopp", "stoppe" and "stop".
std::vector<std::string> regular_bases(const std::string& word);

std::vector<ReferenceRecord> make_references(std::vector<WordRecord>& words, const std::vector<Exception>& exceptions,
                                             const ShadowDictionary* shadow, const VerbClasses& classes,
                                             const EndingOptions& endings, const Lexicon* lexicon = nullptr);

}  // namespace edict_import
