// Readings by context: a function word whose reading depends on the words around it ("has" before
// a past participle is the perfect tense, not 持つ; "that" before a subject is a conjunction, not
// その; "is" before a past participle makes it passive, 書かれる), and the word after it that such
// a rule reads otherwise. The rules are data, the context rules of the grammar rule files
// (grammar/rules.h).
#pragma once

#include "base/text.h"

namespace engine {

// When a context rule fits the text word `word` and the words around it at the text position,
// the word's own translations (the text before any "++>") become the rule's and its part of speech
// the rule's; attached idioms stay. The first fitting rule in load order wins. A rule that says
// how the next word reads leaves that word's reading asked for, until the word is read (see
// read_as_asked). Nothing happens in guide mode or without a following word. The current
// dictionary and the record offsets are left as they were. Returns 1 when a rule applied, else 0.
// Traced as "context" when a rule names the word; at trace level 2 a rule that applies is shown.
int read_in_context(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second);

// Whether a context rule names the text word `word`: read_in_context can read it otherwise only then.
bool context_rule_names(const char* word);

// When a context rule of a word before asked for the reading of this text word (`word`, just
// before the text position), the word reads so: its second translation, edited by the rule's
// ending, becomes its first; a word read through a rule for it ("used" as use + -ed) is translated
// through the grammar rules first. Returns 1 when it read so, else 0.
int read_as_asked(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second);

// Notes the text word just read (`word`, just before the text position) and its part of speech,
// for the rules that test the word before theirs. Nothing is noted in guide mode or without a
// text position.
void note_word_read(const char* word, const base::TextBuf& part);

}  // namespace engine
