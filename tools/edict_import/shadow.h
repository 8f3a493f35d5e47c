// The dictionary that will stand before the large one in a chain (the bundled basic dictionary):
// which headwords it defines and with which translations. A word it defines is found there
// first, so a reference written into the large dictionary must fit the translation found there.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace edict_import {

struct ShadowEntry {
  bool reference = false;  // the headword's first entry is a reference entry
  std::string part;        // part of speech (after "=" for a reference)
  std::string first, second;
};

class ShadowDictionary {
 public:
  // Reads the record lines of a VER 500 dictionary text (`path`, its ".dic") and, when it exists,
  // the MULTI setting of the settings file beside it. False when the text cannot be read.
  bool load(const std::string& path);
  // Adds one record line (tests, and load()).
  void add_line(std::string_view line);
  void set_multi(int multi) { multi_ = multi; }
  // The first word entry or reference of `word` (exact spelling), or nullptr.
  const ShadowEntry* find(const std::string& word) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<std::string, ShadowEntry> entries_;
  int multi_ = 2;
};

}  // namespace edict_import
