// Dictionary maintenance of single entries: `.insert`, `.delete` and `.modify`, the dictionary
// number token that chooses the dictionary, and the entry search and deletion that the list and
// merge commands share. Records are appended at the end of the text and deleted records are
// marked in place; the text is never rewritten. Every change runs inside a DictionaryChange
// (maintenance/change.h).
#pragma once

#include <cstdint>

namespace maintenance {

// The dictionary an argument names, with the texts its messages show.
struct DictionaryNumber {
  int dic = 0;              // 0 user, 1 technical, 2 basic
  const char* suffix = "";  // "", " .2" or " .3", shown in the usage lines
  const char* name = "";    // "ユーザー辞書", "専門用語辞書", "基本辞書" or "無効な辞書番号"
};

// Reads the optional dictionary number token at the cursor (a "." directly followed by a digit;
// only the first digit counts) and moves the cursor past its digits and the blanks and tabs after
// them. Without a token, with ".1", or with a number that is not valid or names a dictionary that
// is not open, the user dictionary is meant (the name then says "無効な辞書番号").
DictionaryNumber dicnumber(const char*& cursor);

// 1 when the current dictionary has a live record whose words equal those of `key` (a word, or
// words joined by "+", ended by a blank, tab, line feed or the end), leaving the dictionary's probe
// state (dictionary/index.h) on it; else 0. No other search of the dictionary may run before
// delentry.
int findentry(const char* key);
// Whether the record the dictionary's probe state stands at is in the text where its index slot
// says: the slot holds that offset, and the text there starts a live record line whose first
// word has the slot's hash.
bool found_record_in_place();
// Shows that a change is not made because the index does not match the text (class 2); the run
// then does not end with status 0.
void put_index_mismatch();
// Deletes the record the last successful findentry found: "_" over its first byte, its index slot
// marked deleted, the record count one less. False when a write failed, or when the record is not
// in place (found_record_in_place), when nothing is written.
bool delentry();

// What a caller's own search found for the words of an entry: whether a record has them, and
// where it lies (its text offset and its index slot).
struct FoundRecord {
  bool found = false;
  std::uint32_t offset = 0;
  std::uint32_t slot = 0;
};
// The record on which the current dictionary's last successful search stands, with its text
// offset and index slot (found is true).
FoundRecord found_record();

// Appends `entry` (its words, fields, comment and continuation lines) to dictionary `dic` and
// indexes it, inside a change of that dictionary. Without `searched` it looks for a record with
// the same words and asks whether to replace it; with it, the caller has searched already, and a
// record it found is replaced. A replaced record is deleted once the new one is written. Shows
// the registration message, after the deletion's message naming `replaced_name` when one is
// given and a record was replaced. True when the entry was registered.
bool insert_entry(const DictionaryNumber& number, const char* entry, const FoundRecord* searched,
                  const char* replaced_name = nullptr);

class DictionaryChange;
// Inside a change of the current dictionary: when its record count needs a larger index than it
// has, announces it and rebuilds the index. False when the change cannot go on.
bool ensure_capacity(DictionaryChange& change);

// The command handlers (the argument follows the command word and its blanks). In guide mode each
// shows its two usage lines in class 7 and changes nothing.
void insert_command(const char* argument);
void delete_command(const char* argument);
// Puts the record of the key (or a fresh entry line when there is none) into the line editor as an
// `.insert` line and runs what the user makes of it; the old record is replaced when that line
// registers its entry in the same dictionary, and stays otherwise.
void modify_command(const char* argument);

}  // namespace maintenance
