#include "engine/context.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/byteset.h"
#include "base/charclass.h"
#include "base/options.h"
#include "base/scoped.h"
#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "dictionary/records.h"
#include "engine/idiom.h"
#include "engine/inflection.h"
#include "engine/lazy_slots.h"
#include "engine/lookup.h"
#include "engine/translate.h"
#include "engine/word_memory.h"
#include "grammar/rules.h"
#include "output/message.h"
#include "output/session.h"
#include "output/trace.h"

namespace engine {

namespace {

// Words passed over between the word and the one its rule tests ("has not yet gone").
constexpr int kMaxSkipped = 3;

// How a following word reads: the part of speech it is read with, the first-translation ending
// that makes its reading from the dictionary form (empty for a word found as written), whether it
// was found as written (a word entry, not a reference nor a rule's form) and, for a word entry, its
// first translation.
struct Reading {
  bool known = false;
  bool written = false;
  bool verb_second = false;  // read by a rule from an entry that is a verb second (use nv, close avd)
  base::Text<16> part;
  base::Text<32> ending;
  base::Text<32> translation;  // enough for the end of a short translation (3月, 月曜日)
  base::Text<64> target;       // a reference's target
  bool second_form = true;     // a reference whose second ending makes another form than its first
};

// Parts of speech are a few letters: plain loops compare them.
bool shares_letter(std::string_view a, std::string_view b) {
  for (const char c : a)
    if (b.find(c) != std::string_view::npos) return true;
  return false;
}

bool only_letters_of(std::string_view a, std::string_view b) {
  for (const char c : a)
    if (b.find(c) == std::string_view::npos) return false;
  return true;
}

// A part of speech against a rule's set: sharing a letter with it, or, for a set that starts
// with "!", having only its letters.
bool part_fits(std::string_view part, std::string_view set) {
  if (!set.empty() && set.front() == '!') {
    set.remove_prefix(1);
    return !part.empty() && only_letters_of(part, set);
  }
  return shares_letter(part, set);
}

// An entry's part of speech that holds a verb after another part of speech (use nv 使用 使う,
// close avd 近い 閉じる): its verb's sense is its second translation.
bool verb_second(std::string_view part) {
  return !part.empty() && part.front() != 'v' && part.find('v') != std::string_view::npos;
}

// The word as an entry of the chain: a word entry reads with its part of speech; a reference with
// its own part of speech (or its target's when it names none) and its first ending.
bool entry_reading(const char* word, Reading& r) {
  if (!finddic(word)) return false;
  const dictionary::DictionaryState& d = dictionary::current_dictionary();
  platform::Stream& text = dictionary::text_stream();
  base::Text256 part;
  dictionary::getfield(text, part, " \t");
  r.known = true;
  r.ending.clear();
  if (!d.is_reference_part(part.view())) {
    r.written = true;
    r.part.assign(part.view());
    base::Text256 second;
    dictionary::getmulti(text, r.translation, second);
    return true;
  }
  r.part.assign(part.view().substr(1));
  base::Text256 second;
  base::TextBuf& target = r.target;
  dictionary::getfield(text, target, " \t");
  dictionary::getmulti(text, r.ending, second);
  r.second_form = second.view() != r.ending.view();
  if (r.part.empty() && finddic(target.c_str())) {
    const dictionary::DictionaryState& t = dictionary::current_dictionary();
    dictionary::getfield(dictionary::text_stream(), part, " \t");
    r.part.assign(t.is_reference_part(part.view()) ? part.view().substr(1) : part.view());
  }
  return true;
}

// The word read by the first regular change rule that reduces it to an entry whose part of speech
// agrees with the rule's: the rule's inflected part of speech and its first ending.
bool rule_reading(const char* word, Reading& r) {
  engine::each_rule_form(word, [&](const base::Text256& candidate) {
    const grammar::SynRule& rule = grammar::syn_rules()[engine::rule_cursor()];
    Reading base;
    if (!entry_reading(candidate.c_str(), base) || !shares_letter(base.part.view(), rule.base_part)) return true;
    r.known = true;
    r.verb_second = verb_second(base.part.view());
    r.part.assign(std::strchr(rule.inflected_part, '?') != nullptr ? base.part.view()
                                                                   : std::string_view(rule.inflected_part));
    r.ending.assign(rule.first_ending);
    return false;
  });
  return r.known;
}

// The word without one final period ("gone." ends a sentence).
base::Text257 without_period(const base::TextBuf& word) {
  base::Text257 shorter(word.view());
  if (shorter.size() > 1 && shorter.view().back() == '.') shorter.truncate(shorter.size() - 1);
  return shorter;
}

Reading reading_of(const base::TextBuf& word) {
  Reading r;
  if (entry_reading(word.c_str(), r) || rule_reading(word.c_str(), r)) return r;
  const base::Text257 shorter = without_period(word);
  if (shorter.size() < word.size() && (entry_reading(shorter.c_str(), r) || rule_reading(shorter.c_str(), r))) return r;
  return r;
}

// The readings of the words met, kept for the run: the same few hundred words follow the function
// words again and again, and each reading costs look-ups in the chain. A slot holds one word
// (by its hash) and is dropped when the chain, its rules or the J switch change.
constexpr std::size_t kKeptReadings = 1024;

struct KeptReading {
  std::uint64_t generation = 0;
  bool used = false;
  bool ruled = false;
  base::Text<32> word;
  Reading reading;
  Reading rule;
};

LazySlots<KeptReading, kKeptReadings> g_kept;

// The slot of a word (nullptr for a word too long to be kept).
KeptReading* slot_of(const base::TextBuf& word) {
  if (word.size() >= 32) return nullptr;
  std::uint32_t h = 2166136261u;
  for (const char c : word.view()) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return &g_kept[h % kKeptReadings];
}

// The slot filled with the word's reading.
KeptReading* kept_slot(KeptReading* slot, const base::TextBuf& word, std::uint64_t generation) {
  if (slot == nullptr) return nullptr;
  KeptReading& k = *slot;
  if (!k.used || k.generation != generation || k.word.view() != word.view()) {
    k.used = true;
    k.ruled = false;
    k.generation = generation;
    k.word.assign(word.view());
    k.reading = reading_of(word);
  }
  return &k;
}

// The words after the text position, each read once and only when a rule asks for it.
class Following {
 public:
  explicit Following(const char* text) : cursor_(text) {}

