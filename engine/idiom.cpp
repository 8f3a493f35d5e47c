#include "engine/idiom.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/charclass.h"
#include "base/options.h"
#include "base/scoped.h"
#include "base/sjis.h"
#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "dictionary/records.h"
#include "engine/inflection.h"
#include "engine/lazy_slots.h"
#include "engine/lookup.h"
#include "engine/word_memory.h"
#include "grammar/rules.h"
#include "output/message.h"
#include "output/trace.h"

namespace engine {

namespace {

const char* g_text_position = nullptr;
// The position is hidden (HiddenTextPosition).
bool g_text_hidden = false;
// Counts the texts: a new one starts each time the position is cleared.
std::uint32_t g_text_run = 1;
TranslationWatch* g_watch = nullptr;
CommentSlot g_comment_slots[kCommentSlotCount];
// The slots in use, g_comment_slots[0 .. g_slots_used), found by their record through an
// open-addressing index of slot numbers (-1 free), and the greatest counter among them when known.
int g_slots_used = 0;
constexpr std::size_t kSlotIndexSize = 256;
std::int16_t g_slot_index[kSlotIndexSize];
bool g_slot_index_ready = false;
std::int32_t g_greatest_counter = 0;
bool g_greatest_known = true;

std::size_t slot_hash(int dictionary, std::uint32_t record_offset) {
  const std::uint64_t h =
      (static_cast<std::uint64_t>(record_offset) << 2 | static_cast<std::uint32_t>(dictionary & 3)) *
      0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h >> 56);
}

void ready_slot_index() {
  if (g_slot_index_ready) return;
  std::fill(std::begin(g_slot_index), std::end(g_slot_index), std::int16_t{-1});
  g_slot_index_ready = true;
}

int find_comment_slot(int dictionary, std::uint32_t record_offset) {
  ready_slot_index();
  for (std::size_t i = slot_hash(dictionary, record_offset);; i = (i + 1) % kSlotIndexSize) {
    const int n = g_slot_index[i];
    if (n < 0) return -1;
    const CommentSlot& slot = g_comment_slots[n];
    if (slot.dictionary == dictionary && slot.record_offset == record_offset) return n;
  }
}

void index_comment_slot(int n) {
  ready_slot_index();
  std::size_t i = slot_hash(g_comment_slots[n].dictionary, g_comment_slots[n].record_offset);
  while (g_slot_index[i] >= 0) i = (i + 1) % kSlotIndexSize;
  g_slot_index[i] = static_cast<std::int16_t>(n);
}

void note_counter(std::int32_t counter) {
  if (g_greatest_known && counter > g_greatest_counter) g_greatest_counter = counter;
}

bool is_wildcard(char c) { return c == '*' || c == '~'; }

bool matches_by_rule_or_reference(const char* element, const char* word);
bool matches_kept_forms(const char* element, const char* word, int& result);
bool pass_ruled_out(std::uint32_t element_key, const char*& t);

// The last element of a key also matches a text word that differs from it only by a final
// period: with one blank after a sentence's period the period stays inside the word ("fell fast
// asleep. At last"), as it does in an abbreviation. Only the last element may match so, so that an
// idiom never runs on past the end of a sentence.
bool matches_before_period(const char* element, const char* t) {
  base::Text257 word;
  base::getword(word, t);
  if (word.size() < 2 || word.view().back() != '.') return false;
  word.truncate(word.size() - 1);
  if (base::wordcmp(element, word.c_str())) return true;
  int kept = 0;
  if (matches_kept_forms(element, word.c_str(), kept)) return kept != 0;
  return matches_by_rule_or_reference(element, word.c_str());
}

bool last_element(const char* e) { return std::strchr(e, '+') == nullptr; }

// The end in the text of the longest idiom found since reset_idiom_end.
const char* g_idiom_end = nullptr;

void note_idiom_end(const char* end) {
  if (g_idiom_end == nullptr || end > g_idiom_end) g_idiom_end = end;
}

// The key of the idiom that reaches furthest (idiom_key), and the rest of the key that the last
// match of a search matched (what follows its headword).
base::Text256 g_idiom_key;
base::Text256 g_matched_key;

// Words that a wildcard element of a key may pass over ("give+*+up": gave the plan up).
constexpr int kMaxWildcardWords = 3;

// Whether the text between the end of a text word and the next word at `t` lets an idiom go on:
// commas, other separators and numbers may stand between its words ("in order, to win"), but a
// colon, a semicolon, a bracket or a number sign breaks the phrase ("Closes: #12) to").
bool joins_next(const char* t) {
  for (; *t != '\0' && base::charclass(t) != base::kClassLetter; t += base::sjis_length(t))
    if (std::strchr(":;()[]{}<>#|", *t) != nullptr) return false;
  return true;
}

// Whether the text word at `t` ends a sentence with its period ("gone." before a blank).
bool ends_sentence(const char* t) {
  base::Text257 word;
  base::getword(word, t);
  return word.size() > 1 && word.view().back() == '.';
}

// The start of the last text word that a wildcard element at `t` may reach: the fourth word from
// t (three passed over), or the word that ends the sentence or the phrase before it.
const char* wildcard_limit(const char* t) {
  const char* word = t;
  for (int passed = 0; passed < kMaxWildcardWords; ++passed) {
    if (ends_sentence(word)) return word;
    const char* next = word;
    if (base::skipword(next) == base::kClassEnd || !joins_next(next) || base::nextword(next) == base::kClassEnd)
      return word;
    word = next;
  }
  return word;
}

bool is_pronoun(const char* t);

// Matches the idiom key elements after the headword, `key`, against the words that follow at `t`.
// A match extends the idiom end (idiom_end) to the text just after the last word matched. A
// wildcard passes over at most three words, none ending a sentence; a key of one element after
// the headword, a verb and its particle, also matches with a pronoun between them (gave it up).
bool match_key(const char* key, const char* t) {
  const char* e = key;
  base::Text257 element;
  const bool particle_key = !is_wildcard(*e) && std::strchr(e, '+') == nullptr;
  if (!joins_next(t)) return false;
  for (;;) {
    if (base::nextword(t) == base::kClassEnd) return false;
    if (is_wildcard(*e)) {
      ++e;
      if (*e == '\0') {  // the rest of the sentence, with at least one word in it
        note_idiom_end(t);
        return true;
      }
      if (*e == '+') ++e;
      base::getword(element, e);
      // Up to three words, none included, up to one that matches the element (limit: the last
      // word the element may match). The words the element's word key rules out are passed over
      // at the cost of a comparison.
      const bool last = last_element(e);
      const char* limit = wildcard_limit(t);
      std::uint32_t element_key = 0;
      const bool keyed = base::word_key(element.c_str(), true, element_key);
      for (;;) {
        if (keyed && !pass_ruled_out(element_key, t)) return false;
        if (t > limit) return false;
        if (wordspcmp(element.c_str(), t) || (last && matches_before_period(element.c_str(), t))) break;
        if (t == limit) return false;
        if (*t == '\0' || base::skipword(t) == base::kClassEnd || base::nextword(t) == base::kClassEnd) return false;
      }
    } else if (!wordspcmp(e, t) && !(last_element(e) && matches_before_period(e, t))) {
      // gave it up: the pronoun is passed over when the particle follows it.
      const char* after = t;
      if (!particle_key || !is_pronoun(t) || ends_sentence(t) || base::skipword(after) == base::kClassEnd ||
          (*after != ' ' && *after != '\t') || !joins_next(after) || base::nextword(after) == base::kClassEnd ||
          !(wordspcmp(e, after) || matches_before_period(e, after)))
        return false;
      t = after;
    }
    base::getword(element, e);
    const char c = *e;
    if (c != '\0') ++e;
    base::skipword(t);
    if (c != '+') {
      note_idiom_end(t);
      return true;
    }
    if (!joins_next(t)) return false;
  }
}

// Whether the text word at `t` is a pronoun: its entry's part of speech holds r (it, them, this).
// The keys of every headword ask it of the word after: the answers are kept by the word, for the
// run, as the memory of the idiom search keeps its answers.
bool is_pronoun(const char* t) {
  struct Kept {
    std::uint64_t generation = 0;
    bool used = false;
    bool answer = false;
    base::Text<16> word;
  };
  static Kept kept[512];
  base::Text257 word;
  const char* cursor = t;
  base::getword(word, cursor);
  Kept* k = nullptr;
  std::uint64_t generation = 0;
  if (word.size() < 16) {
    generation = word_memory::stamp();
    std::uint32_t h = 2166136261u;
    for (const char c : word.view()) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    k = &kept[h % 512];
    if (k->used && k->generation == generation && k->word.view() == word.view()) return k->answer;
  }
  // The search under way goes on afterwards, as in reference_target.
  const int searching = dictionary::current_dictionary_number();
  const auto current = dictionary::switch_dictionary(searching);
  const auto probe = dictionary::keep_probe_state(searching);
  bool answer = false;
  base::Text256 target, part;
  bool reference = false;
  const int recalled = recall_first_entry(word.c_str(), target, reference, &part);
  if (recalled >= 0) {
    answer = recalled == 1 && !reference && part.view().find('r') != std::string_view::npos;
  } else if (finddic(word.c_str())) {
    const dictionary::DictionaryState& d = dictionary::current_dictionary();
    dictionary::getfield(dictionary::text_stream(), part, " \t");
    answer = !d.is_reference_part(part.view()) && part.view().find('r') != std::string_view::npos;
  }
  if (k != nullptr) *k = Kept{generation, true, answer, base::Text<16>(word.view())};
  return answer;
}

// Does one regular change rule reduce the text word to a form that the element matches.
bool matches_by_rule(const char* element, const char* word) {
  bool result = false;
  engine::each_rule_form(word, [&](const base::Text256& candidate) {
    result = base::wordcmp(element, candidate.c_str()) != 0;
    return !result;
  });
  return result;
}

// When the text word is entered as a reference, its target goes to `target` and the result is
// true; `word_entry` tells whether it is entered as a word of its own instead.
bool reference_target(const char* word, base::Text256& target, bool& word_entry) {
  // The search under way in the current dictionary (findidiom2's) goes on afterwards: the current
  // dictionary and its probe state are given back however the look-up ends.
  const int searching = dictionary::current_dictionary_number();
  const auto current = dictionary::switch_dictionary(searching);
  const auto probe = dictionary::keep_probe_state(searching);
  bool result = false;
  target.clear();
  word_entry = false;
  bool reference = false;
  const int recalled = recall_first_entry(word, target, reference);
  if (recalled >= 0) {
    word_entry = recalled == 1 && !reference;
    return recalled == 1 && reference;
  }
  if (finddic(word)) {
    const dictionary::DictionaryState& d = dictionary::current_dictionary();
    base::Text256 part;
    dictionary::getfield(dictionary::text_stream(), part, " \t");
    if (d.is_reference_part(part.view())) {
      dictionary::getfield(dictionary::text_stream(), target, " \t");
      result = true;
    } else {
      word_entry = true;
    }
  }
  return result;
}

// Does the text word match the element through a rule or a reference. A text word that the
// dictionaries enter as a word of its own is that word, not a form of another: "rights" (権利)
// does not end the idiom all+right, as a word found as written never reaches the rules.
bool matches_by_rule_or_reference(const char* element, const char* word) {
  base::Text256 target;
  bool word_entry = false;
  const bool reference = reference_target(word, target, word_entry);
  if (!word_entry && matches_by_rule(element, word)) return true;
  return reference && base::wordcmp(element, target.c_str()) != 0;
}

// Within one idiom search the text after the word stays as it is, and through a document the same
// words come back again and again: what the rules and the references make of a text word, and the
// idiom records of a headword, are worked out once and kept in the run-wide memory
// (engine/word_memory.h). The few text words of the running search are also remembered by their
// position, so that each is looked up there only once. Traced runs take the long way, so their
// trace lines stay as they are.
constexpr int kMaxForms = 32;
constexpr int kSearchWords = 8;

struct SearchWord {
  const char* text;                 // the text word's position
  const word_memory::Forms* forms;  // nullptr when they could not be kept
};

SearchWord g_search_words[kSearchWords];
int g_search_used = 0;
bool g_search_active = false;

// Opens the memory of the text words of one findidiom; the outermost one checks that the
// run-wide memory still holds, while none of its answers is in use.
class SearchScope {
 public:
  SearchScope() : outer_(g_search_active) {
    if (!outer_) {
      g_search_used = 0;
      word_memory::check();
    }
    g_search_active = true;
  }
  ~SearchScope() {
    if (!outer_) g_search_active = false;
  }
  SearchScope(const SearchScope&) = delete;
  SearchScope& operator=(const SearchScope&) = delete;

