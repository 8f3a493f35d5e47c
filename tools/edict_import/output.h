// The large dictionary's files: the dictionary text (VER 500, two translation fields, one record
// a physical line) and its settings file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/edict_import/builder.h"
#include "tools/edict_import/references.h"

namespace edict_import {

// Physical lines are kept within this many bytes, so that the index builder, which reads lines
// in pieces of 255 bytes, never takes a piece of a long line for a record of its own.
constexpr std::size_t kMaxLineBytes = 250;

// The record line of a word or idiom entry (no line feed): "run\tv\t走る\t駆ける\t;他: ...", an
// idiom "take+care+of\t世話をする\t_"; "_" writes an empty field. The comment names the further
// translations with their readings and the readings of the first two; it is shortened, or left
// out, to keep the line within kMaxLineBytes. Empty when even the bare record would not fit.
std::string format_word(const WordRecord& w);
// The record line of a reference entry: "went\t=v\tgo\t#った\t#った".
std::string format_reference(const ReferenceRecord& r);

// Record lines in dictionary order: by the first word ignoring case, a word's own entry before
// the idioms that begin with it, capitals before small letters.
std::vector<std::string> order_records(const std::vector<WordRecord>& words, const std::vector<ReferenceRecord>& refs);

// The index capacity for `records` records: the smallest prime at least twice the count (so the
// table stays at most half full) and at least the smallest built-in size.
std::uint32_t index_size_for(std::size_t records);

struct OutputStats {
  std::size_t records = 0, words = 0, idioms = 0, references = 0, comments = 0, dropped = 0;
  std::uint64_t dic_bytes = 0;
  std::uint32_t index_size = 0;
};

// Writes `base`.dic and `base`.syn. False (with nothing promised about the files) when either
// cannot be written.
bool write_dictionary(const std::string& base, const std::vector<WordRecord>& words,
                      const std::vector<ReferenceRecord>& refs, OutputStats& stats);

// Writes the settings of a user dictionary `user_base` for the chain user -> `parent_name` ->
// `large_name` (the names as the chain looks them up: "largebase", "large"), and an empty
// `user_base`.dic when there is none yet: words registered there are the user's and are kept.
// False when a file cannot be written.
bool write_chain_user(const std::string& user_base, const std::string& parent_name, const std::string& large_name);

// Writes `base`.dic and `base`.syn: the dictionaries `parts` (base paths without extension, in
// the order a chain would search them: the technical dictionary, then the basic one) made into
// one, so that the large chain keeps the bundled chain's order in front of the large dictionary.
// The text holds every line of each part's ".dic" in turn, so a headword of an earlier part is
// found first, as in the bundled chain; the settings keep each part's lines in turn (the rules
// of an earlier part come first) less the keys that describe a single file (VER, MULTI, FORMAT,
// ANNOUNCE, PARENT, GRANDPARENT, INXSIZE), which are written once at the top. False when a
// part cannot be read or a file cannot be written.
bool write_chain_base(const std::string& base, const std::vector<std::string>& parts);

}  // namespace edict_import