  // Word i (0 = the next one), or nullptr when the sentence has no such word or another character
  // than blanks stands between it and the word before it.
  const Reading* at(int i) {
    while (count_ <= i && !ended_) {
      while (*cursor_ == ' ' || *cursor_ == '\t') ++cursor_;  // a line end is an end character
      if (base::charclass(cursor_) != base::kClassLetter) {
        ended_ = true;
        break;
      }
      base::Text257& word = words_[count_];
      base::getword(word, cursor_);
      ends_[count_] = cursor_;
      if (!generation_known_) {
        generation_ = word_memory::stamp();
        generation_known_ = true;
      }
      KeptReading* slot = slot_of(word);
      // The kept reading is used where it is, unless an earlier word of this look-ahead has the
      // same slot: that word keeps a copy of its readings before the slot changes hands.
      for (int j = 0; j < count_; ++j)
        if (slot != nullptr && kept_[j] == slot && kept_[j]->word.view() != word.view()) {
          readings_[j] = kept_[j]->reading;
          at_[j] = &readings_[j];
          if (kept_[j]->ruled) {
            rule_readings_[j] = kept_[j]->rule;
            ruled_[j] = true;
          }
          kept_[j] = nullptr;
        }
      kept_[count_] = kept_slot(slot, word, generation_);
      if (kept_[count_] != nullptr) {
        at_[count_] = &kept_[count_]->reading;
      } else {
        readings_[count_] = reading_of(word);
        at_[count_] = &readings_[count_];
      }
      ++count_;
      // A word that ends a sentence ("gone.") is the last one a rule may look at.
      if (!word.empty() && word.view().back() == '.') ended_ = true;
    }
    return i < count_ ? at_[i] : nullptr;
  }

