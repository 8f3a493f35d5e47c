// The dictionary chain: the in-memory state of the user, technical and basic dictionaries (numbers
// 0, 1, 2; written ".1", ".2", ".3" by users), the current dictionary, the directories they are
// found in, and opening and closing one dictionary with its index validation and announcement.
// Opening the whole chain, which also applies its settings and loads its grammar rules, is
// settings/dictionaries.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/text.h"
#include "platform/stream.h"

namespace dictionary {

constexpr int kUserDictionary = 0;
constexpr int kTechnicalDictionary = 1;
constexpr int kBasicDictionary = 2;
constexpr int kDictionaryCount = 3;

// Buffer sizes of the text and index streams. A look-up reads 8 bytes of the index and a few
// dozen bytes of the text at random places: small buffers keep each refill cheap, and the next
// probe of the same word (at most 528 bytes on) or the rest of the record usually lies inside.
constexpr std::size_t kTextStreamBuffer = 1024;
constexpr std::size_t kIndexStreamBuffer = 512;

// How long a program waits for another one that is changing a dictionary (the advisory lock on
// its text file) before it gives up.
constexpr int kChangeLockWaitMs = 3000;

// One dictionary. It is open when its text stream is open; every operation checks that first.
// The rest of the program reads it through dictionary_state and current_dictionary; each field is
// written by the named functions below (the probe state of a search is dictionary/index's).
struct DictionaryState {
  // Index counts.
  std::uint32_t slot_count = 0;    // N, the index capacity
  std::uint32_t record_count = 0;  // registered records; written to the index at close
  std::uint32_t probe_limit = 0;   // 16 + 8 * slot_count
  std::uint32_t header_count = 0;  // the record count the index header holds, as last read or written

  // Format settings.
  std::uint16_t version = 0;                    // VER (400 when the setting is absent)
  std::uint16_t multi = 1;                      // MULTI, translation fields per entry
  std::uint16_t translation_column = 1;         // first translation field, 1-based, 0 = none
  std::uint16_t second_translation_column = 0;  // second translation field, 0 = none
  long long inxsize = 0;                        // INXSIZE as a decimal number, 0 when absent

  platform::Stream text_stream{kTextStreamBuffer};    // ".dic", binary read/update
  platform::Stream index_stream{kIndexStreamBuffer};  // ".inx", binary read/update
  platform::Stream settings_stream;                   // ".syn", read only

  base::Text256 format_label;  // FORMAT, default "(訳語)"
  base::Text256 base_path;     // dictionary directory + name, without extension

  bool is_open() const { return text_stream.is_open(); }
  // Whether an entry's part-of-speech field marks a reference entry under this dictionary's
  // format version: "d..." below VER 500, "=..." from 500 on.
  bool is_reference_part(std::string_view part) const {
    return !part.empty() && part[0] == (version < 500 ? 'd' : '=');
  }
};

// The state of dictionary `dic` (0..2); any other number is taken as 0.
const DictionaryState& dictionary_state(int dic);
// The current dictionary: the one that single-dictionary operations work on.
const DictionaryState& current_dictionary();
int current_dictionary_number();
// Makes dictionary `dic` current for good (any other number is taken as 0): for opening and
// closing the chain, and for the operations that leave the dictionary they worked on current (a
// search that leaves the dictionary of its match current, a maintenance command its dictionary).
// A change for the length of a scope is switch_dictionary.
void set_current_dictionary(int dic);

// Makes a dictionary current for the length of a scope: the dictionary current before is current
// again when the guard ends, however the scope is left (also when output::StackOverflow unwinds
// it). Made by switch_dictionary; keep it in a named variable.
class [[nodiscard]] DictionarySwitch {
 public:
  explicit DictionarySwitch(int dic);
  ~DictionarySwitch();
  DictionarySwitch(const DictionarySwitch&) = delete;
  DictionarySwitch& operator=(const DictionarySwitch&) = delete;

