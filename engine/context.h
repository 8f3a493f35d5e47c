// Readings by context: a function word whose reading depends on the word after it ("has" before a
// past participle is the perfect tense, not 持つ; "that" before a subject is a conjunction, not
// その). The rules are data, the context rules of the grammar rule files (grammar/rules.h).
#pragma once

#include "base/text.h"

namespace engine {

// When a context rule fits the text word `word` and the words after it at the text position, the
// word's own translations (the text before any "++>") become the rule's and its part of speech the
// rule's; attached idioms stay. The first fitting rule in load order wins. Nothing happens in
// guide mode or without a following word. The current dictionary and the record offsets are left
// as they were. Returns 1 when a rule applied, else 0. Traced as "context" when a rule names the
// word.
int read_in_context(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second);

}  // namespace engine
