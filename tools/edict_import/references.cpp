#include "tools/edict_import/references.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "engine/lookup.h"
#include "tools/edict_import/convert.h"
#include "tools/edict_import/endings.h"

namespace edict_import {

namespace {

VerbForm verb_form(Inflection i) {
  switch (i) {
    case Inflection::kProgressive:
      return VerbForm::kProgressive;
    case Inflection::kPresent:
      return VerbForm::kPresent;
    default:
      return VerbForm::kPast;
  }
}

// The ending of a translation whose verb class is known only from the word itself: it must be
// the same for every class the word has.
std::optional<std::string> ending_by_classes(const VerbClasses& classes, VerbForm form, const std::string& t) {
  auto it = classes.find(t);
  if (it == classes.end()) return std::nullopt;
  std::optional<std::string> result;
  for (VerbClass vc : it->second) {
    auto e = verb_ending(vc, form, t);
    if (!e || (result && *result != *e)) return std::nullopt;
    result = e;
  }
  return result;
}

// A word entry that an irregular form keeps rather than a reference: a common word of a content
// part of speech. An expression ("is" です) gives way.
// With WordNet's word lists at hand, the form must also be a word of that part of speech there:
// "setting" and "running" are nouns of their own, "getting" and "admitting" only verb forms.
bool strong(const WordRecord& w, const Lexicon* lexicon) {
  return w.score >= kStrongRecord && (w.letter == 'n' || w.letter == 'v' || w.letter == 'a' || w.letter == 'd') &&
         (lexicon == nullptr || lexicon->has(w.letter, w.key));
}

bool has_part(const WordRecord& w, char letter) { return w.letter == letter || w.second_letter == letter; }

// `s` ends with `tail` and has more before it.
bool longer_ending(const std::string& s, std::string_view tail) {
  return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The ending spec that turns `text` into `other` with `spec` applied: one "#" for each
// character of `text`, then that form ("####予算した").
std::string replaced_by(const std::string& text, const std::string& other, const std::string& spec) {
  base::Text256 form(other);
  engine::addending(form, spec.c_str());
  return std::string(sjis_characters(text), '#') + form.c_str();
}

}  // namespace

std::vector<std::string> regular_bases(const std::string& w) {
  std::vector<std::string> bases;
  auto stem = [&](std::size_t cut, std::string_view add) {
    if (w.size() > cut + 1) bases.push_back(w.substr(0, w.size() - cut) + std::string(add));
  };
  auto doubled = [&](std::size_t cut) {  // stopping, bigger: the consonant doubled before the ending
    std::size_t n = w.size() - cut;
    if (n >= 3 && w[n - 1] == w[n - 2]) bases.push_back(w.substr(0, n - 1));
  };
  if (longer_ending(w, "ies")) stem(3, "y");
  if (longer_ending(w, "es")) stem(2, "");
  if (longer_ending(w, "s") && !longer_ending(w, "ss")) stem(1, "");
  if (longer_ending(w, "ied")) stem(3, "y");
  if (longer_ending(w, "ed")) {
    stem(2, "");
    stem(1, "");
    doubled(2);
  }
  if (longer_ending(w, "ing")) {
    stem(3, "");
    stem(3, "e");
    doubled(3);
  }
  if (longer_ending(w, "ier")) stem(3, "y");
  if (longer_ending(w, "iest")) stem(4, "y");
  if (longer_ending(w, "er")) {
    stem(2, "");
    stem(1, "");
    doubled(2);
  }
  if (longer_ending(w, "est")) {
    stem(3, "");
    stem(2, "");
    doubled(3);
  }
  return bases;
}

namespace {

// The parts of speech that a regular ending makes its form from: -ing and -ed of verbs, -er and
// -est of adjectives and adverbs, -s of nouns and verbs ("" for no such ending).
const char* ending_parts(const std::string& w) {
  auto ends = [&](const char* e) {
    const std::size_t n = std::strlen(e);
    return w.size() > n + 1 && w.compare(w.size() - n, n, e) == 0;
  };
  if (ends("ing") || ends("ed")) return "v";
  if (ends("est") || ends("er")) return "ad";
  if (ends("s")) return "nv";
  return "";
}

// True when the dictionaries before the large one read `w` through their own grammar rules: a
// regular base of it is a word entry there in a part of speech that the ending is made from
// (reserved: reserve, a verb of the basic dictionary). Such a form keeps the bundled chain's
// reading (予約した) rather than one of the large dictionary (控えめな), however common.
bool read_by_shadow(const std::string& w, const ShadowDictionary& shadow) {
  const char* parts = ending_parts(w);
  if (*parts == '\0') return false;
  for (const auto& b : regular_bases(w)) {
    const ShadowEntry* e = shadow.find(b);
    if (e != nullptr && !e->reference && e->part.find_first_of(parts) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::size_t drop_regular_forms(std::vector<WordRecord>& words, const ShadowDictionary* shadow, const Lexicon* lexicon) {
  std::unordered_set<std::string> heads;
  for (const auto& w : words)
    if (!w.idiom) heads.insert(w.key);
  std::size_t before = words.size();
  words.erase(
      std::remove_if(words.begin(), words.end(),
                     [&](const WordRecord& w) {
                       if (w.idiom) return false;
                       if (shadow != nullptr && shadow->find(w.key) == nullptr && read_by_shadow(w.key, *shadow))
                         return true;
                       if (strong(w, lexicon)) return false;
                       for (const auto& b : regular_bases(w.key))
                         if (heads.count(b) != 0 || (shadow != nullptr && shadow->find(b) != nullptr)) return true;
                       return false;
                     }),
      words.end());
  return before - words.size();
}

std::vector<ReferenceRecord> make_references(std::vector<WordRecord>& words, const std::vector<Exception>& exceptions,
                                             const ShadowDictionary* shadow, const VerbClasses& classes,
                                             const EndingOptions& endings, const Lexicon* lexicon) {
  std::unordered_map<std::string, const WordRecord*> entries;
  for (const auto& w : words)
    if (!w.idiom) entries.emplace(w.key, &w);

  // Forms that may become references themselves cannot be the base of another reference, which
  // would then apply two endings ("laid" to "lay" to "lie").
  std::unordered_set<std::string> may_refer;
  for (const auto& e : exceptions) {
    auto own = entries.find(e.inflected);
    if (own == entries.end() || !strong(*own->second, lexicon)) may_refer.insert(e.inflected);
  }

  std::vector<ReferenceRecord> refs;
  std::unordered_set<std::string> done;
  for (const auto& e : exceptions) {
    if (done.count(e.inflected) != 0) continue;
    auto own = entries.find(e.inflected);
    if (own != entries.end() && strong(*own->second, lexicon)) continue;
    if (shadow != nullptr && shadow->find(e.inflected) != nullptr) continue;
    for (const auto& base : e.bases) {
      if (may_refer.count(base) != 0) continue;
      Inflection inflection = classify(e, base);
      ReferenceRecord r;
      r.word = e.inflected;
      r.letter = e.letter;
      r.target = base;
      const ShadowEntry* s = shadow != nullptr ? shadow->find(base) : nullptr;
      if (s != nullptr) {
        if (s->reference || s->part.find(e.letter) == std::string::npos || s->first.empty()) continue;
      } else {
        auto it = entries.find(base);
        if (it == entries.end() || !has_part(*it->second, e.letter)) continue;
      }
      if (e.letter == 'v') {
        VerbForm form = verb_form(inflection);
        std::optional<std::string> first, second;
        if (s != nullptr) {
          first = ending_by_classes(classes, form, s->first);
          if (!s->second.empty()) second = ending_by_classes(classes, form, s->second);
          // A noun-verb entry (mistake nv 間違い 間違える): the verb's form for both.
          if (!first && second) first = replaced_by(s->first, s->second, *second);
        } else {
          const WordRecord& w = *entries.at(base);
          if (w.letter == 'v') {
            first = verb_ending(w.first.verb, form, w.first.text);
            if (w.has_second) second = verb_ending(w.second.verb, form, w.second.text);
          } else {
            // The verb is the second part of speech (budget n 予算, v 予算する): its form
            // replaces the first translation too, as in the bundled data's references.
            second = verb_ending(w.second.verb, form, w.second.text);
            if (second) first = replaced_by(w.first.text, w.second.text, *second);
          }
        }
        if (!first) continue;
        r.first = *first;
        r.second = second.value_or(std::string());
      } else {
        const std::string& spec = inflection == Inflection::kPlural        ? endings.plural
                                  : inflection == Inflection::kSuperlative ? endings.superlative
                                                                           : endings.comparative;
        r.first = r.second = spec;
      }
      done.insert(e.inflected);
      refs.push_back(std::move(r));
      break;
    }
  }
  // Word entries that gave way to a reference.
  words.erase(std::remove_if(words.begin(), words.end(),
                             [&](const WordRecord& w) { return !w.idiom && done.count(w.key) != 0; }),
              words.end());
  return refs;
}

}  // namespace edict_import
