#include "tools/edict_import/builder.h"

#include <algorithm>
#include <cctype>

#include "base/charclass.h"
#include "base/sjis.h"

namespace edict_import {

namespace {

constexpr double kCommonBonus = 100;
constexpr double kSensePenalty = 10;            // per earlier sense, at most 5 counted
constexpr double kGlossPenalty = 4;             // per earlier gloss of the sense, at most 5 counted
constexpr double kCrowdPenalty = 2;             // per other gloss of the sense, at most 5 counted
constexpr double kPolysemyBonus = 2;            // per sense of the entry, at most 5 counted: basic words have many
constexpr double kReadingPenalty = 1;           // per kana of the reading beyond 3, at most 5 counted
constexpr double kHomographPenalty = 5;         // per further meaning of the same kanji spelling, at most 2
constexpr double kSuruVerbPenalty = 15;         // a noun used as a verb with する where the gloss is a noun
constexpr double kAnnotatedPenalty = 5;         // "to come (spatially or temporally)"
constexpr double kInnerAnnotationPenalty = 15;  // "to take (something) off"
constexpr double kKatakanaPenalty = 25;         // a loanword, often the English word itself in katakana
constexpr double kUsageBonus = 30;              // times the share of the English word's uses in this part of speech
constexpr double kLexiconPenalty = 20;          // the English word is known, but not as this part of speech
constexpr double kPlaceholderPenalty = 30;
constexpr double kLengthPenalty = 3;  // per character beyond kPlainLength
constexpr std::size_t kPlainLength = 5;

bool has_tag(const std::vector<std::string>& tags, std::string_view t) {
  return std::find(tags.begin(), tags.end(), t) != tags.end();
}

bool content_letter(char letter) { return letter == 'n' || letter == 'v' || letter == 'a' || letter == 'd'; }

// The last character of a Shift-JIS text, 0 when it is empty or ends in a single byte.
unsigned last_character(const std::string& text) {
  if (text.size() < 2) return 0;
  const char* last = text.c_str() + text.size() - 2;
  return base::isleadpos(text.c_str(), last) ? base::sjis_code(last) : 0;
}

// A translation of `text` (read `reading`, of part of speech `from`) used as part of speech
// `letter` (v or a), for a word that
// WordNet lists in that part of speech while EDICT gives it no translation there: a noun takes
// する as a verb (スロットする) and の as an adjective (特級の); an adjective becomes a verb by
// く or に before する (薄暗くする, 静かにする); anything else takes する as a verb. False when no
// such form is made.
bool made_translation(char from, std::string text, std::string reading, char letter, Translation& out) {
  constexpr unsigned kI = 0x82A2, kNa = 0x82C8;  // い, な
  auto replace_last = [](std::string& s, const char* with) { s.replace(s.size() - 2, 2, with); };
  if (letter == 'v') {
    if (from == 'a' && last_character(text) == kI && last_character(reading) == kI) {
      replace_last(text, "くする");
      replace_last(reading, "くする");
    } else if (from == 'a' && last_character(text) == kNa && last_character(reading) == kNa) {
      replace_last(text, "にする");
      replace_last(reading, "にする");
    } else if (from == 'a') {
      return false;
    } else {
      text += "する";
      reading += "する";
    }
    out = Translation{text, reading, VerbClass::kSuru};
    return true;
  }
  if (letter == 'a' && from == 'n') {
    out = Translation{text + "の", reading + "の", VerbClass::kNone};
    return true;
  }
  if (letter == 'a' && from == 'd') {
    // 蒸し暑く → 蒸し暑い, 静かに → 静かな; an adverb of another form stands as it is.
    constexpr unsigned kKu = 0x82AD, kNi = 0x82C9;  // く, に
    if (last_character(text) == kKu && last_character(reading) == kKu) {
      replace_last(text, "い");
      replace_last(reading, "い");
    } else if (last_character(text) == kNi && last_character(reading) == kNi) {
      replace_last(text, "な");
      replace_last(reading, "な");
    }
    out = Translation{text, reading, VerbClass::kNone};
    return true;
  }
  return false;
}

std::string first_word(const std::string& key) { return ascii_lower(key.substr(0, key.find('+'))); }

// Katakana (and the long-vowel mark and middle dot) only.
bool all_katakana(std::string_view s) {
  if (s.empty()) return false;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    if (i + 1 >= s.size()) return false;
    unsigned code =
        (static_cast<unsigned>(static_cast<unsigned char>(s[i])) << 8) | static_cast<unsigned char>(s[i + 1]);
    if (!(code >= 0x8340 && code <= 0x8396) && code != 0x815B && code != 0x8145) return false;
  }
  return true;
}

// Words that make no idiom on their own: a key of nothing else ("of+the") would only attach noise
// to the commonest words of every text.
constexpr const char* kFunctionWords[] = {
    "a",  "an", "the", "of", "in",   "on",   "at", "to",  "for", "from", "by", "with", "and", "or",   "but",
    "as", "is", "be",  "it", "that", "this", "so", "not", "no",  "all",  "up", "out",  "off", "into", "*",
};

bool only_function_words(const GlossKey& key) {
  for (const auto& w : key.words) {
    std::string lw = ascii_lower(w);
    if (std::none_of(std::begin(kFunctionWords), std::end(kFunctionWords), [&](const char* f) { return lw == f; }))
      return false;
  }
  return true;
}

}  // namespace