 private:
  bool outer_;
};

bool fast_path() { return base::options().trace_level == 0; }

// Works out and keeps the forms of the text word `word`: its rule candidates (at most kMaxForms),
// its reference target and the word keys of both. (The word itself is compared where it stands in
// the text, with what follows it: its key is made there.)
const word_memory::Forms* make_forms(const char* word) {
  base::Text256 kept[kMaxForms];
  std::string_view views[kMaxForms];
  std::uint32_t keys[kMaxForms + 2];
  int count = 0, key_count = 0;
  bool complete = true, any_key = false;
  auto add_key = [&](const char* form) {
    if (base::word_key(form, false, keys[key_count]))
      ++key_count;
    else
      any_key = true;
  };
  base::Text256 target;
  bool word_entry = false;
  const bool has_target = reference_target(word, target, word_entry);
  // A word of its own is not read through the rules (see matches_by_rule_or_reference).
  if (!word_entry)
    engine::each_rule_form(word, [&](const base::Text256& candidate) {
      if (count == kMaxForms) {
        complete = false;
        return false;
      }
      kept[count] = candidate;
      views[count] = kept[count].view();
      add_key(kept[count].c_str());
      ++count;
      return true;
    });
  if (has_target) add_key(target.c_str());
  return word_memory::add_forms(word, views, count, complete, has_target ? target.c_str() : nullptr, keys, key_count,
                                any_key);
}

// The forms of the text word `word` standing at `text`, or nullptr when they are not all kept.
const word_memory::Forms* forms_of(const char* text, const char* word) {
  for (int i = 0; i < g_search_used; ++i) {
    if (g_search_words[i].text == text) {
      const word_memory::Forms* f = g_search_words[i].forms;
      return f != nullptr && f->complete ? f : nullptr;
    }
  }
  const word_memory::Forms* f = word_memory::find_forms(word);
  if (f == nullptr) f = make_forms(word);
  if (g_search_used < kSearchWords) g_search_words[g_search_used++] = {text, f};
  return f != nullptr && f->complete ? f : nullptr;
}

// What the word at a text position is for the key filters, kept by position for as long as the
// text there and the run-wide memory stay: a wildcard's look-ahead meets the same words of a unit
// again at every word of it. An entry holds the text from the position to just past the word's end
// (the bytes its cut and its key depend on), so that text changed under a position is never taken
// for the one seen.
constexpr std::size_t kSpanMax = 24;
constexpr int kPositionBits = 12;

struct Position {
  const char* text = nullptr;
  const word_memory::Forms* forms = nullptr;
  std::uint32_t generation = 0;  // word_memory::generation() when it was worked out
  std::uint32_t key = 0;
  // Whether the word keys can rule out an element: the forms are all kept with a key each and the
  // word has a key (and does not end in a period, which a last element may match without).
  bool filterable = false;
  // The look-ahead's step from the word: the next word's position, and whether the sentence or
  // the text ends before it (skipword and nextword as the look-ahead calls them).
  bool ends = false;
  const char* next = nullptr;
  // Whether the word is a pronoun (is_pronoun), once asked: -1 not yet.
  std::int8_t pronoun = -1;
  std::uint8_t span_length = 0;
  char span[kSpanMax];
};

// Two words stand at least two bytes apart: half the address picks a slot of its own for every
// word of 8 KB of text, and the words of a text in order take slots in order.
LazySlots<Position, std::size_t{1} << kPositionBits> g_positions;

// Traced frames the long way may open below the look-ahead for one text word: wordspcmp, then the
// reference look-up of its forms (finddic, finddic2, setinx) and a spare one.
constexpr int kWordFrames = 6;

std::size_t slot_of(const char* t) { return (reinterpret_cast<std::uintptr_t>(t) >> 1) & ((1u << kPositionBits) - 1); }
bool same_slot(const char* a, const char* b) { return slot_of(a) == slot_of(b); }

bool same_span(const Position& p, const char* t) {
  for (std::size_t i = 0; i < p.span_length; ++i) {
    if (t[i] != p.span[i]) return false;
    if (t[i] == '\0') return true;
  }
  return true;
}

// The word at `t` for the filters, or nullptr when it cannot be kept (a long word).
Position* position_of(const char* t) {
  const auto generation = static_cast<std::uint32_t>(word_memory::generation());
  Position& p = g_positions[slot_of(t)];
  if (p.text == t && p.generation == generation && same_span(p, t)) return &p;
  base::Text257 word;
  const char* cursor = t;
  base::getword(word, cursor);
  const char* next = t;
  const bool ends = *next == '\0' || base::skipword(next) == base::kClassEnd || base::nextword(next) == base::kClassEnd;
  // charclass looks two bytes past where the word and the step end; the span stops at the end of
  // the text.
  std::size_t span = static_cast<std::size_t>((next > cursor ? next : cursor) - t);
  for (int i = 0; i < 3 && t[span] != '\0'; ++i) ++span;
  ++span;  // the byte after, or the NUL
  if (span > kSpanMax) return nullptr;
  p.ends = ends;
  p.next = next;
  p.pronoun = -1;
  p.text = nullptr;
  p.filterable = false;
  p.forms = nullptr;
  if (!word.empty() && (word.size() < 2 || word.view().back() != '.')) {
    p.forms = forms_of(t, word.c_str());
    p.filterable = p.forms != nullptr && !p.forms->any_key && base::word_key(t, false, p.key);
  }
  // Working out the forms may have made the memory forget: what it says then stands for the new count.
  p.generation = static_cast<std::uint32_t>(word_memory::generation());
  std::memcpy(p.span, t, span);
  p.span_length = static_cast<std::uint8_t>(span);
  p.text = t;
  return &p;
}

// True when no key element with word key `element_key` can match the word of `p`, as written,
// through its forms or without a final period; false when it may.
bool rules_out(const Position* p, std::uint32_t element_key) {
  if (p == nullptr || !p->filterable || p->key == element_key) return false;
  return std::find(p->forms->keys, p->forms->keys + p->forms->key_count, element_key) ==
         p->forms->keys + p->forms->key_count;
}

// The last passing over ruled-out words for each element key: where it started, where it stopped
// (at the first word the key does not rule out, or where the sentence or the text ended) and the
// text it read, so that a look-ahead that starts inside it, on the same text, stops at once where it
// did. Look-aheads for a rare element ("not ... but") start again at every word of a long unit.
struct RuledOut {
  std::uint32_t key = 0;
  const char* start = nullptr;  // nullptr: nothing kept
  const char* stop = nullptr;
  bool ended = false;
  std::uint64_t generation = 0;  // word_memory::generation() of the positions it read
  std::string text;              // from start on, every byte the passing read
};

constexpr int kRuledOutBits = 6;
RuledOut g_ruled_out[1 << kRuledOutBits];

// True when the text at `t` is `n` bytes of `kept` (which ends at its NUL, when it has one).
bool same_text(const char* t, const char* kept, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (t[i] != kept[i]) return false;
    if (t[i] == '\0') return true;
  }
  return true;
}