  // Word i read through the grammar rules although it is an entry (at(i) first).
  const Reading& by_rule(int i) {
    if (!ruled_[i]) {
      ruled_[i] = true;
      KeptReading* k = kept_[i];
      if (k != nullptr && k->ruled) {
        rule_readings_[i] = k->rule;
      } else {
        const base::Text257 word = without_period(words_[i]);
        rule_reading(word.c_str(), rule_readings_[i]);
        // The slot may have been taken by another word since (a hash shared in this sentence).
        if (k != nullptr && k->word.view() == words_[i].view()) {
          k->rule = rule_readings_[i];
          k->ruled = true;
        }
      }
    }
    return rule_readings_[i];
  }

  const base::Text257& word(int i) const { return words_[i]; }
  int read() const { return count_; }
  const char* end(int i) const { return ends_[i]; }

 private:
  const char* cursor_;
  Reading readings_[kMaxSkipped + 1];
  Reading rule_readings_[kMaxSkipped + 1];
  bool ruled_[kMaxSkipped + 1] = {};
  base::Text257 words_[kMaxSkipped + 1];
  const char* ends_[kMaxSkipped + 1] = {};
  KeptReading* kept_[kMaxSkipped + 1] = {};
  const Reading* at_[kMaxSkipped + 1] = {};
  std::uint64_t generation_ = 0;
  bool generation_known_ = false;
  int count_ = 0;
  bool ended_ = false;
};

bool reading_fits(const grammar::ContextRule& rule, const Reading& r) {
  if (!r.known || !part_fits(r.part.view(), rule.next_parts)) return false;
  const std::string_view ending = rule.next_ending;
  if (ending.empty()) return true;
  if (ending == "=") return r.written;
  if (ending.front() == '~') return r.written && r.translation.view().ends_with(ending.substr(1));
  return r.ending.view().ends_with(ending);
}

// Whether the rule's ending asks for a reading by rule or reference, which an entry found as
// written may also have through the rules.
bool asks_for_ending(const grammar::ContextRule& rule) {
  return *rule.next_ending != '\0' && *rule.next_ending != '=' && *rule.next_ending != '~';
}

// The following word that the rule tests, or -1 when the rule does not fit; `by_rule` tells that
// it fitted as read through the rules.
int fitting_word(const grammar::ContextRule& rule, Following& following, bool& by_rule) {
  for (int i = 0; i <= kMaxSkipped; ++i) {
    const Reading* r = following.at(i);
    if (r == nullptr || !r->known) return -1;
    by_rule = false;
    if (reading_fits(rule, *r)) return i;
    if (r->written && asks_for_ending(rule) && reading_fits(rule, following.by_rule(i))) {
      by_rule = true;
      return i;
    }
    // A word passed over has a part of speech, and only letters of the rule's skip set.
    if (r->part.empty() || !only_letters_of(r->part.view(), rule.skip_parts)) return -1;
  }
  return -1;
}

// Puts `text` in place of the word's own translation, the part before the first "++>".
void replace_own(base::TextBuf& translation, const char* text) {
  const std::size_t mark = translation.view().find(kIdiomMark);
  if (mark == std::string_view::npos) {
    translation.assign(text);
    return;
  }
  const base::Text<1024> idioms(translation.view().substr(mark));
  translation.assign(text);
  translation.append(idioms.view());
}

// The word read last in the current text: where it ends and its part of speech.
struct LastWord {
  std::uint32_t run = 0;
  const char* end = nullptr;
  base::Text<16> part;
};
LastWord g_last;

// A reading that a rule asked for: the text word that ends at `end`, read by `reads`. Two are
// kept, so that a word whose own rule asks for the next word's reading keeps the one asked for it.
struct Asked {
  std::uint32_t run = 0;
  const char* end = nullptr;
  bool by_rule = false;
  bool verb_second = false;
  const char* parts = "";
  const char* reads = "";
  int rule = 0;
};
Asked g_asked[2];

// The part of speech of the word before the current one when only blanks stand between them in
// the current text, else nullptr.
const base::Text<16>* part_before() {
  const std::uint32_t run = text_run();
  if (run == 0 || g_last.run != run || g_last.end == nullptr) return nullptr;
  const char* p = g_last.end;
  while (*p == ' ' || *p == '\t') ++p;
  if (base::charclass(p) != base::kClassLetter) return nullptr;
  base::Text257 word;
  base::getword(word, p);
  return p == text_position() ? &g_last.part : nullptr;
}

// The looks ahead that fitted no rule, kept for the run: most function words are followed by the
// same few words (of the, to a, is not), which no rule fits, again and again. A verdict is kept only
// when the look-ahead read the next word alone, so that it depends on nothing but the word, the
// part of speech of the word before and the next word; it is dropped with the kept readings.
constexpr std::size_t kKeptVerdicts = 2048;

class NoFit {
 public:
  bool known() const { return used_ && generation_ == generation_now_ && key_.view() == wanted_.view(); }
  void remember() {
    used_ = true;
    generation_ = generation_now_;
    key_.assign(wanted_.view());
  }
  void want(std::string_view key, std::uint64_t generation) {
    wanted_.assign(key);
    generation_now_ = generation;
  }

