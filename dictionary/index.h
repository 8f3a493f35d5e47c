// The hash index of a dictionary: an open-addressing table on disk mapping the first word of each
// record to the record's offset in the text. Searches are driven one probe at a time by the caller;
// all operations work on the current dictionary (dictionary/chain.h).
#pragma once

#include <cstdint>

namespace dictionary {

// Hash of the word at the start of `word` (up to its first separator or end); case and full-width
// forms do not change it. An empty word hashes to 0; the result is never 0xFFFFFFFF.
std::uint32_t hashword(const char* word);
// Index capacity N for `records` records: INXSIZE of the current dictionary when it is greater than
// `records`, else the built-in size table. Above 500000 records without a usable INXSIZE it shows
// the two messages and aborts the program.
std::uint32_t sizeinx(std::uint32_t records);
// Prepares a probe sequence for `word`. 1, or 0 when the current dictionary is not open.
int setinx(const char* word);
// Advances to the next slot of interest: 0 when an empty slot is reached (or the sequence has
// visited every position), 1 at a deleted slot, otherwise the character that ended the matching
// record's first word (' ', '+', '\n', ';' or 0xFF; a tab reads as ' '). After a match
// `record_offset` is set and the text stream stands right after that character.
int nextinx(const char* word);
// True when the last probe sequence of the current dictionary ended because it had visited every
// position it can reach without meeting an empty slot (a full or badly sized index).
bool probe_exhausted();
// Shows the message for an index in which `word` finds no free slot (class 2).
void put_index_full(const char* word);
// Shows the message for an index write that the disk refused (class 2).
void put_index_disk_full();
// Stores a slot for the record at `offset` whose first word is `word` and counts the record.
// Returns the word's hash, or 0 when no slot was stored: with the index-full message when the
// index has no reachable free slot, with the disk-full message when the index stream failed to
// write (this slot or an earlier one still in its buffer), and without a message when the word is
// empty or the current dictionary is not open.
std::uint32_t addinx(const char* word, std::uint32_t offset);

}  // namespace dictionary