// Moves `t` over the text words that no element with word key `element_key` can match. False when
// the sentence or the text ends meanwhile (the look-ahead fails), true with `t` at the first word
// that may match.
bool pass_ruled_out(std::uint32_t element_key, const char*& t) {
  if (!g_search_active || !fast_path() || !output::frames_fit(kWordFrames)) return true;
  RuledOut& r = g_ruled_out[(element_key * 0x9E3779B1u) >> (32 - kRuledOutBits)];
  const std::uint64_t generation = word_memory::generation();
  if (r.start != nullptr && r.key == element_key && r.generation == generation && r.start <= t && t <= r.stop) {
    const std::size_t from = static_cast<std::size_t>(t - r.start);
    if (same_text(t, r.text.data() + from, r.text.size() - from)) {
      t = r.stop;
      return !r.ended;
    }
  }
  const char* start = t;
  bool ended = false;
  for (const Position* p = position_of(t); rules_out(p, element_key); p = position_of(t)) {
    t = p->next;
    if (p->ends) {
      ended = true;
      break;
    }
  }
  // The words passed were read up to kSpanMax bytes past their start, the end of a sentence two
  // bytes past it.
  std::size_t n = static_cast<std::size_t>(t - start);
  for (std::size_t i = 0; i < kSpanMax && start[n] != '\0'; ++i) ++n;
  if (start[n] == '\0') ++n;  // the NUL, when the text ends there
  try {
    r.text.assign(start, n);
  } catch (const std::bad_alloc&) {
    r.start = nullptr;
    return !ended;
  }
  r.key = element_key;
  r.start = start;
  r.stop = t;
  r.ended = ended;
  r.generation = word_memory::generation();
  return !ended;
}

