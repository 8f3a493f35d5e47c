// The hash index of a dictionary: an open-addressing table on disk mapping the first word of each
// record to the record's offset in the text. Searches are driven one probe at a time by the caller;
// all operations work on the current dictionary (dictionary/chain.h). Each dictionary's probe
// state, where its last search stands, is kept here and written only through this header.
#pragma once

#include <cstdint>

namespace dictionary {

// Where the last search of one dictionary stands (valid from one setinx to the next), and the
// record it found or that was written last.
struct ProbeState {
  std::uint32_t record_offset = 0;  // text offset of the record found or written last
  std::uint32_t position = 0;       // index byte offset of the slot probed last
  std::uint32_t step = 0;           // distance between probes, in bytes
  std::uint32_t word_hash = 0;      // hash of the word being searched
  std::uint32_t visits = 0;         // probes since setinx; bounds a sequence that never meets an empty slot

  bool operator==(const ProbeState&) const = default;
};

// The probe state of dictionary `dic` (0..2; any other number is taken as 0), and the current
// dictionary's.
const ProbeState& probe_state(int dic);
const ProbeState& probe_state();
// The current dictionary's record offset: the record its last search found, or that was written
// last.
std::uint32_t record_offset();
// Sets the current dictionary's record offset to a record found or written other than by a probe
// (an idiom record kept from an earlier search, a record just appended).
void set_record_offset(std::uint32_t offset);
// Makes the record at text offset `offset`, whose index slot is at byte `slot`, the one the
// current dictionary's search stands at, as if a probe had just found it (a record found earlier,
// that is to be deleted now).
void set_found_record(std::uint32_t offset, std::uint32_t slot);
// Back to the probe state of a dictionary that nothing has searched yet (the chain's opener).
void reset_probe_state(int dic);

// Keeps a dictionary's probe state for the length of a scope: put back when the guard ends,
// however the scope is left (also when output::StackOverflow unwinds it). Made by keep_probe_state
// (all of it) and keep_record_offset (the record offset only); keep it in a named variable.
class [[nodiscard]] ProbeStateGuard {
 public:
  ProbeStateGuard(int dic, bool whole);
  ~ProbeStateGuard();
  ProbeStateGuard(const ProbeStateGuard&) = delete;
  ProbeStateGuard& operator=(const ProbeStateGuard&) = delete;

 private:
  int dic_;
  bool whole_;
  ProbeState saved_;
};
// Keeps the whole probe state of dictionary `dic` until the guard ends.
[[nodiscard]] ProbeStateGuard keep_probe_state(int dic);
// Keeps the record offset of dictionary `dic` until the guard ends.
[[nodiscard]] ProbeStateGuard keep_record_offset(int dic);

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
// record_offset() is the record's and the text stream stands right after that character.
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