 private:
  int previous_;
};
// Makes dictionary `dic` current until the guard ends (`const auto current = switch_dictionary(d);`).
// switch_dictionary(current_dictionary_number()) keeps the current dictionary for the scope, for
// a scope whose searches move it.
[[nodiscard]] DictionarySwitch switch_dictionary(int dic);

// The current dictionary's open text file (".dic") and index file (".inx"). Reading a record
// moves the stream's position, and the record readers go on from where a probe left it, so the
// readers and writers of the records use these streams; opening and closing them is this
// module's (opendic, openinx, closedic, and open_index_stream / close_index_stream for an index
// that is built anew).
platform::Stream& text_stream();
platform::Stream& index_stream();
// Opens `path` in `mode` as the current dictionary's index stream (the one open is closed
// first); false when it cannot be opened.
bool open_index_stream(const char* path, const char* mode);
// Closes the current dictionary's index stream (its buffered writes go to the file first).
void close_index_stream();

// The current dictionary's index counts. set_slot_count sets the capacity of an index being built
// and the probe limit that follows from it; set_record_count sets the record count (0 as a build
// starts); count_added_record and count_removed_record count one record indexed or deleted (the
// count never goes below 0); record_count_stored notes that the record count is now what the
// index header holds, after it was written there.
void set_slot_count(std::uint32_t slots);
void set_record_count(std::uint32_t records);
void count_added_record();
void count_removed_record();
void record_count_stored();

// Sets the translation columns of dictionary `dic` (0..2; any other number is taken as 0), as
// `.option B` does: the first and second translation field read from its entries, 1-based, 0 for
// none. Its change rules are stored by column, so they are to be loaded again afterwards.
void set_translation_columns(int dic, std::uint16_t first, std::uint16_t second);

// Moves whenever what dictionary `dic` (0..2; any other number is taken as 0) answers may have
// changed: its text, index or settings file was opened, closed, written or refreshed, or its format
// settings or translation columns were set. What is worked out from its records holds while the
// count stays.
std::uint64_t dictionary_changes(int dic);

// -1 when even the user dictionary failed to open, else the highest number opened (0..2).
int last_open_dictionary();
// Sets what last_open_dictionary answers (-1 for any number outside 0..2); the chain's opener
// calls it.
void set_last_open_dictionary(int dic);
// Sets the base path of dictionary `dic` (one that is not opened takes the user dictionary's).
void set_base_path(int dic, std::string_view base_path);
// True when dictionary `dic` (0..2) is open.
bool dictionary_open(int dic);
// The settings file of dictionary `dic`, or nullptr when it is not open (used by the settings lookup).
platform::Stream* settings_stream(int dic);
// The level string: LEVEL of the configuration file when the chain was opened (empty when
// absent), or what `.level` set since (cut to 255 bytes).
const base::TextBuf& level_string();
void set_level_string(std::string_view level);

// The dictionary directory: empty, or ending in "/". Put in front of dictionary names that are not
// absolute. set_dictionary_directory appends the "/" when `dir` is not empty and lacks it.
const base::TextBuf& dictionary_directory();
void set_dictionary_directory(std::string_view dir);

// The user's own dictionary directory: empty (none, the default), or ending in "/". A dictionary
// name without a directory is opened there when its text file is there, else in the dictionary
// directory. Set for an installed program, whose dictionary directory is read-only.
const base::TextBuf& user_dictionary_directory();
void set_user_dictionary_directory(std::string_view dir);
// While set, a user dictionary found in the dictionary directory (not in the user's own directory,
// nor named by a path) is opened read-only: an installed program whose user cannot have a
// directory of their own must not register words into the dictionary all users share.
void set_shared_user_dictionary_read_only(bool read_only);

// Opens the current dictionary's settings and text files from `name` and reads its format settings.
// Returns 1 when the text file is open, else 0 (with a message when a name was given).
int opendic(const char* name);
// Validates the current dictionary's index (rebuilding it when missing, stale or foreign), reads its
// header and announces it with `label` (no announcement when empty). 1 when ready, 0 when the
// dictionary is not open.
int openinx(const char* label);
// True when the current dictionary's open index is a finished build for its text: the magic, a
// slot count that matches the file's length, a modification time not earlier than the text's, and
// the fingerprint of the text as it is now.
bool index_valid();
// Writes the fingerprint of the current dictionary's text as it is now after the table of
// `index`, an index (or a build of one) of `slots` slots; false when the text cannot be looked at
// or the index refused the write (buffered: flush it before the magic goes in).
bool write_text_fingerprint(platform::Stream& index, std::uint32_t slots);
// Reads slot_count and record_count from the current dictionary's index header and sets
// probe_limit and header_count (all 0 but probe_limit when the header cannot be read, and false).
bool read_index_header();
// Writes dictionary `dic`'s record count into its index (when it differs from what the header
// holds, so that a count another program wrote since is not put back) and closes its files;
// `dic` is current afterwards.
void closedic(int dic);
// Closes every dictionary of the chain; none is open afterwards, and the basic dictionary is current.
void close_chain();

// For the tests of the record readers and the setting lookup, which need one dictionary's format
// or files without opening a chain: sets VER and MULTI of dictionary `dic` as its settings file
// would; opens `path` as its settings file (nullptr only closes the one open); opens `path` in
// `mode` as its text file (a text file that may not be written, say). The program never calls them.
void set_format_for_tests(int dic, std::uint16_t version, std::uint16_t multi);
bool open_settings_file_for_tests(int dic, const char* path);
bool open_text_file_for_tests(int dic, const char* path, const char* mode);

}  // namespace dictionary
