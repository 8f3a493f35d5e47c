// Undefined words: what happens, by the M switch, to a word that no dictionary knows before it is
// laid out, and the last undefined word that the line editor can paste.
#pragma once

#include "base/text.h"

namespace driver {

// Called right after transword reported "not found" for `word`; may translate the word again
// and so refill the three result texts. Always remembers the word as the last undefined word.
void handle_undefined_word(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second);

// The last undefined word (256 bytes): the line editor's, which ^U pastes.
const base::Text256& last_undefined_word();

}  // namespace driver
