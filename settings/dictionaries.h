// Opening and closing the dictionary chain as a whole: the user dictionary with its PARENT and
// GRANDPARENT, the character sets, the level string, the user dictionary's OPTION and COLOR, each
// index, and the grammar rules of the dictionaries.
#pragma once

namespace settings {

// Closes any open chain, then opens the user dictionary `name`, its PARENT and GRANDPARENT, applies
// the user dictionary's OPTION (when announcing) and COLOR, validates or rebuilds each index and
// announces each dictionary when `announce` is nonzero, and loads the grammar rules. Returns 0 when
// the chain is open, 1 when the user dictionary cannot be opened. Afterwards the basic dictionary
// is current.
int opendics(const char* name, int announce);

// Releases the grammar rules and closes every dictionary of the chain.
void closedics();

}  // namespace settings
