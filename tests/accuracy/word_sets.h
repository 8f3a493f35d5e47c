// Word sets for the accuracy measurement, made from data that owes nothing to LEXIMO's own grammar
// rules: WordNet's exception lists (irregular form and its bases) and the regular forms that a
// Hunspell affix file derives from the stems of its word list (a small suffix expander of our own).
#pragma once

#include <cstddef>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace accuracytest {

// A form and the base forms it may come from (several where two stems give the same form).
using FormBases = std::map<std::string, std::set<std::string>>;

// Lower-case ASCII letters, and an apostrophe that is neither first nor last ("walk's").
inline bool plain_word(const std::string& w) {
  if (w.empty()) return false;
  for (std::size_t i = 0; i < w.size(); ++i) {
    char c = w[i];
    if (c >= 'a' && c <= 'z') continue;
    if (c == '\'' && i > 0 && i + 1 < w.size()) continue;
    return false;
  }
  return true;
}

inline std::vector<std::string> split_blanks(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

// One WordNet exception list (noun.exc, verb.exc, ...): lines "form base [base ...]". Forms and
// bases that are not plain words (collocations with "_", hyphens, digits) are left out. Adds to
// `into`; returns false when the file cannot be read.
inline bool read_exceptions(const std::string& path, FormBases& into) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = split_blanks(line);
    if (f.size() < 2 || !plain_word(f[0])) continue;
    for (std::size_t i = 1; i < f.size(); ++i)
      if (plain_word(f[i]) && f[i] != f[0]) into[f[0]].insert(f[i]);
  }
  return true;
}

// One suffix rule of an affix file: "SFX flag strip add condition".
struct SuffixRule {
  char flag = 0;
  std::string strip;      // removed from the end of the stem ("0" in the file: nothing)
  std::string add;        // appended after it (continuation flags after "/" dropped)
  std::string condition;  // what the end of the stem must look like: letters, ".", [abc], [^abc]
};

// The suffix rules of `flags` in a Hunspell affix file. Header lines ("SFX D Y 4") have four
// fields, rule lines five or more.
inline std::vector<SuffixRule> read_suffix_rules(std::istream& in, const std::string& flags) {
  std::vector<SuffixRule> rules;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = split_blanks(line);
    if (f.size() < 5 || f[0] != "SFX" || f[1].size() != 1 || flags.find(f[1][0]) == std::string::npos) continue;
    SuffixRule r;
    r.flag = f[1][0];
    r.strip = f[2] == "0" ? "" : f[2];
    r.add = f[3].substr(0, f[3].find('/'));
    if (r.add == "0") r.add.clear();
    r.condition = f[4];
    rules.push_back(r);
  }
  return rules;
}

// True when the end of `stem` fits the condition, element by element from the right.
inline bool condition_fits(const std::string& stem, const std::string& condition) {
  std::vector<std::string> elements;  // each element as written: "a", ".", "[^aeiou]"
  for (std::size_t i = 0; i < condition.size();) {
    if (condition[i] == '[') {
      std::size_t close = condition.find(']', i);
      if (close == std::string::npos) return false;  // a malformed condition fits nothing
      elements.push_back(condition.substr(i, close - i + 1));
      i = close + 1;
    } else {
      elements.push_back(condition.substr(i, 1));
      ++i;
    }
  }
  if (elements.size() == 1 && elements[0] == ".") return !stem.empty();
  if (elements.size() > stem.size()) return false;
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const std::string& e = elements[elements.size() - 1 - k];
    char c = stem[stem.size() - 1 - k];
    if (e == ".") continue;
    if (e.size() == 1) {
      if (e[0] != c) return false;
      continue;
    }
    bool negated = e[1] == '^';
    std::string set = e.substr(negated ? 2 : 1, e.size() - (negated ? 3 : 2));
    if ((set.find(c) != std::string::npos) == negated) return false;
  }
  return true;
}

// A form that a rule derives from a stem, with the rule's flag.
struct Derived {
  std::string form;
  char flag = 0;
};

// The forms that `rules` derive from `stem` with the flags it carries.
inline std::vector<Derived> expand(const std::string& stem, const std::string& stem_flags,
                                   const std::vector<SuffixRule>& rules) {
  std::vector<Derived> forms;
  for (const SuffixRule& r : rules) {
    if (stem_flags.find(r.flag) == std::string::npos) continue;
    if (stem.size() < r.strip.size() || stem.compare(stem.size() - r.strip.size(), r.strip.size(), r.strip) != 0)
      continue;
    if (!condition_fits(stem, r.condition)) continue;
    forms.push_back(Derived{stem.substr(0, stem.size() - r.strip.size()) + r.add, r.flag});
  }
  return forms;
}

// One stem of a Hunspell word list with its flags: "walk/BMDRZGS" (a count on the first line,
// morphological fields after a blank or tab are not read).
struct Stem {
  std::string word, flags;
};

inline std::vector<Stem> read_stems(std::istream& in) {
  std::vector<Stem> stems;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (first) {
      first = false;
      if (!line.empty() && line.find_first_not_of("0123456789 \t\r") == std::string::npos) continue;
    }
    std::string entry = line.substr(0, line.find_first_of(" \t\r"));
    std::size_t slash = entry.find('/');
    Stem s;
    s.word = entry.substr(0, slash);
    if (slash != std::string::npos) s.flags = entry.substr(slash + 1);
    if (!s.word.empty()) stems.push_back(s);
  }
  return stems;
}

}  // namespace accuracytest
