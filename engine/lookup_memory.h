// The run-wide memory of dictionary look-ups. Through a document the same few thousand words are
// looked up again and again, each in up to three dictionaries, and most of them (with the rule
// candidates of inflected words) are not there at all. What one dictionary holds for a word is
// read once, the long way, and kept here, keyed by the exact bytes of the word: whether it has a
// word entry and what that entry says, and whether the word heads any idiom record there.
//
// Each dictionary's answers are forgotten when that dictionary changes (dictionary_changes moves:
// a file of it opened, closed, written or refreshed, its format or translation columns set);
// everything is forgotten when the character classes or the J switch change, which decide how
// words are cut and compared, or when the memory grows past its budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine::lookup_memory {

// The memory forgets everything when it holds more than this (texts, records and table together).
constexpr std::size_t kBudgetBytes = 1536 * 1024;

// What one dictionary holds for a word.
struct Answer {
  bool found = false;        // a word entry is headed by the word (the first one in probe order)
  bool heads_idiom = false;  // an idiom record's first word is the word
  // The word entry, when found: its record, its fields as read (a reference's part of speech with
  // "=" in front whatever the format's reference mark, and its target) and the translation fields
  // of the dictionary's translation columns, and whether a comment (";") follows them in the record.
  bool reference = false;
  bool has_comment = false;
  std::uint32_t record_offset = 0;
  const char* part = "";
  const char* target = "";
  const char* first = "";
  const char* second = "";
};

// Forgets what no longer holds: a dictionary's answers once it has changed, everything when the
// character classes or the J switch changed or the budget is passed. The answers handed out stay
// valid until the next call: copy what is needed before anything that may call it again.
void check();

// What the three dictionaries hold for one word.
struct Word;

// The record of `word`, made (with nothing known yet) when there is none; nullptr when memory ran
// out. It stays valid until the next check.
Word* word_record(std::string_view word);

// What dictionary `dic` (0..2) holds for the word of `record`, or nullptr when it is not known.
const Answer* find(const Word& record, int dic);

// Keeps `answer` (its texts are copied) as what dictionary `dic` holds for the word of `record`.
// Returns what is kept, or nullptr when memory ran out (nothing kept).
const Answer* keep(Word& record, int dic, const Answer& answer);

// The bytes the memory holds now (for the benchmarks and tests).
std::size_t bytes_held();

}  // namespace engine::lookup_memory
