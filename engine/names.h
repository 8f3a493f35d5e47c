// Names in the text: a capitalised word inside a sentence that the dictionaries know only as a
// verb (Bash: bash 叩く), or any capitalised word after a title (Brown after Dr.), reads as the name it is, shown as
// written, while capitalised common words (General Public License) and a sentence's first word keep
// their translation. The evidence is the dictionaries' own: an entry written with the capital, the
// parts of speech of the word's entry, and titles (entries such as "Dr." written with a capital
// and a period).
#pragma once

#include <string_view>

#include "base/text.h"

namespace engine {

// The part of speech a name is given: a proper noun.
inline constexpr std::string_view kNamePart = "on";

// What stands before the next word of the text: the word before it in its sentence, or "" when
// the next word begins a sentence (a unit's start, or after a separator that ends a sentence).
// The reader of the text sets it before each word; "" (the state between texts) turns the rule
// off except after nothing, so a word looked up on its own reads as the dictionaries say.
void set_word_before(std::string_view word);
const char* word_before();

// True when the text word `word` (its final period, if any, not counted) reads as a name where it
// stands, by the word before it and the chain:
//  - it begins with a capital A..Z followed by small letters only (not an acronym such as GNU);
//  - it follows a title (a chain entry whose headword has a capital and ends with a period: Dr.,
//    Mr., Prof.), or it stands inside a sentence and either the chain writes it with its capital
//    as a bare name (an entry of part o whose translation is the word itself) or the chain's entry
//    of the word has verb readings only (a capitalised adjective inside a sentence is mostly a term
//    in title case: Essential packages);
//  - an entry written with the capital that is not a bare name (May 5月, New+York) keeps the word
//    to the dictionaries.
// Searches the chain without registering comments; the current dictionary and the record offsets
// are left as they were. Traced as "name" when the word reads as a name.
bool reads_as_name(const base::TextBuf& word);

// True when the text word `word` has the shape of a name (a capital and small letters, and at
// most a final period), so that its reading may depend on the word before it.
bool shaped_like_name(const base::TextBuf& word);

// True when a translation of the text word `word` is a bare name: a capitalised word (as above)
// of part o translated as itself.
bool is_bare_name(const base::TextBuf& word, const base::TextBuf& part, const base::TextBuf& first);

}  // namespace engine
