// `.list`: how a word or an idiom is registered across the dictionary chain, record by record in
// the dictionaries' own text, or what the inflection rules make of it when no dictionary has it.
#pragma once

namespace maintenance {

// Shows, under `heading`, every live record of dictionary `dic` that begins with the first word of
// `text` (only the idiom itself when `text` is an idiom written with "+" that the dictionary
// holds), each whole with its continuation lines, in class 0. Returns 1 when it showed a record,
// 0 otherwise (also when the dictionary is not open). Leaves dictionary `dic` current.
int listdic(int dic, const char* heading, const char* text);

// The `.list` handler, also the display of `.delete` and `.modify` for a key they do not find.
void list_command(const char* argument);

}  // namespace maintenance