Builder::Builder(const Lexicon& lexicon, EucToSjis& converter, BuildLimits limits)
    : lexicon_(lexicon), converter_(converter), limits_(limits) {}

double Builder::english_fit(const std::string& word, char letter) const {
  bool content = letter == 'n' || letter == 'v' || letter == 'a' || letter == 'd';
  double fit = 0;
  double share = lexicon_.usage_share(content ? letter : 'n', word);
  if (content) {
    if (share >= 0) fit += kUsageBonus * share;
    if (lexicon_.known(word) && !lexicon_.has(letter, word)) fit -= kLexiconPenalty;
  } else if (share >= 0) {
    fit -= kLexiconPenalty / 2;  // a content word of English taken as a particle or interjection
  }
  return fit;
}

bool Builder::add_line(std::string_view euc_line) {
  EdictEntry e;
  if (!parse_edict_line(euc_line, e)) return false;
  add_entry(e);
  return true;
}

void Builder::add_entry(const EdictEntry& e) {
  std::string kana, kanji;
  if (!converter_.convert(e.kana, kana)) return;  // no usable reading, no usable entry
  if (!e.kanji.empty() && !converter_.convert(e.kanji, kanji)) kanji.clear();
  ++entries_;
  if (!kanji.empty()) {
    // Readings with the same glosses are variants of one word (行く: いく, ゆく); count meanings.
    std::string glosses;
    for (const auto& se : e.senses)
      for (const auto& g : se.glosses) glosses += g.text + "/";
    meanings_[kanji].insert(std::hash<std::string>{}(glosses));
  }

  // Form tags: iK, io, oK, ateji, gikun mark the kanji spelling; ik and ok the kana one.
  double kanji_penalty = 0, kana_penalty = 0;
  for (const auto& t : e.tags) {
    if (t == "ik" || t == "ok")
      kana_penalty += tag_penalty(t);
    else
      kanji_penalty += tag_penalty(t);
  }

  for (std::size_t si = 0; si < e.senses.size(); ++si) {
    const Sense& sense = e.senses[si];
    // What the Japanese word is, for the endings of references to it.
    VerbClass vc = sense_verb_class(sense.pos);
    bool suru = std::any_of(sense.pos.begin(), sense.pos.end(),
                            [](const std::string& c) { return pos_kind(c) == PosKind::kSuruNoun; });
    for (const std::string* w : {&kanji, &kana}) {
      if (w->empty()) continue;
      if (vc != VerbClass::kNone) classes_[*w].insert(vc);
      if (suru) {
        classes_[*w].insert(VerbClass::kSuru);
        classes_[*w + "する"].insert(VerbClass::kSuru);
      }
    }

    double sense_tags = 0;
    for (const auto& t : sense.tags) sense_tags += tag_penalty(t);
    bool usually_kana = has_tag(sense.tags, "uk");
    std::size_t count = sense.glosses.size();
    for (std::size_t gi = 0; gi < count; ++gi) {
      const Gloss& g = sense.glosses[gi];
      GlossKey key;
      if (!normalize_gloss(g.text, key) || (key.idiom() && only_function_words(key))) continue;
      Rendering r = render(sense, key, lexicon_);
      if (r.letter == 0) continue;

      bool kana_form = kanji.empty() || usually_kana || has_tag(g.tags, "uk") ||
                       (!e.common && sjis_has_rare_kanji(kanji)) || !field_safe(kanji + r.suffix);
      Translation t;
      t.text = (kana_form ? kana : kanji) + r.suffix;
      t.reading = kana + r.suffix;
      t.verb = r.verb;
      if (!field_safe(t.text) || t.text.size() > limits_.max_translation_bytes) continue;

      double score = e.common ? kCommonBonus : 0;
      score -= kSensePenalty * static_cast<double>(std::min<std::size_t>(si, 5));
      score -= kGlossPenalty * static_cast<double>(std::min<std::size_t>(gi, 5));
      score -= kCrowdPenalty * static_cast<double>(std::min<std::size_t>(count - 1, 5));
      score += kPolysemyBonus * static_cast<double>(std::min<std::size_t>(e.senses.size(), 5));
      std::size_t kana_chars = sjis_characters(kana);
      if (kana_chars > 3) score -= kReadingPenalty * static_cast<double>(std::min<std::size_t>(kana_chars - 3, 5));
      if (key.annotated_inside)
        score -= kInnerAnnotationPenalty;
      else if (key.annotated)
        score -= kAnnotatedPenalty;
      if (all_katakana(kana_form ? kana : kanji)) score -= kKatakanaPenalty;
      if (!key.idiom()) score += english_fit(key.words.front(), r.letter);
      if (key.placeholder_dropped) score -= kPlaceholderPenalty;
      score -= r.penalty + sense_tags + (kana_form ? kana_penalty : kanji_penalty);
      for (const auto& tag : g.tags) score -= tag_penalty(tag);
      std::size_t chars = sjis_characters(t.text);
      if (chars > kPlainLength) score -= kLengthPenalty * static_cast<double>(chars - kPlainLength);
      // The usual written form of a word carries its kanji.
      if (!kana_form) score += static_cast<double>(std::min<std::size_t>(sjis_kanji(t.text), 3));
      if (score < limits_.min_score) continue;

      std::string spelling = kana_form ? std::string() : kanji;
      add_candidate(key.key(), Candidate{r.letter, r.verb, t.text, t.reading, spelling, score, order_++});
      // A noun that takes する, glossed by an English word that is also a verb ("study"), gives
      // the verb 勉強する as well.
      if (suru && !key.idiom() && r.letter == 'n' && lexicon_.has('v', key.words.front())) {
        Translation v{t.text + "する", t.reading + "する", VerbClass::kSuru};
        double vs =
            score - kSuruVerbPenalty - english_fit(key.words.front(), 'n') + english_fit(key.words.front(), 'v');
        if (field_safe(v.text) && v.text.size() <= limits_.max_translation_bytes && vs >= limits_.min_score)
          add_candidate(key.key(), Candidate{'v', VerbClass::kSuru, v.text, v.reading, spelling, vs, order_++});
      }
    }
  }
}

