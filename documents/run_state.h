// The program's reset of its run state. The program-wide values are owned by their modules (see
// docs/architecture.md); these two routines put them back to what a fresh run starts with, in the
// owners' own terms, for the start-up and for the commands that close and reopen the chain.
#pragma once

namespace documents {

// Puts back the state that translation leaves between words and units, all of which refers to
// the chain in use: the comment slots (dictionary offsets), the idiom text position, and the
// analysis depth and rule cursor. Call it whenever the chain is closed. (The last undefined word
// is the user's text, not the chain's, and stays.)
void reset_translation_state();

// Puts back everything a run starts with: the chain closed and its rules released, the
// configuration file closed, every option switch at its default (quiet as given), the colour codes,
// guide mode off, the three documents closed, no assist level put aside, no help file, the
// character sets empty, the basic dictionary current, and the translation state above. The
// console (screen size, machine type) and the dictionary directory are left as they are.
void reset_run_state(bool quiet);

}  // namespace documents