 private:
  bool used_ = false;
  std::uint64_t generation_ = 0, generation_now_ = 0;
  base::Text<48> key_, wanted_;
};

LazySlots<NoFit, kKeptVerdicts> g_no_fit;

NoFit* no_fit_slot(const char* word, const base::Text<16>* before, const char* next) {
  base::Text257 next_word;
  base::getword(next_word, next);
  base::Text<48> key(word);
  key.push_back('|');
  if (before != nullptr) key.append(before->view());
  key.push_back('|');
  key.append(next_word.view());
  if (key.size() >= key.capacity() - 1) return nullptr;
  std::uint32_t h = 2166136261u;
  for (const char c : key.view()) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  NoFit* slot = &g_no_fit[h % kKeptVerdicts];
  slot->want(key.view(), word_memory::stamp());
  return slot;
}

void ask(const grammar::ContextRule& rule, int number, const char* end, bool by_rule, bool verb_second) {
  const std::uint32_t run = text_run();
  if (run == 0) return;
  // The slot of the current word's own asked reading is kept.
  Asked& slot = g_asked[0].run == run && g_asked[0].end == text_position() ? g_asked[1] : g_asked[0];
  slot = Asked{run, end, by_rule, verb_second, rule.next_parts, rule.next_reads, number};
}

// The readings in form made, kept for the run as the readings are (a passive or a gerund comes
// back through a document again and again).
constexpr std::size_t kKeptForms = 512;

struct KeptForm {
  std::uint64_t generation = 0;
  bool used = false;
  bool read = false;
  base::Text<32> key;  // the word, and how it was read
  base::Text256 part, first, second;
};

LazySlots<KeptForm, kKeptForms> g_kept_forms;

bool read_in_form_now(const char* word, const Asked& asked, bool on_first, base::TextBuf& part, base::TextBuf& first,
                      base::TextBuf& second);

// The word translated once more for a reading asked for: through its rules when the rule tested
// it so (with the rule's parts of speech as filter), with the second endings on the first
// translation when `on_first`; the translations come out finished by the change rules.
bool read_in_form(const char* word, const Asked& asked, bool on_first, base::TextBuf& part, base::TextBuf& first,
                  base::TextBuf& second) {
  base::Text<32> key;
  key.push_back(asked.by_rule ? 'r' : 'w');
  key.push_back(on_first ? '1' : '2');
  key.append(asked.by_rule ? asked.parts : "");
  key.push_back(' ');
  const bool keep = key.size() + std::strlen(word) < key.capacity() && base::options().trace_level < 2;
  if (!keep) return read_in_form_now(word, asked, on_first, part, first, second);
  key.append(word);
  const std::uint64_t generation = word_memory::stamp();
  std::uint32_t h = 2166136261u;
  for (const char c : key.view()) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  KeptForm& k = g_kept_forms[h % kKeptForms];
  if (!k.used || k.generation != generation || k.key.view() != key.view()) {
    k.read = read_in_form_now(word, asked, on_first, k.part, k.first, k.second);
    k.used = true;
    k.generation = generation;
    k.key.assign(key.view());
  }
  part.assign(k.part.view());
  first.assign(k.first.view());
  second.assign(k.second.view());
  return k.read;
}

bool read_in_form_now(const char* word, const Asked& asked, bool on_first, base::TextBuf& part, base::TextBuf& first,
                      base::TextBuf& second) {
  {
    const base::ScopedValue<bool> endings(first_takes_second_ending(), set_first_takes_second_ending, on_first);
    // The word's comments were registered when it was read: this reading registers none.
    const base::ScopedOption no_comments(&base::OptionSet::comment_interval, 0);
    engine::set_level_word(0, word);
    engine::set_level_word(1, "");
    const base::ScopedValue<int> depth(engine::analysis_depth(), engine::set_analysis_depth, 1);
    if (asked.by_rule) {
      std::string_view parts = asked.parts;
      if (!parts.empty() && parts.front() == '!') parts.remove_prefix(1);
      const base::Text<16> filter(parts);
      if (!syntrans(word, part, first, second, 1, filter.c_str())) return false;
    } else if (!translate(word, part, first, second, 1, "")) {
      return false;
    }
  }
  if (base::options().natural) {
    // A first translation with the second endings is finished by the second's rules.
    naturalize(part.c_str(), first, on_first ? grammar::ChangeTable::kSecond : grammar::ChangeTable::kFirst);
    naturalize(part.c_str(), second, grammar::ChangeTable::kSecond);
  }
  return true;
}

void trace_rule(int number, const char* word, const char* next, const base::TextBuf& first, const base::TextBuf& part) {
  if (base::options().trace_level < 2) return;
  output::put_messagef(output::kSystemClass, ":CTX :%4d: %s %s -> %s[%s]\n", number, word, next, first.c_str(),
                       part.c_str());
}

}  // namespace

bool context_rule_names(const char* word) {
  const int count = grammar::context_rule_count();
  if (count <= 0 || word == nullptr) return false;
  const grammar::ContextRule* rules = grammar::context_rules();
  const grammar::RuleList candidates = grammar::context_rules_starting_with(static_cast<unsigned char>(*word));
  for (int k = 0; k < candidates.count; ++k)
    if (base::wordcmp(rules[candidates.rules[k]].word, word)) return true;
  return false;
}

int read_in_context(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second) {
  const int count = grammar::context_rule_count();
  if (count <= 0 || word == nullptr || output::guide_mode()) return 0;
  const grammar::ContextRule* rules = grammar::context_rules();
  // Only the rules whose word can match the word's first byte are compared.
  const grammar::RuleList candidates = grammar::context_rules_starting_with(static_cast<unsigned char>(*word));
  int k = 0;
  while (k < candidates.count && !base::wordcmp(rules[candidates.rules[k]].word, word)) ++k;
  if (k == candidates.count) return 0;

  auto frame = output::trace_enter("context", word);
  // No rule fits without a next word in the sentence; and a word, the word before's part of
  // speech and the next word that fitted no rule before fit none now (see NoFit).
  const char* next_word = text_position();
  while (*next_word == ' ' || *next_word == '\t') ++next_word;
  if (base::charclass(next_word) != base::kClassLetter) return 0;
  const base::Text<16>* before = part_before();
  NoFit* no_fit = no_fit_slot(word, before, next_word);
  if (no_fit != nullptr && no_fit->known()) return 0;

  // The look-ahead searches the chain; the word's dictionary and its record offset are put back,
  // as the idiom search does.
  const int caller = dictionary::current_dictionary_number();
  const auto current = dictionary::switch_dictionary(caller);
  const auto offset = dictionary::keep_record_offset(caller);
  Following following(text_position());
  for (; k < candidates.count; ++k) {
    const int i = candidates.rules[k];
    const grammar::ContextRule& rule = rules[i];
    if (!base::wordcmp(rule.word, word)) continue;
    if (*rule.before_parts != '\0' && (before == nullptr || !part_fits(before->view(), rule.before_parts))) continue;
    bool by_rule = false;
    const int next = fitting_word(rule, following, by_rule);
    if (next < 0) continue;
    if (*rule.part != '\0') part.assign(rule.part);
    if (*rule.first != '\0') replace_own(first, rule.first);
    if (*rule.second != '\0') replace_own(second, rule.second);
    if (*rule.next_reads != '\0') {
      const Reading& fitted = by_rule ? following.by_rule(next) : *following.at(next);
      // A reference with the same ending twice (modified =v modify $する$した $する$した) holds no
      // second form: the next word keeps its reading.
      bool second_is_verb = fitted.verb_second;
      // A reference reads in the sense of its target (sealed: seal nv アザラシ 封をする).
      Reading target;
      if (!fitted.written && !by_rule && !fitted.target.empty() && entry_reading(fitted.target.c_str(), target))
        second_is_verb = verb_second(target.part.view());
      if (fitted.second_form) ask(rule, i + 1, following.end(next), by_rule, second_is_verb);
    }
    trace_rule(i + 1, word, following.word(next).c_str(), first, part);
    return 1;
  }
  // Only the next word was read: the verdict holds for these three again.
  if (no_fit != nullptr && following.read() == 1) no_fit->remember();
  return 0;
}

int read_as_asked(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second) {
  const std::uint32_t run = text_run();
  if (run == 0 || word == nullptr || output::guide_mode()) return 0;
  const Asked* asked = nullptr;
  for (const Asked& a : g_asked)
    if (a.run == run && a.end == text_position()) asked = &a;
  if (asked == nullptr) return 0;
  // The word as the rule read it, without the period that ends a sentence ("used.").
  base::Text257 plain{std::string_view(word)};
  if (plain.size() > 1 && plain.view().back() == '.') plain.truncate(plain.size() - 1);
  word = plain.c_str();
  if (asked->reads[0] == 'V') {
    // A noun-first entry that also is a verb holds the verb's sense second (use nv 使用 使う).
    const std::string_view p = part.view();
    if (p.empty() || p.front() != 'n' || p.find('v') == std::string_view::npos || second.empty()) return 0;
    const std::size_t mark = second.view().find(kIdiomMark);
    const base::Text256 verb(second.view().substr(0, mark));
    replace_own(first, verb.c_str());
  } else if (asked->reads[0] == '2') {
    // The word in the form of its second endings (-ed: the passive, -ing: the gerund), in the
    // sense of its verb: the first translation takes the second endings, or, for a word whose
    // entry is a verb second (use nv 使用 使う), its second translation is that form already. A
    // word whose entry has another part of speech is read through its rules, as the rule tested it.
    base::Text256 read_part, read_first, read_second;
    bool on_first = !asked->verb_second;
    bool read = false;
    if (on_first) {
      read = read_in_form(word, *asked, true, read_part, read_first, read_second);
      // A first sense that is a state (知っている, である) has no such form, nor has one that no
      // rule makes the form of (the first translation comes back as it was): the second's is taken.
      if (read && (read_first.view().find("ていら") != std::string_view::npos ||
                   read_first.view().find("であら") != std::string_view::npos || read_first.view() == first.view()))
        on_first = read = false;
    }
    if (!on_first) {
      if (asked->by_rule) {
        read = read_in_form(word, *asked, false, read_part, read_first, read_second);
        read_first.assign(read_second.view());
      } else {
        read = !second.empty();
        read_first.assign(second.view());
      }
    }
    if (!read || read_first.empty()) return 0;
    first.assign(read_first.view());
    if (asked->by_rule) {
      part.assign(read_part.view());
      second.assign(read_second.view());
    }
    add_ending_to_each(first, asked->reads + 1);
  } else {
    return 0;
  }
  if (base::options().trace_level >= 2)
    output::put_messagef(output::kSystemClass, ":CTX2:%4d: %s -> %s[%s]\n", asked->rule, word, first.c_str(),
                         part.c_str());
  return 1;
}

void note_word_read(const char* word, const base::TextBuf& part) {
  const std::uint32_t run = text_run();
  if (run == 0 || word == nullptr || output::guide_mode()) return;
  g_last.run = run;
  g_last.end = text_position();
  g_last.part.assign(part.view());  // cut at its capacity, never inside a character
}

}  // namespace engine
