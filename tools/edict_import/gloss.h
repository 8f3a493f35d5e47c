// English headwords and idiom keys from EDICT glosses, and how a sense's part-of-speech codes
// become the part-of-speech letter and the Japanese form of a translation.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/edict_import/edict.h"

namespace edict_import {

constexpr std::size_t kMaxIdiomWords = 4;   // longer glosses are phrases, not idioms
constexpr std::size_t kMaxWordLength = 40;  // longer "words" are not English headwords

// The key a gloss gives: one word (a headword) or several (an idiom key, "*" for a placeholder
// such as "one's" between two words).
struct GlossKey {
  std::vector<std::string> words;
  bool verb = false;                 // the gloss began with "to "
  bool annotated = false;            // parenthesised annotations were removed
  bool annotated_inside = false;     // ... and one of them stood before other words of the gloss
  bool placeholder_dropped = false;  // a trailing "something", "someone", ... was dropped

  bool idiom() const { return words.size() > 1; }
  // The words joined by "+": "run", "take+care+of".
  std::string key() const;
};

// Makes the key of one gloss (ASCII, as EDICT writes them): annotations in parentheses, quotes,
// trailing "!" and "?", a leading "to " (which marks a verb) and a leading article are removed;
// a hyphenated word stays one word (e-mail); "one's", "someone", "something" and the like become "*" between words
// and are dropped at the end. False when no key can be made: non-ASCII text, marks that cannot
// stand in a headword (commas, digits at the start of a word, "don't"), more than kMaxIdiomWords
// words, a key that starts with a placeholder.
bool normalize_gloss(std::string_view gloss, GlossKey& out);

// English word lists by part of speech (the lemmas of WordNet's index files), used to tell an
// adjective or adverb gloss from a noun where the Japanese codes allow both.
class Lexicon {
 public:
  // Reads index.noun, index.verb, index.adj and index.adv of `dir`; false when none was readable.
  bool load(const std::string& dir);
  // Adds a lemma directly (tests); `letter` is n, v, a or d.
  void add(char letter, std::string_view word);
  // True when `word` (any case) is a lemma of the letter's list.
  bool has(char letter, std::string_view word) const;
  // True when `word` is a lemma of any of the four lists.
  bool known(std::string_view word) const;
  // The verb lemmas.
  const std::unordered_set<std::string>& verbs() const { return verb_; }
  // True when no lemma has been read or added.
  bool empty() const { return noun_.empty() && verb_.empty() && adj_.empty() && adv_.empty(); }
  // True when the idiom key `key` ("fall+fast+asleep", "take+*+for+granted") is a multi-word
  // lemma of the lists (fall_asleep style, or hyphenated as well-known), its placeholders left out.
  bool phrase(std::string_view key) const;

  // Reads cntlist.rev of `dir`: how often each lemma was met as each part of speech in WordNet's
  // sense-tagged texts. False when it cannot be read.
  bool load_counts(const std::string& dir);
  // Adds `count` uses of `word` as `letter` (tests).
  void add_count(char letter, std::string_view word, unsigned count);
  // The share (0..1) of `word`'s tagged uses that are of part of speech `letter`; -1 when the
  // word was met fewer than kMinTaggedUses times.
  double usage_share(char letter, std::string_view word) const;
  static constexpr unsigned kMinTaggedUses = 5;

 private:
  struct Uses {
    unsigned n = 0, v = 0, a = 0, d = 0;
  };
  std::unordered_set<std::string> noun_, verb_, adj_, adv_;
  std::unordered_map<std::string, Uses> uses_;
};

// How a sense renders a gloss key: the part-of-speech letter of the bundled dictionaries (n noun,
// v verb, a adjective, d adverb, p preposition or particle, c conjunction, r pronoun, m numeral,
// i interjection),
// the verb class for endings, the Japanese suffix that makes the translation read as that part of
// speech (する after a noun used as a verb, な, の, たる after adjectival nouns), and a score
// penalty for senses that rarely give a standalone translation (affixes, particles, expressions).
struct Rendering {
  char letter = 0;  // 0: the gloss gives no translation in this sense
  VerbClass verb = VerbClass::kNone;
  std::string suffix;
  int penalty = 0;
};

Rendering render(const Sense& sense, const GlossKey& key, const Lexicon& lexicon);

// Score penalty of one EDICT tag (archaic, vulgar, slang, a specialised field, a dialect, ...).
int tag_penalty(std::string_view tag);

}  // namespace edict_import
