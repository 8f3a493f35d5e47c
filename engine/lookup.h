// Dictionary lookup: what the dictionary chain says about one exact word form. Searches the user,
// technical and basic dictionaries in that order, reads the entry's part of speech and
// translations, follows reference entries, registers the record's comment and appends the
// translation of an idiom that continues in the text after the word (engine/idiom.h).
// Also `addending`, the small editor of Japanese translation endings.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/text.h"

namespace engine {

// What joins an attached idiom's translation to the word's: 見る++>を見る.
inline constexpr std::string_view kIdiomMark = "++>";

// Looks `word` up in the chain. The three outputs are cleared first; on success they hold the part
// of speech (empty for an idiom found without a word entry), the first and the second translation
// (cut at their buffers when an ending or an idiom makes them longer). A reference entry's endings
// are applied to its target's translations before any idiom translation is appended after "++>"
// (I switch 2). Returns 1 found, 0 not.
// Leaves the current dictionary at the one of the last entry read. Recursive for references, so a
// reference cycle ends in output::StackOverflow, which is not caught here. Traced as "lookup".
int lookup(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second);

// The word form under which the last successful lookup found its entry (for a reference, its
// target, not the reference; for an idiom found without a word entry, its first word).
const base::Text256& last_entry();
// Where that entry's record stands; dictionary -1 when the entry is no one record (a split).
struct EntryPlace {
  int dictionary = -1;
  std::uint32_t record_offset = 0;
};
EntryPlace last_entry_place();
// Names the entry a translation came from, for the translation steps that join several (a split).
void set_last_entry(std::string_view form);
// The headword of the record at `place` as the dictionary writes it ("the" for the form "The"),
// read from its text; `form` itself when the record cannot be read, its headword holds a
// wildcard or is not `form` but for ASCII case. The dictionary's text stream is put back where
// it stood.
base::Text256 entry_headword(EntryPlace place, std::string_view form);

// `lookup` whose search for the word's own entry starts at dictionary `first_dictionary` (0 user,
// 1 technical, 2 basic) and passes over the ones before it; references and idioms are followed
// in the whole chain as usual. The grammar rules use it to reach a later entry of a candidate
// when an earlier one has a part of speech that does not fit.
int lookup_from(const char* word, int first_dictionary, base::TextBuf& part, base::TextBuf& first,
                base::TextBuf& second);

// Tries finddic2 in the user, technical and basic dictionary in turn. 1 with the finding
// dictionary current and its text stream right after the headword's terminator; 0 with the basic
// dictionary current. Traced as "finddic".
int finddic(const char* word);
// finddic from dictionary `first_dictionary` on.
int finddic_from(const char* word, int first_dictionary);

// The chain's first entry of `word` as finddic finds it, answered from the look-up memory
// (engine/lookup_memory.h): 1 when there is one, with `reference` telling whether it is a
// reference entry and `target` holding a reference's target (else emptied), and the entry's part
// of speech in `part` when one is given; 0 when there is none; -1 when the memory cannot answer (a
// traced run, the stack near its limit, memory ran out): then ask finddic. May leave another
// dictionary current, as finddic does.
int recall_first_entry(const char* word, base::TextBuf& target, bool& reference, base::TextBuf* part = nullptr);

// Searches the current dictionary only for a word entry whose headword matches `word`; idiom
// entries, deleted slots and headwords ending a line are passed over. 0 when the dictionary is not
// open. On success the text stream stands after the headword's terminator. Traced as "finddic2".
int finddic2(const char* word);

// Edits the end of a Japanese translation by an ending: a plain ending is joined by "_"
// ("った" on 行く gives 行く_った); each leading "#" deletes one character ("#った" gives 行った);
// "$x$" removes the suffix x when present ("$する$した" on 勉強する gives 勉強した); the rest of
// the ending is then appended. Nothing happens for a null or empty ending. The result is cut at the
// capacity of `text`, never inside a double-byte character.
void addending(base::TextBuf& text, const char* ending);

// While set, the first translation takes the second endings: a suffix rule's second ending and a
// reference's second ending go on the first translation as on the second, so that the word's
// first sense reads in the passive or as a gerund (write: 書かれた, making: 作ること). A context
// rule's reading of the next word sets it for that word's translation.
bool first_takes_second_ending();
void set_first_takes_second_ending(bool on);

// `addending` on each part of a translation that carries attached idioms: the word's own
// translation and every idiom translation after a "++>" take the same ending, so that a tense or
// a number reaches the idiom as well (見る++>を見る with "$$^た" gives 見る^た++>を見る^た).
void add_ending_to_each(base::TextBuf& text, const char* ending);

}  // namespace engine