void Builder::add_candidate(const std::string& key, Candidate c) {
  by_key_[key].push_back(std::move(c));
  ++candidates_;
}

std::vector<Builder::Candidate> Builder::ranked(const std::vector<Candidate>& list) const {
  // A kanji spelling with several meanings (小人: こびと, こども, しょうにん) is an ambiguous translation.
  std::vector<Candidate> scored(list);
  for (auto& c : scored) {
    if (c.spelling.empty()) continue;
    auto it = meanings_.find(c.spelling);
    std::size_t more = it == meanings_.end() ? 0 : it->second.size() - 1;
    c.score -= kHomographPenalty * static_cast<double>(std::min<std::size_t>(more, 2));
  }
  std::stable_sort(scored.begin(), scored.end(), [](const Candidate& a, const Candidate& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.order < b.order;
  });
  // One word written two ways (子供, 子ども) is one candidate: the best-scored spelling.
  std::vector<Candidate> unique;
  for (auto& c : scored) {
    bool seen = std::any_of(unique.begin(), unique.end(),
                            [&c](const Candidate& u) { return u.text == c.text || u.reading == c.reading; });
    if (!seen) unique.push_back(std::move(c));
  }
  return unique;
}

std::vector<std::string> Builder::explain(const std::string& key) const {
  std::vector<std::string> notes;
  auto it = by_key_.find(key);
  if (it == by_key_.end()) return notes;
  for (const auto& c : ranked(it->second))
    notes.push_back(std::to_string(c.score) + " " + std::string(1, c.letter) + " " + c.text + " (" + c.reading + ")");
  return notes;
}