// The idiom records of `word` in the three dictionaries, from the memory or read from the indexes
// and kept; nullptr when they cannot be kept.
const word_memory::Idioms* idioms_of(const char* word) {
  if (const word_memory::Idioms* kept = word_memory::find_idioms(word)) return kept;
  std::vector<word_memory::Idiom> records;
  std::vector<std::string> keys;
  int start[4] = {0, 0, 0, 0};
  try {
    base::Text256 key;
    for (int dic = dictionary::kUserDictionary; dic <= dictionary::kBasicDictionary; ++dic) {
      start[dic] = static_cast<int>(records.size());
      dictionary::set_current_dictionary(dic);  // findidiom puts the caller's dictionary back
      platform::Stream& text = dictionary::text_stream();
      if (!dictionary::setinx(word)) continue;
      for (;;) {
        const int r = dictionary::nextinx(word);
        if (r == 0) break;
        if (r != '+') continue;
        const std::uint32_t offset = dictionary::record_offset();
        dictionary::getfield(text, key, " ;\r\t");
        word_memory::Idiom idiom{offset, static_cast<std::uint32_t>(text.tell()), nullptr, false, 0, false, 0};
        idiom.has_first_key = base::word_key(key.c_str(), true, idiom.first_key);
        const char* second = std::strchr(key.c_str(), '+');
        idiom.has_second_key =
            idiom.has_first_key && second != nullptr && base::word_key(second + 1, true, idiom.second_key);
        records.push_back(idiom);
        keys.emplace_back(key.view());
      }
    }
    start[3] = static_cast<int>(records.size());
    std::vector<std::string_view> views(keys.begin(), keys.end());
    return word_memory::add_idioms(word, records.data(), views.data(), start);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The idiom search through the kept records: the first record, dictionary by dictionary in probe
// order, whose key matches the text, left as findidiom2 leaves a match.
int find_kept_idiom(const word_memory::Idioms& kept) {
  const char* t = text_position();
  if (base::nextword(t) == base::kClassEnd) return 0;  // no key matches at the end of the text
  // Most keys cannot match the next text words: the word keys of the words where they stand and
  // of their forms tell, for the first element after the headword and, when the first may match,
  // the second. A particle may also stand after a pronoun (gave it up): then the word after the
  // pronoun tells.
  const bool filtered = output::frames_fit(kWordFrames);
  Position* next = nullptr;         // the next text word, once asked
  const Position* after = nullptr;  // the word after it
  bool next_known = false, after_known = false;
  auto word_after = [&]() {
    if (!after_known) {
      after_known = true;
      // (Words more than 8 KB apart share a slot: then the word after is not looked at.)
      if (next != nullptr && !next->ends && !same_slot(next->text, next->next)) after = position_of(next->next);
    }
    return after;
  };
  for (int dic = dictionary::kUserDictionary; dic <= dictionary::kBasicDictionary; ++dic) {
    for (int i = kept.start[dic]; i < kept.start[dic + 1]; ++i) {
      const word_memory::Idiom& idiom = kept.idioms[i];
      if (idiom.has_first_key && filtered) {
        if (!next_known) {
          next_known = true;
          next = position_of(t);
        }
        if (rules_out(next, idiom.first_key)) {
          if (std::strchr(idiom.key, '+') != nullptr) continue;
          if (next->pronoun < 0) {
            // The word's forms keep the answer for the run (they are the forms of that word).
            if (next->forms->pronoun < 0) next->forms->pronoun = is_pronoun(t) ? 1 : 0;
            next->pronoun = next->forms->pronoun;
          }
          if (next->pronoun == 0 || rules_out(word_after(), idiom.first_key)) continue;
        } else if (idiom.has_second_key && rules_out(word_after(), idiom.second_key)) {
          continue;
        }
      }
      if (match_key(idiom.key, text_position())) {
        g_matched_key.assign(idiom.key);
        // Left as findidiom2 leaves its match: the idiom's dictionary current, at its fields.
        dictionary::set_current_dictionary(dic);
        dictionary::set_record_offset(idiom.record_offset);
        dictionary::text_stream().seek(idiom.fields_offset, SEEK_SET);
        return 1;
      }
    }
  }
  return 0;
}

// The forms of a word that is no text position of its own (a text word without its final period),
// from the memory: 1 with `result` set when they are kept whole, else 0 (take the long way).
bool matches_kept_forms(const char* element, const char* word, int& result) {
  if (!g_search_active || !fast_path()) return false;
  const word_memory::Forms* f = word_memory::find_forms(word);
  if (f == nullptr) f = make_forms(word);
  if (f == nullptr || !f->complete) return false;
  result = 0;
  for (int i = 0; i < f->count && !result; ++i)
    if (base::wordcmp(element, f->candidates[i])) result = 1;
  if (!result && f->target != nullptr && base::wordcmp(element, f->target)) result = 1;
  return true;
}

int comment_interval() { return base::options().comment_interval; }

}  // namespace

const char* idiom_end() { return g_idiom_end; }
const base::Text256& idiom_key() { return g_idiom_key; }
void reset_idiom_end() {
  g_idiom_end = nullptr;
  g_idiom_key.clear();
}

void set_text_position(const char* text) {
  if (text == nullptr) ++g_text_run;
  g_text_position = text;
}
std::uint32_t text_run() { return g_text_position != nullptr ? g_text_run : 0; }
const char* text_position() {
  if (g_watch != nullptr) g_watch->read_text = true;
  return g_text_position ? g_text_position : "";
}

HiddenTextPosition::HiddenTextPosition() : saved_(g_text_position), was_hidden_(g_text_hidden) {
  g_text_position = "";
  g_text_hidden = true;
}
HiddenTextPosition::~HiddenTextPosition() {
  set_text_position(saved_);  // (no position: a new text starts, as whenever it is cleared)
  g_text_hidden = was_hidden_;
}

void set_translation_watch(TranslationWatch* watch) { g_watch = watch; }
TranslationWatch* translation_watch() { return g_watch; }

int findidiom(const char* word, base::TextBuf& first, base::TextBuf& second) {
  if (word == nullptr) word = "";
  // A watched translation notes the search by its headword rather than as text read: one that
  // finds nothing would find nothing after any text where idiom_search_finds says the same.
  TranslationWatch* const watch = g_watch;
  const int frames = output::open_frames();
  const base::ScopedValue<TranslationWatch*> unwatched(g_watch, set_translation_watch, nullptr);
  auto frame = output::trace_enter("findidiom", word);
  SearchScope search;
  first.clear();
  second.clear();
  // The search runs through every dictionary; the caller's dictionary and its record offset are
  // put back at the end.
  const int caller = dictionary::current_dictionary_number();
  const auto current = dictionary::switch_dictionary(caller);
  const auto offset = dictionary::keep_record_offset(caller);

  int found = 0;
  const char* end_before = g_idiom_end;
  const word_memory::Idioms* kept = fast_path() ? idioms_of(word) : nullptr;
  if (kept != nullptr) {
    found = find_kept_idiom(*kept);
  } else {
    // Each dictionary is searched in turn; the one of a match stays current until its fields are read.
    for (int dic = dictionary::kUserDictionary; dic <= dictionary::kBasicDictionary && !found; ++dic) {
      dictionary::set_current_dictionary(dic);
      found = findidiom2(word);
    }
  }
  if (found) {
    // The idiom that reaches furthest names the span the layout sets over its words.
    if (g_idiom_key.empty() || g_idiom_end != end_before) {
      g_idiom_key.assign(word);
      g_idiom_key.push_back('+');
      g_idiom_key.append(g_matched_key.view());
    }
    setcomment(dictionary::current_dictionary_number(), dictionary::record_offset());
    dictionary::getmulti(dictionary::text_stream(), first, second);
  }
  // With the text hidden (the parts of a compound) a search finds nothing wherever the word
  // stands: it is not noted.
  if (watch != nullptr && !(g_text_hidden && !found)) {
    const std::size_t length = std::strlen(word);
    if (found || watch->searches == kWatchedSearches || length >= watch->searched[0].word.capacity()) {
      watch->read_text = true;
    } else {
      TranslationWatch::Search& noted = watch->searched[watch->searches++];
      noted.word.assign(std::string_view(word, length));
      noted.frames = frames;
    }
  }
  return found;
}

bool idiom_search_finds(const char* word) {
  if (word == nullptr) word = "";
  if (!fast_path()) return true;
  SearchScope search;
  const int caller = dictionary::current_dictionary_number();
  const auto current = dictionary::switch_dictionary(caller);
  const auto offset = dictionary::keep_record_offset(caller);
  const word_memory::Idioms* kept = idioms_of(word);
  if (kept == nullptr) return true;
  // A match notes where it ends and what it matched: both are put back.
  const char* const end_before = g_idiom_end;
  const base::Text256 matched_before(g_matched_key.view());
  const int found = find_kept_idiom(*kept);
  g_idiom_end = end_before;
  if (found) g_matched_key.assign(matched_before.view());
  return found != 0;
}

int findidiom2(const char* word) {
  if (word == nullptr) word = "";
  auto frame = output::trace_enter("findidiom2", word);
  const int dic = dictionary::current_dictionary_number();
  platform::Stream& text = dictionary::text_stream();
  if (!dictionary::setinx(word)) return 0;
  base::Text256 key;
  for (;;) {
    const int r = dictionary::nextinx(word);
    if (r == 0) return 0;
    if (r != '+') continue;
    dictionary::getfield(text, key, " ;\r\t");
    if (base::options().trace_level >= 2)
      output::put_messagef(output::kSystemClass, "Idiomline:(%d) %s+%s\n", dic, word, key.c_str());
    const std::int64_t fields = text.tell();
    // The look-ups of the key's words give this dictionary and its probe state back
    // (reference_target), so the search goes on, or stands at its match, where it was; only the
    // text stream is moved back to the idiom's fields.
    if (match_key(key.c_str(), text_position())) {
      g_matched_key.assign(key.view());
      text.seek(fields, SEEK_SET);
      return 1;
    }
  }
}

int wordspcmp(const char* element, const char* text) {
  if (element == nullptr) element = "";
  if (text == nullptr) text = "";
  auto frame = output::trace_enter("wordspcmp", text);
  if (base::wordcmp(element, text)) return 1;
  // The text word on its own, so that rules and the index see where it ends.
  base::Text257 word;
  const char* cursor = text;
  base::getword(word, cursor);
  if (word.empty()) return 0;
  if (g_search_active && fast_path()) {
    if (const word_memory::Forms* f = forms_of(text, word.c_str())) {
      for (int i = 0; i < f->count; ++i)
        if (base::wordcmp(element, f->candidates[i])) return 1;
      return f->target != nullptr && base::wordcmp(element, f->target) ? 1 : 0;
    }
  }
  return matches_by_rule_or_reference(element, word.c_str()) ? 1 : 0;
}

void setcomment(int dictionary, std::uint32_t record_offset) {
  auto frame = output::trace_enter("setcomment", "");
  if (g_watch != nullptr) {
    if (g_watch->comments < kWatchedComments) g_watch->registered[g_watch->comments] = {dictionary, record_offset};
    ++g_watch->comments;
  }
  const int interval = comment_interval();
  if (interval <= 0) return;
  // The slots in use are the first ones (a slot is never freed but by reset_comments): a record is
  // found through the index of those, and a new one takes the first free slot.
  const int known = find_comment_slot(dictionary, record_offset);
  if (known >= 0) {
    CommentSlot& slot = g_comment_slots[known];
    if (slot.counter < std::numeric_limits<std::int32_t>::max()) ++slot.counter;
    note_counter(slot.counter);
    return;
  }
  if (g_slots_used == kCommentSlotCount) return;
  CommentSlot& slot = g_comment_slots[g_slots_used];
  slot.dictionary = dictionary;
  slot.record_offset = record_offset;
  slot.counter = interval + 1;
  note_counter(slot.counter);
  index_comment_slot(g_slots_used++);
}

const CommentSlot& comment_slot(int i) { return g_comment_slots[(i >= 0 && i < kCommentSlotCount) ? i : 0]; }

int next_due_comment(int from) {
  const int interval = comment_interval();
  if (interval <= 0) return -1;
  // No slot is due while the greatest counter is within the interval.
  if (g_greatest_known && g_greatest_counter <= interval) return -1;
  if (from <= 0) {
    g_greatest_counter = 0;
    for (int i = 0; i < g_slots_used; ++i)
      g_greatest_counter = std::max(g_greatest_counter, g_comment_slots[i].counter);
    g_greatest_known = true;
    if (g_greatest_counter <= interval) return -1;
  }
  for (int i = from < 0 ? 0 : from; i < kCommentSlotCount; ++i) {
    const CommentSlot& slot = g_comment_slots[i];
    if (slot.counter != 0 && slot.counter > interval) return i;
  }
  return -1;
}

void mark_comment_shown(int i) {
  if (i >= 0 && i < kCommentSlotCount && g_comment_slots[i].counter != 0) {
    g_comment_slots[i].counter = 1;
    g_greatest_known = false;
  }
}

namespace {

// The record text of each comment slot as last read, while its record and dictionary stay as they
// were: a comment due again is shown from here instead of being read again.
struct ReadComment {
  bool valid = false;
  int dictionary = 0;
  std::uint32_t record_offset = 0;
  std::uint64_t changes = 0;  // dictionary_changes of its dictionary when it was read
  std::size_t capacity = 0;   // of the buffer it was read into
  std::string text;
};
ReadComment g_read_comments[kCommentSlotCount];

}  // namespace

int read_comment_record(int i, base::TextBuf& record) {
  record.clear();
  if (i < 0 || i >= kCommentSlotCount || g_comment_slots[i].counter == 0) return 0;
  const CommentSlot& slot = g_comment_slots[i];
  if (!dictionary::dictionary_open(slot.dictionary)) return 0;
  // The comment's dictionary stays current: its display names that dictionary's grammar help.
  dictionary::set_current_dictionary(slot.dictionary);
  ReadComment& kept = g_read_comments[i];
  const std::uint64_t changes = dictionary::dictionary_changes(slot.dictionary);
  if (kept.valid && kept.dictionary == slot.dictionary && kept.record_offset == slot.record_offset &&
      kept.changes == changes && kept.capacity == record.capacity()) {
    record.assign(kept.text);
    return 1;
  }
  kept.valid = false;
  platform::Stream& text = dictionary::text_stream();
  if (text.seek(slot.record_offset, SEEK_SET) != 0) return 0;
  dictionary::getrecline(record, dictionary::kRecordBufferSize, text, dictionary::kRecordMode);
  record.push_back('\n');
  try {
    kept.text.assign(record.view());
    kept.dictionary = slot.dictionary;
    kept.record_offset = slot.record_offset;
    kept.changes = changes;
    kept.capacity = record.capacity();
    kept.valid = true;
  } catch (const std::bad_alloc&) {
  }
  return 1;
}

void reset_comments() {
  for (CommentSlot& slot : g_comment_slots) slot = CommentSlot{};
  g_slots_used = 0;
  std::fill(std::begin(g_slot_index), std::end(g_slot_index), std::int16_t{-1});
  g_slot_index_ready = true;
  g_greatest_counter = 0;
  g_greatest_known = true;
}

}  // namespace engine
