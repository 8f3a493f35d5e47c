// The large dictionary's content: every EDICT gloss that makes an English headword or idiom key
// gives a candidate translation with a score (common entries first, earlier senses and glosses
// before later ones, archaic, vulgar and specialised senses last); each key then keeps its best
// two Japanese words as first and second translation and a few more for its comment.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/edict_import/convert.h"
#include "tools/edict_import/edict.h"
#include "tools/edict_import/gloss.h"
#include "tools/edict_import/shadow.h"

namespace edict_import {

// One Japanese word as it will stand in a translation field (Shift-JIS).
struct Translation {
  std::string text;     // the translation: 走る, 静かな, 勉強する
  std::string reading;  // its kana reading with the same suffix: はしる, しずかな
  VerbClass verb = VerbClass::kNone;
};

// The entry a key ends up with.
struct WordRecord {
  std::string key;  // headword, or idiom key with "+"
  bool idiom = false;
  char letter = 0;  // part of speech of a word entry
  // A second part of speech (0: none), of the second translation: an English word used as two
  // content parts of speech carries the best translation of each, as in the bundled data
  // (fall vn 落ちる 秋), so that the grammar rules of both reach it.
  char second_letter = 0;
  Translation first;
  bool has_second = false;
  Translation second;
  std::vector<Translation> extras;  // further candidates, for the comment
  double score = 0;
};

struct BuildLimits {
  std::size_t idioms_per_word = 40;  // idiom records that may begin with one word
  std::size_t extras = 4;            // further translations named in a comment
  std::size_t max_translation_bytes = 60;
  double min_score = -45;            // candidates below this are not used at all
  double second_part_min_score = 0;  // the best translation of a second part of speech
};

// The Japanese word classes of EDICT: for each Shift-JIS word (kanji and kana spellings, and a
// noun that takes する with and without it), the verb classes its entries give.
using VerbClasses = std::unordered_map<std::string, std::set<VerbClass>>;

class Builder {
 public:
  Builder(const Lexicon& lexicon, EucToSjis& converter, BuildLimits limits = {});

  // Parses one EUC-JP line of EDICT and adds its candidates. False when the line is no entry.
  bool add_line(std::string_view euc_line);
  void add_entry(const EdictEntry& entry);

  // Chooses the translations of every key; the records come out in no particular order.
  std::vector<WordRecord> finish() const;

  const VerbClasses& verb_classes() const { return classes_; }
  // Every candidate of `key`, best first, with its final score: "133.0 v 行く (いく)" (tuning aid).
  std::vector<std::string> explain(const std::string& key) const;
  std::size_t entries() const { return entries_; }
  std::size_t candidates() const { return candidates_; }

 private:
  struct Candidate {
    char letter;
    VerbClass verb;
    std::string text, reading;
    std::string spelling;  // the kanji spelling used, empty for a kana translation
    double score;
    std::uint32_t order;
  };

  double english_fit(const std::string& word, char letter) const;
  void add_candidate(const std::string& key, Candidate c);
  // The candidates of one key, best first, one per word (spellings with one reading merged).
  std::vector<Candidate> ranked(const std::vector<Candidate>& list) const;

  const Lexicon& lexicon_;
  EucToSjis& converter_;
  BuildLimits limits_;
  std::unordered_map<std::string, std::vector<Candidate>> by_key_;
  VerbClasses classes_;
  std::unordered_map<std::string, std::unordered_set<std::size_t>> meanings_;  // gloss lists of each kanji spelling
  std::size_t entries_ = 0;
  std::size_t candidates_ = 0;
  std::uint32_t order_ = 0;
};

// Restores verbs that EDICT gives no gloss of their own (modify, specify, verify) from the noun
// of the action that it does translate: a WordNet verb with no word entry, whose -ication, -ation,
// -ion or -ment noun has a word entry translated by a noun that EDICT uses with する (modification
// 変更), reads as that noun with する (modify 変更する; the noun's second translation likewise).
// Verbs of fewer than five letters are left alone (lie is no lion). Returns the number added.
std::size_t add_derived_verbs(std::vector<WordRecord>& words, const Lexicon& lexicon, const VerbClasses& classes);

// Adds a name entry (part "on", translated as written: Lee on Lee Lee) for each of `names` that
// has no word entry spelled so here or in the shadow dictionary (May 5月), and whose small-letter form is not mostly an
// adjective in WordNet's tagged texts (American, Major, Brown stay words). The engine reads such an entry for a
// capitalised word inside a sentence only, so that "Lee" there is no 風下 while "lee" still is.
// Returns the number added.
std::size_t add_names(std::vector<WordRecord>& words, const std::vector<std::string>& names, const Lexicon& lexicon,
                      const ShadowDictionary* shadow);

}  // namespace edict_import