std::vector<WordRecord> Builder::finish() const {
  std::vector<WordRecord> words;
  std::unordered_map<std::string, std::vector<WordRecord>> idioms;  // by first word
  for (const auto& [key, list] : by_key_) {
    std::vector<Candidate> ranked_list = ranked(list);
    std::vector<const Candidate*> unique;
    for (const auto& c : ranked_list) unique.push_back(&c);
    if (unique.empty()) continue;

    WordRecord w;
    w.key = key;
    w.idiom = key.find('+') != std::string::npos;
    // An idiom record is kept only for an English phrase that WordNet lists as one: many keys are
    // gloss fragments ("forward to", "I know") that would attach wrongly to ordinary text.
    if (w.idiom && !lexicon_.empty() && !lexicon_.phrase(key)) continue;
    const Candidate* best = unique.front();
    w.letter = best->letter;
    w.score = best->score;
    w.first = Translation{best->text, best->reading, best->verb};
    // A second content part of speech that WordNet gives the word too ("budget" as a verb:
    // 予算する) takes the second translation with its best candidate. The verb comes first
    // among them, as it has the most inflected forms (pet: 可愛がる rather than お気に入りの); a
    // noun that WordNet also lists as a verb, with no verb among its candidates, is used as a
    // verb with する (slot: スロットする), so that slotted and slotting reach it.
    const Candidate* other = nullptr;
    if (!w.idiom && content_letter(best->letter)) {
      // The key is passed in: a structured binding cannot be captured by every compiler the
      // project builds with (clang 14 builds the fuzz programs and this tool with them).
      auto fits = [&](const Candidate* c, bool verb_only, const std::string& word) {
        return c->letter != best->letter && content_letter(c->letter) && (!verb_only || c->letter == 'v') &&
               (c->score >= limits_.second_part_min_score || (c->letter == 'v' && verb_only)) &&
               lexicon_.has(c->letter, word);
      };
      for (bool verb_only : {true, false})
        for (std::size_t i = 1; i < unique.size() && other == nullptr; ++i)
          if (fits(unique[i], verb_only, key)) other = unique[i];
    }
    if (other != nullptr) {
      w.second_letter = other->letter;
      w.has_second = true;
      w.second = Translation{other->text, other->reading, other->verb};
    } else if (!w.idiom) {
      // No candidate of another part of speech that WordNet confirms: a verb (or else an
      // adjective) that WordNet has is made from the first translation.
      // An adverb first (muggy 蒸し暑く) is an adjective's translation used as an adverb: the
      // adjective comes before a verb then.
      const bool adjective = lexicon_.has('a', key) && best->letter != 'a' && best->letter != 'v';
      const bool verb = lexicon_.has('v', key) && best->letter != 'v';
      const char made = adjective && best->letter == 'd' ? 'a' : verb ? 'v' : adjective ? 'a' : 0;
      Translation t;
      if (made != 0 && made_translation(best->letter, best->text, best->reading, made, t)) {
        w.second_letter = made;
        w.has_second = true;
        w.second = t;
      }
    }
    std::vector<const Candidate*> rest;
    for (std::size_t i = 1; i < unique.size(); ++i) {
      const Candidate* c = unique[i];
      if (c == other) continue;
      // Otherwise a word entry's translations share its part of speech, so that grammar rules
      // and reference endings fit both of them.
      if (!w.has_second && (w.idiom || c->letter == w.letter)) {
        w.has_second = true;
        w.second = Translation{c->text, c->reading, c->verb};
      } else {
        rest.push_back(c);
      }
    }
    for (const Candidate* c : rest) {
      if (w.extras.size() >= limits_.extras) break;
      w.extras.push_back(Translation{c->text, c->reading, c->verb});
    }
    if (w.idiom)
      idioms[first_word(key)].push_back(std::move(w));
    else
      words.push_back(std::move(w));
  }
  // Every record that begins with a word is probed when that word is looked up: keep the best
  // idioms of each word.
  for (auto& [head, list] : idioms) {
    std::sort(list.begin(), list.end(), [](const WordRecord& a, const WordRecord& b) {
      if (a.score != b.score) return a.score > b.score;
      return a.key < b.key;
    });
    if (list.size() > limits_.idioms_per_word) list.resize(limits_.idioms_per_word);
    for (auto& w : list) words.push_back(std::move(w));
  }
  return words;
}

