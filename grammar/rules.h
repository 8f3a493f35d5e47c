// The grammar rules of the dictionary chain: the regular change rules (inflection and derivation),
// the first- and second-translation change rules and the context rules, read from the settings files of the user,
// technical and basic dictionary in that order. The rule texts are the program's one allocation:
// loadsyn makes them and freesyn releases them; between the two the tables are read-only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byteset.h"

namespace grammar {

// Capacity of each table, shared by the three dictionaries together.
constexpr int kRuleCapacity = 1000;

// A regular change rule. Every text is NUL-terminated and never null (an empty field is "");
// an absent inflected part of speech is the base part of speech's text.
struct SynRule {
  char kind;                       // 'S'/'s' suffix rule, 'P'/'p' prefix rule; capital = derivation
  const char* base_part;           // part-of-speech letters the dictionary form must have
  const char* pattern;             // ending (suffix) or beginning (prefix) of the inflected word
  const char* replacement;         // what replaces the pattern to give the dictionary form
  const char* first_ending;        // ending for the first translation
  const char* second_ending;       // ending for the second translation
  const char* inflected_part;      // part of speech of the inflected word
  std::size_t pattern_length = 0;  // bytes of `pattern`, kept so matching needs no strlen
  // The bytes a word can have where the pattern's outer end meets it (its last byte for a suffix
  // rule, its first for a prefix rule); a word with any other byte there cannot match.
  base::ByteSet edge_bytes = base::ByteSet::all();
};

// A first- or second-translation change rule.
struct ChangeRule {
  const char* part_set;     // applies when the word's part of speech shares a letter with it
  const char* search;       // text to find in the translation
  const char* replacement;  // replaces the first occurrence of `search`
};

// A context rule: the reading of a text word that depends on the words around it. Function words
// such as "have" and "that" read one way before a past participle or a subject and another way
// elsewhere, which no lookup of the word alone can tell. A rule applies to a text word that its
// `word` matches (wordcmp) when the next word of the same sentence (only blanks between), after
// passing over up to three words whose reading has only `skip_parts` letters, reads with a part of
// speech sharing a letter with `next_parts` (having only letters of it when it starts with "!")
// and, when `next_ending` is not empty, with a first-translation ending that ends in it (its
// ending by rule or reference: "gone" reads by the reference ending #った, "finished" by the -ed
// rule's ending). A `next_ending` of "=" asks for a word found as written, not through a rule or a
// reference; one that starts with "~" asks for a first translation that ends in the rest ("~月":
// a month). A word found as an entry that does not fit is read once more through the rules
// ("used", an adjective entry, is also use + -ed). When `before_parts` is not empty, the word
// before in the same sentence (only blanks between) must have read with a part of speech sharing a
// letter with it ("!" as for `next_parts`). The word then reads `first` and `second` with the part
// of speech `part` (its own part of speech when empty); `next_reads`, when not empty, is how the
// next word that fitted reads: "2" takes its second translation as its first, and the text after
// the "2", an ending (engine::addending), edits it ("2#る": 書かれた gives 書かれる).
struct ContextRule {
  const char* word;
  const char* part;
  const char* skip_parts;
  const char* next_parts;
  const char* next_ending;
  const char* first;
  const char* second;
  const char* before_parts = "";
  const char* next_reads = "";
};

// The regular change rules that can meet a word by its outer byte: the suffix rules whose
// edge_bytes hold the word's last byte and the prefix rules whose edge_bytes hold its first, as
// indexes into syn_rules() in rule order. Valid until the rules change.
struct RuleList {
  const std::uint16_t* rules = nullptr;
  int count = 0;
};
RuleList suffix_rules_ending_in(unsigned char last);
RuleList prefix_rules_starting_with(unsigned char first);
// The context rules whose word can match a text word beginning with `first`, as indexes into
// context_rules() in rule order. Valid until the rules change.
RuleList context_rules_starting_with(unsigned char first);

// The two tables of translation change rules.
enum class ChangeTable { kFirst, kSecond };

// A set of rule numbers (indexes 0..kRuleCapacity-1) of one table.
class RuleSet {
 public:
  void clear() {
    for (std::uint64_t& w : words_) w = 0;
  }
  void add(int i) { words_[static_cast<unsigned>(i) >> 6] |= std::uint64_t{1} << (i & 63); }
  // The smallest index at or after `from` in the set, or kRuleCapacity when there is none.
  int next(int from) const;

 private:
  static constexpr int kWords = (kRuleCapacity + 63) / 64;
  std::uint64_t words_[kWords] = {};
};

// The bytes of a text: all of them, and those that stand as single-byte characters (a byte is
// one in "する^た" when it does not belong to a double-byte character, read from the start).
struct TextBytes {
  base::ByteSet bytes;
  base::ByteSet singles;
  static TextBytes of(const char* text);
};

// Sets in `out` (cleared first) the rules of `table` that can change the translation `text` of a
// word whose part of speech has the bytes `part`: those whose search text is not empty, has no byte
// and no single-byte character that the translation lacks, and whose part-of-speech set shares a
// byte with `part`. Every rule that naturalisation could apply is among them. The rules are kept
// indexed by one single-byte character of their search text (such as the ending marks "^" and "_",
// which few translations hold) or else by its byte that the fewest rules hold, so that only the
// rules of the characters and bytes the translation holds are examined.
void candidate_change_rules(ChangeTable table, const TextBytes& text, const base::ByteSet& part, RuleSet& out);

// Counts every change of the tables (loadsyn, readsyn, freesyn), so that what was worked out from
// the rules can tell that it is out of date.
std::uint64_t rules_generation();

// Empties the four tables, then reads the rules of the user, technical and basic dictionary with
// readsyn, each made the current dictionary while its file is read; the current dictionary is
// current again afterwards.
void loadsyn();
// Reads the current dictionary's settings file from its start to its end and appends its rules.
// A dictionary without an open settings file adds nothing. A full table gets a message for each
// further rule line of its kind.
void readsyn();
// Releases every rule text and sets the four counts to 0.
void freesyn();

// The regular change rules in load order; rule number = index + 1.
const SynRule* syn_rules();
int syn_rule_count();
// The first- and second-translation change rules in load order.
const ChangeRule* first_change_rules();
int first_change_count();
const ChangeRule* second_change_rules();
int second_change_count();
// The context rules in load order.
const ContextRule* context_rules();
int context_rule_count();

}  // namespace grammar
