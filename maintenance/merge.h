// The whole-dictionary maintenance commands: `.merge` adds the entries of another dictionary text
// to a dictionary of the chain, combined with the entries it already has for the same words;
// `.multiline` and `.singleline` switch its continuation lines between real line breaks (CR LF)
// and "\n" escapes in place, without moving a byte.
#pragma once

namespace maintenance {

void merge_command(const char* argument);
void multiline_command(const char* argument);
void singleline_command(const char* argument);

// Converts, in the current dictionary's text, every pair p1 p2 that is followed by a character
// that does not start a record (class 0, 1 or 2) into r1 r2. False when a write failed.
bool convlines(char p1, char p2, char r1, char r2);

}  // namespace maintenance