std::size_t add_derived_verbs(std::vector<WordRecord>& words, const Lexicon& lexicon, const VerbClasses& classes) {
  std::unordered_map<std::string, std::size_t> by_key;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (!words[i].idiom) by_key.emplace(words[i].key, i);
  auto suru = [&classes](const std::string& text) {
    const auto it = classes.find(text);
    return it != classes.end() && it->second.count(VerbClass::kSuru) != 0;
  };
  auto with_suru = [](const Translation& t) {
    return Translation{t.text + "する", t.reading + "する", VerbClass::kSuru};
  };
  // The nouns of the action, most regular first.
  auto nouns_of = [](const std::string& v) {
    std::vector<std::string> out;
    const std::string stem = v.substr(0, v.size() - 1);
    if (v.back() == 'y') out.push_back(stem + "ication");
    if (v.back() == 'e') {
      out.push_back(stem + "ation");
      out.push_back(stem + "ion");
    } else {
      out.push_back(v + "ation");
      out.push_back(v + "ion");
    }
    out.push_back(v + "ment");
    return out;
  };
  std::vector<std::string> verbs(lexicon.verbs().begin(), lexicon.verbs().end());
  std::sort(verbs.begin(), verbs.end());  // the same dictionary from the same data
  std::size_t added = 0;
  for (const std::string& v : verbs) {
    if (v.size() < 5 || by_key.count(v) != 0 ||
        !std::all_of(v.begin(), v.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      continue;
    for (const std::string& n : nouns_of(v)) {
      const auto it = by_key.find(n);
      if (it == by_key.end()) continue;
      const WordRecord& noun = words[it->second];
      if (noun.letter != 'n' || !suru(noun.first.text)) continue;
      WordRecord w;
      w.key = v;
      w.letter = 'v';
      w.first = with_suru(noun.first);
      if (noun.has_second && noun.second_letter == 0 && suru(noun.second.text)) {
        w.has_second = true;
        w.second = with_suru(noun.second);
      }
      words.push_back(std::move(w));
      by_key.emplace(v, words.size() - 1);
      ++added;
      break;
    }
  }
  return added;
}

std::size_t add_names(std::vector<WordRecord>& words, const std::vector<std::string>& names, const Lexicon& lexicon,
                      const ShadowDictionary* shadow) {
  std::unordered_set<std::string> spelled;
  for (const WordRecord& w : words)
    if (!w.idiom) spelled.insert(w.key);
  std::size_t added = 0;
  for (const std::string& name : names) {
    if (spelled.count(name) != 0 || (shadow != nullptr && shadow->find(name) != nullptr)) continue;
    if (lexicon.usage_share('a', ascii_lower(name)) >= 0.5) continue;
    WordRecord w;
    w.key = name;
    w.letter = 'o';
    w.second_letter = 'n';
    w.first = Translation{name, name, VerbClass::kNone};
    w.has_second = true;
    w.second = w.first;
    words.push_back(std::move(w));
    spelled.insert(name);
    ++added;
  }
  return added;
}

}  // namespace edict_import
