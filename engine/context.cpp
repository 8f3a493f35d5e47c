#include "engine/context.h"

#include <cstring>
#include <string_view>

#include "base/byteset.h"
#include "base/charclass.h"
#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "dictionary/records.h"
#include "engine/idiom.h"
#include "engine/inflection.h"
#include "engine/lookup.h"
#include "grammar/rules.h"
#include "output/session.h"
#include "output/trace.h"

namespace engine {

namespace {

// Words passed over between the word and the one its rule tests ("has not yet gone").
constexpr int kMaxSkipped = 3;

// How a following word reads: the part of speech it is read with and the first-translation ending
// that makes its reading from the dictionary form (empty for a word found as written).
struct Reading {
  bool known = false;
  base::Text256 part;
  base::Text256 ending;
};

bool shares_letter(std::string_view a, std::string_view b) {
  return base::ByteSet::of(a).intersects(base::ByteSet::of(b));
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
    r.part.assign(part.view());
    return true;
  }
  r.part.assign(part.view().substr(1));
  base::Text256 target, second;
  dictionary::getfield(text, target, " \t");
  dictionary::getmulti(text, r.ending, second);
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
    r.part.assign(std::strchr(rule.inflected_part, '?') != nullptr ? base.part.view()
                                                                   : std::string_view(rule.inflected_part));
    r.ending.assign(rule.first_ending);
    return false;
  });
  return r.known;
}

Reading reading_of(const base::TextBuf& word) {
  Reading r;
  if (entry_reading(word.c_str(), r) || rule_reading(word.c_str(), r)) return r;
  if (word.size() > 1 && word.view().back() == '.') {
    const base::Text256 shorter(word.view().substr(0, word.size() - 1));
    if (entry_reading(shorter.c_str(), r) || rule_reading(shorter.c_str(), r)) return r;
  }
  return r;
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
      base::Text257 word;
      base::getword(word, cursor_);
      readings_[count_++] = reading_of(word);
      // A word that ends a sentence ("gone.") is the last one a rule may look at.
      if (!word.empty() && word.view().back() == '.') ended_ = true;
    }
    return i < count_ ? &readings_[i] : nullptr;
  }

 private:
  const char* cursor_;
  Reading readings_[kMaxSkipped + 1];
  int count_ = 0;
  bool ended_ = false;
};

bool fits(const grammar::ContextRule& rule, Following& following) {
  for (int i = 0; i <= kMaxSkipped; ++i) {
    const Reading* r = following.at(i);
    if (r == nullptr || !r->known) return false;
    if (shares_letter(r->part.view(), rule.next_parts) &&
        (*rule.next_ending == '\0' || r->ending.view().ends_with(rule.next_ending)))
      return true;
    // A word passed over has a part of speech, and only letters of the rule's skip set.
    if (r->part.empty() || !base::ByteSet::of(r->part.view()).within(base::ByteSet::of(rule.skip_parts))) return false;
  }
  return false;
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

}  // namespace

int read_in_context(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second) {
  const int count = grammar::context_rule_count();
  if (count <= 0 || word == nullptr || output::guide_mode()) return 0;
  const grammar::ContextRule* rules = grammar::context_rules();
  int i = 0;
  while (i < count && !base::wordcmp(rules[i].word, word)) ++i;
  if (i == count) return 0;

  auto frame = output::trace_enter("context", word);
  // The look-ahead searches the chain; the word's dictionary and its record offset are put back,
  // as the idiom search does.
  const int caller = dictionary::current_dictionary_number();
  const auto current = dictionary::switch_dictionary(caller);
  const auto offset = dictionary::keep_record_offset(caller);
  Following following(text_position());
  for (; i < count; ++i) {
    const grammar::ContextRule& rule = rules[i];
    if (!base::wordcmp(rule.word, word) || !fits(rule, following)) continue;
    if (*rule.part != '\0') part.assign(rule.part);
    if (*rule.first != '\0') replace_own(first, rule.first);
    if (*rule.second != '\0') replace_own(second, rule.second);
    return 1;
  }
  return 0;
}

}  // namespace engine
