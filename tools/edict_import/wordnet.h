// WordNet's exception lists (verb.exc, noun.exc, adj.exc, adv.exc): one irregular form a line,
// followed by its base forms ("went go", "children child", "better good well").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace edict_import {

struct Exception {
  char letter = 0;  // the list's part of speech: v, n, a or d
  std::string inflected;
  std::vector<std::string> bases;
};

// Parses one line of the list whose part of speech is `letter`. False for lines whose forms are
// not plain lower-case words (WordNet writes multi-word forms with "_"), or that name no base.
bool parse_exception_line(std::string_view line, char letter, Exception& out);

// Reads verb.exc, noun.exc, adj.exc and adv.exc of `dir` in that order. False when none exists.
bool load_exceptions(const std::string& dir, std::vector<Exception>& out);

// What an irregular form is, for the ending its translation takes.
enum class Inflection {
  kPast,         // went, gone (past and past participle read alike in Japanese)
  kProgressive,  // lying
  kPresent,      // has, does, is
  kPlural,       // children
  kComparative,  // better, bigger
  kSuperlative,  // best, biggest
};

Inflection classify(const Exception& e, std::string_view base);

// The names of people and places that WordNet's noun synsets give (lexicographer files
// noun.person and noun.location) on one line of data.noun: the words of one capital and small
// letters only (Lee, Berkeley), appended in the order of the line. Nothing for another line.
void collect_names(std::string_view data_noun_line, std::vector<std::string>& names);

// collect_names over data.noun of `dir`, each name once; false when it cannot be read.
bool load_names(const std::string& dir, std::vector<std::string>& names);

}  // namespace edict_import
