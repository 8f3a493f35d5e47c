// The grammar rules of the dictionary chain: the regular change rules (inflection and derivation)
// and the first- and second-translation change rules, read from the settings files of the user,
// technical and basic dictionary in that order. The rule texts are the program's one allocation:
// loadsyn makes them and freesyn releases them; between the two the tables are read-only.
#pragma once

#include <cstddef>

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
  const char* first_ending;        // ending spec for the first translation
  const char* second_ending;       // ending spec for the second translation
  const char* inflected_part;      // part of speech of the inflected word
  std::size_t pattern_length = 0;  // bytes of `pattern`, kept so matching needs no strlen
};

// A first- or second-translation change rule.
struct ChangeRule {
  const char* part_set;     // applies when the word's part of speech shares a letter with it
  const char* search;       // text to find in the translation
  const char* replacement;  // replaces the first occurrence of `search`
};

// Empties the three tables, then reads the rules of the user, technical and basic dictionary with
// readsyn, each made the current dictionary while its file is read. Leaves the basic one current.
void loadsyn();
// Reads the current dictionary's settings file from its start to its end and appends its rules.
// A dictionary without an open settings file adds nothing. A full table gets a message for each
// further rule line of its kind.
void readsyn();
// Releases every rule text and sets the three counts to 0.
void freesyn();

// The regular change rules in load order; rule number = index + 1.
const SynRule* syn_rules();
int syn_rule_count();
// The first- and second-translation change rules in load order.
const ChangeRule* first_change_rules();
int first_change_count();
const ChangeRule* second_change_rules();
int second_change_count();

}  // namespace grammar
