// The run-wide memory of the idiom search. Through a whole document the search asks the same
// questions about the same few thousand words: which idiom records a headword has in each
// dictionary of the chain, with their keys, and what the regular change rules and the reference
// entries make of a word of the text. The answers are kept here, keyed by the exact bytes of the
// word, and all forgotten at once when a file of the chain has been opened, closed or written since,
// the rules have been read again, the character classes or the J switch have changed, or the
// memory has grown past its budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine::word_memory {

// The memory forgets everything when it holds more than this (texts, lists and table together).
constexpr std::size_t kBudgetBytes = 1536 * 1024;

// What the rules and the references make of one text word.
struct Forms {
  bool complete = false;  // false: more rule candidates than are kept
  int count = 0;          // rule candidates, in rule order
  const char* const* candidates = nullptr;
  const char* target = nullptr;  // the reference entry's target, or nullptr
  // The word keys (base::word_key) of the word, the candidates and the target: an idiom element
  // whose key is none of them cannot match the word. any_key: some form has no key (a wildcard), or
  // the candidates are not complete, so that any element may match.
  bool any_key = true;
  int key_count = 0;
  const std::uint32_t* keys = nullptr;
  // Whether the word's entry makes it a pronoun (the idiom search asks it), once asked: -1 not yet.
  mutable std::int8_t pronoun = -1;
};

// One idiom record of a headword.
struct Idiom {
  std::uint32_t record_offset = 0;  // the record in its dictionary's text file
  std::uint32_t fields_offset = 0;  // where its translation fields start, after the key
  const char* key = nullptr;        // the elements after the headword, as read ("down", "the+wayside")
  // The word key (base::word_key) of the first element after the headword, when it has one.
  bool has_first_key = false;
  std::uint32_t first_key = 0;
  // The word key of the second element, when the first has a key and the second has one too.
  bool has_second_key = false;
  std::uint32_t second_key = 0;
};

// The idiom records of one headword in the three dictionaries, in probe order: those of dictionary
// d are idioms[start[d] .. start[d + 1]).
struct Idioms {
  const Idiom* idioms = nullptr;
  int start[4] = {0, 0, 0, 0};
};

// Forgets everything when what is kept no longer holds or the budget is passed. The answers handed
// out stay valid until the next call: call it only where none of them is in use (at the start of an
// outermost idiom search).
void check();

// Counts the times the memory has forgotten everything: what was handed out under another count
// is gone.
std::uint64_t generation();

// What is kept for `word`, or nullptr.
const Forms* find_forms(std::string_view word);
const Idioms* find_idioms(std::string_view word);

// Keeps the forms of `word`: `count` candidates, the target (nullptr for none), whether the
// candidates are complete, and the `key_count` word keys of the forms (any_key: not every form has
// one). Returns what is kept; nullptr when memory ran out (nothing kept).
const Forms* add_forms(std::string_view word, const std::string_view* candidates, int count, bool complete,
                       const char* target, const std::uint32_t* keys, int key_count, bool any_key);

// Keeps the idioms of `word`: `count` records whose keys are `keys`, dictionary d's from
// start[d] to start[d + 1]. The records' `key` members are ignored; the keys are copied.
const Idioms* add_idioms(std::string_view word, const Idiom* records, const std::string_view* keys, const int start[4]);

// A number that changes whenever what is kept here would be forgotten for a change of the chain,
// its rules, the character classes or the J switch, read at the call: other memories of the engine
// compare it.
std::uint64_t stamp();

// The bytes the memory holds now (for the benchmarks and tests).
std::size_t bytes_held();

}  // namespace engine::word_memory
