#include "engine/lookup.h"

#include <cstring>
#include <string_view>

#include "base/budget.h"
#include "base/charclass.h"
#include "base/options.h"
#include "base/sjis.h"
#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "dictionary/records.h"
#include "engine/idiom.h"
#include "engine/lookup_memory.h"
#include "engine/translate.h"
#include "grammar/rules.h"
#include "output/session.h"
#include "output/trace.h"

namespace engine {

namespace {

constexpr unsigned char kLf = '\n';

// The entry that the last successful lookup used: the word form it was found under, and where
// its record stands (dictionary -1 when the form names no one record).
base::Text256 g_entry;
EntryPlace g_entry_place;

// Reads on from the end of the entry's translation fields to its comment. True when a ";" of the
// record is met; false at the end of the record: the next record's first line, an empty line, a
// deleted record's line or the end of the file.
bool skip_to_comment(platform::Stream& s, unsigned char last) {
  base::Text<8> scratch;
  while (last != ';' && last != dictionary::kEndOfFile && last != '\0') {
    scratch.clear();
    last = dictionary::getchr(s, scratch);
    if (last != kLf) continue;
    // The first character of the next line decides whether the record goes on.
    scratch.clear();
    last = dictionary::getchr(s, scratch);
    if (last == kLf || last == '_' || last == dictionary::kEndOfFile) return false;
    if (base::charclass(scratch.c_str()) == base::kClassLetter) return false;
  }
  return last == ';';
}

// A reference entry's ending is written for its target's translation (#った turns 行く into
// 行った) and means nothing on another text. The idioms that the target brings take instead the
// ending of the first suffix rule, for the part of speech, that turns the target's translation
// into the same finished text; when no rule does, they stay as they are.
void inflect_idioms(const base::TextBuf& part, const base::TextBuf& translation, const base::TextBuf& other,
                    const char* reference_ending, base::TextBuf& idioms, bool first_column) {
  if (idioms.empty() || translation.empty()) return;
  const base::OptionSet& o = base::options();
  const grammar::ChangeRule* changes = first_column ? grammar::first_change_rules() : grammar::second_change_rules();
  const int change_count = first_column ? grammar::first_change_count() : grammar::second_change_count();
  auto finished = [&](base::TextBuf& text) {
    if (o.natural) naturalize(part.c_str(), text, changes, change_count);
  };
  base::Text256 wanted(translation.view());
  addending(wanted, reference_ending);
  finished(wanted);
  // The rule is looked for on the translation the reference's ending changes, then on the target's other one: a
  // reference may replace a noun by the form of the entry's verb (sealed: アザラシ -> 封をした).
  for (const base::TextBuf* base : {&translation, &other}) {
    if (base->empty()) continue;
    const char* tried = nullptr;
    for (int i = 0; i < grammar::syn_rule_count(); ++i) {
      const grammar::SynRule& r = grammar::syn_rules()[i];
      const char* ending = first_column ? r.first_ending : r.second_ending;
      if ((r.kind != 'S' && r.kind != 's') || *ending == '\0') continue;
      bool agrees = false;
      for (const char* p = part.c_str(); *p != '\0' && !agrees; ++p) agrees = std::strchr(r.base_part, *p) != nullptr;
      if (!agrees) continue;
      // Rules in a row often share their ending (-ied, -??ed, -d, -ed): each is tried once.
      if (tried != nullptr && std::strcmp(tried, ending) == 0) continue;
      tried = ending;
      base::Text256 made(base->view());
      addending(made, ending);
      finished(made);
      if (made.view() == wanted.view()) {
        add_ending_to_each(idioms, ending);
        return;
      }
    }
  }
}

// Traced frames the long way of a look-up opens below its own (finddic, finddic2, setinx).
constexpr int kLookupFrames = 3;

// Look-ups are answered from the run-wide memory (engine/lookup_memory.h) while nothing is traced
// and the frames of the long way would fit: a traced run shows every step, and a stack overflow
// comes where it would have.
bool memory_serves() { return base::options().trace_level == 0 && output::frames_fit(kLookupFrames); }

// Reads what dictionary `dic` holds for `word` the long way, through the whole probe sequence of
// the word (so that the idiom records it heads are seen too), and keeps it. The dictionary is left
// current. nullptr when it could not be kept.
bool headword_capitalised();

const lookup_memory::Answer* learn(lookup_memory::Word& record, const char* word, int dic) {
  dictionary::set_current_dictionary(dic);
  lookup_memory::Answer a;
  base::Text256 part, target, first, second;
  // A capitalised word takes the entry written with its capital before one in small letters, as
  // finddic2 does.
  const bool capital_first = base::is_ascii_upper(word[0]) && base::is_ascii_lower(word[1]);
  bool found_capital = false;
  if (dictionary::setinx(word)) {
    platform::Stream& text = dictionary::text_stream();
    for (;;) {
      const int r = dictionary::nextinx(word);
      if (r == 0) break;
      if (r == '+') {
        a.heads_idiom = true;
      } else if (r == ' ' && (!a.found || (capital_first && !found_capital))) {
        // The first word entry in probe order is the one finddic2 finds, or for a capitalised
        // word the first one written with the capital.
        const bool capital = capital_first && headword_capitalised();
        if (a.found && !capital) continue;
        found_capital = capital;
        part.clear();
        target.clear();
        a.reference = false;
        a.found = true;
        a.record_offset = dictionary::record_offset();
        const dictionary::DictionaryState& d = dictionary::current_dictionary();
        dictionary::getfield(text, part, " \t");
        if (d.is_reference_part(part.view())) {
          a.reference = true;
          part.data()[0] = '=';
          dictionary::getfield(text, target, " \t");
        }
        a.has_comment = skip_to_comment(text, dictionary::getmulti(text, first, second));
      }
      if (a.found && a.heads_idiom && (!capital_first || found_capital)) break;
    }
  }
  a.part = part.c_str();
  a.target = target.c_str();
  a.first = first.c_str();
  a.second = second.c_str();
  return lookup_memory::keep(record, dic, a);
}

// What dictionary `dic` holds for `word`, from the memory or learnt now (the dictionary is then
// current); nullptr when it could not be kept.
const lookup_memory::Answer* answer_of(lookup_memory::Word& record, const char* word, int dic) {
  if (const lookup_memory::Answer* a = lookup_memory::find(record, dic)) return a;
  return learn(record, word, dic);
}

// Whether `word` heads an idiom record in any dictionary of the chain: when it heads none, no idiom
// search can find anything. The current dictionary and its record offset are left as they were.
bool may_head_idiom(lookup_memory::Word& record, const char* word) {
  const int caller = dictionary::current_dictionary_number();
  const auto current = dictionary::switch_dictionary(caller);
  const auto offset = dictionary::keep_record_offset(caller);
  for (int dic = dictionary::kUserDictionary; dic <= dictionary::kBasicDictionary; ++dic) {
    const lookup_memory::Answer* a = answer_of(record, word, dic);
    if (a == nullptr || a->heads_idiom) return true;
  }
  return false;
}

// The search for the word's entry through the memory: as finddic_from, it leaves the dictionary
// of the entry found current with its record offset at the entry, or the basic dictionary current
// when none is found. Fills the outputs as the long way reads the entry's fields. Returns 1 found,
// 0 not, -1 when the memory cannot answer (take the long way).
int recall_entry(lookup_memory::Word*& record, const char* word, int first_dictionary, base::TextBuf& part,
                 base::TextBuf& target, bool& reference, base::TextBuf& first, base::TextBuf& second,
                 bool& has_comment) {
  lookup_memory::check();
  record = lookup_memory::word_record(word);
  if (record == nullptr) return -1;
  if (first_dictionary < dictionary::kUserDictionary) first_dictionary = dictionary::kUserDictionary;
  for (int dic = first_dictionary; dic <= dictionary::kBasicDictionary; ++dic) {
    const lookup_memory::Answer* a = answer_of(*record, word, dic);
    if (a == nullptr) return -1;
    if (!a->found) continue;
    dictionary::set_current_dictionary(dic);
    dictionary::set_record_offset(a->record_offset);
    part.assign(a->part);
    target.assign(a->target);
    first.assign(a->first);
    second.assign(a->second);
    reference = a->reference;
    has_comment = a->has_comment;
    return 1;
  }
  dictionary::set_current_dictionary(dictionary::kBasicDictionary);
  return 0;
}

// One level of lookup. The idiom translations found for the word (or, through a reference, for
// its target) are handed back in idiom_first and idiom_second rather than appended, so that a
// reference's endings are applied to the word's own translation and not to the end of an idiom.
int lookup_entry(const char* word, int first_dictionary, base::TextBuf& part, base::TextBuf& first,
                 base::TextBuf& second, base::TextBuf& idiom_first, base::TextBuf& idiom_second) {
  auto frame = output::trace_enter("lookup", word);
  const base::BudgetedCall call;
  part.clear();
  first.clear();
  second.clear();
  idiom_first.clear();
  idiom_second.clear();
  if (!call.within_budget()) return 0;
  const base::OptionSet& o = base::options();
  const bool guide = output::guide_mode();

  base::Text256 target;
  EntryPlace place;
  bool reference = false;
  bool has_comment = false;
  // 1 found, 0 not, -1 the long way. The word's record stays valid until the memory is checked
  // again, which only another look-up does.
  lookup_memory::Word* record = nullptr;
  const int found = memory_serves() ? recall_entry(record, word, first_dictionary, part, target, reference, first,
                                                   second, has_comment)
                                    : -1;
  if (found == 0) {
    if (o.idiom == 0 || guide || !may_head_idiom(*record, word) || !findidiom(word, idiom_first, idiom_second))
      return 0;
  } else if (found == 1) {
    place = {dictionary::current_dictionary_number(), dictionary::record_offset()};
    if (o.undefined_keeps_source && dictionary::current_dictionary().translation_column == 0) first.assign(word);
    if (!guide) {
      if (has_comment) setcomment(dictionary::current_dictionary_number(), dictionary::record_offset());
      if (o.idiom != 0 && may_head_idiom(*record, word)) findidiom(word, idiom_first, idiom_second);
    }
  } else if (!finddic_from(word, first_dictionary)) {
    if (o.idiom == 0 || guide || !findidiom(word, idiom_first, idiom_second)) return 0;
  } else {
    const dictionary::DictionaryState& d = dictionary::current_dictionary();
    platform::Stream& text = dictionary::text_stream();
    place = {dictionary::current_dictionary_number(), dictionary::record_offset()};
    dictionary::getfield(text, part, " \t");
    if (d.is_reference_part(part.view())) {
      reference = true;
      part.data()[0] = '=';
      dictionary::getfield(text, target, " \t");
    }
    const unsigned char last = dictionary::getmulti(text, first, second);
    if (o.undefined_keeps_source && d.translation_column == 0) first.assign(word);
    if (!guide) {
      if (skip_to_comment(text, last)) setcomment(dictionary::current_dictionary_number(), dictionary::record_offset());
      if (o.idiom != 0) findidiom(word, idiom_first, idiom_second);
    }
  }

  if (reference) {
    const base::Text256 own_first(first.view());
    const base::Text256 own_second(second.view());
    const base::Text256 own_part(part.view().substr(1));
    base::Text256 target_idiom_first, target_idiom_second;
    if (!lookup_entry(target.c_str(), dictionary::kUserDictionary, part, first, second, target_idiom_first,
                      target_idiom_second)) {
      g_entry.assign(target.view());
      g_entry_place = {};
      first.assign(target.view());
      second.assign(target.view());
    }
    if (!own_part.empty()) part.assign(own_part.view());
    // The target's idioms take the reference's tense or number as the grammar rules write it:
    // gave up reads 与えた++>あきらめた, not 与えた++>あきらめる.
    const base::Text256 target_first(first.view()), target_second(second.view());
    if (!own_first.empty()) {
      inflect_idioms(part, target_first, target_second, own_first.c_str(), target_idiom_first, true);
      // The reference's second ending is written for the target's second translation; the first
      // takes it as the suffix rule that makes the same form (taken: 取る -> 取る^れた).
      base::Text256 made(first.view());
      if (first_takes_second_ending() && !own_second.empty())
        inflect_idioms(part, target_second, target_first, own_second.c_str(), made, false);
      if (made.view() != target_first.view())
        first.assign(made.view());
      else
        addending(first, own_first.c_str());
    }
    if (!own_second.empty()) {
      inflect_idioms(part, target_second, target_first, own_second.c_str(), target_idiom_second, false);
      addending(second, own_second.c_str());
    }
    // The target's idiom continues the same text, so it comes before the word's own idiom.
    if (!target_idiom_first.empty() || !target_idiom_second.empty()) {
      base::Text256 first_mine(idiom_first.view()), second_mine(idiom_second.view());
      idiom_first.assign(target_idiom_first.view());
      idiom_second.assign(target_idiom_second.view());
      if (!first_mine.empty()) {
        if (!idiom_first.empty()) idiom_first.append(kIdiomMark);
        idiom_first.append(first_mine.view());
      }
      if (!second_mine.empty()) {
        if (!idiom_second.empty()) idiom_second.append(kIdiomMark);
        idiom_second.append(second_mine.view());
      }
    }
  }
  // A reference's target has named itself, in the look-up above.
  if (!reference) {
    g_entry.assign(word);
    g_entry_place = place;
  }
  return 1;
}

// True when the headword of the record just found begins with a capital; the text stream is
// left where it stood.
bool headword_capitalised() {
  platform::Stream& text = dictionary::text_stream();
  const std::int64_t at = text.tell();
  base::Text256 head;
  bool capital = false;
  if (text.seek(dictionary::record_offset(), SEEK_SET) == 0) {
    dictionary::getfield(text, head, " \t+");
    capital = !head.empty() && base::is_ascii_upper(head.view().front());
  }
  text.seek(at, SEEK_SET);
  return capital;
}

// A capitalised word (May) matches a headword in small letters (may) as well as one written with
// the capital (May), and the probe may meet either first: the one written with the capital is
// the word's entry. Called with a small-letter match found; looks on for a capitalised one and
// leaves the probe and the text stream at it, or else at the match found.
void found_written_with_capital(const char* word) {
  platform::Stream& text = dictionary::text_stream();
  const std::int64_t first_after = text.tell();
  std::uint32_t offset = 0, slot = 0;
  std::int64_t after = -1;
  {
    const auto keep = dictionary::keep_probe_state(dictionary::current_dictionary_number());
    for (int r = dictionary::nextinx(word); r != 0; r = dictionary::nextinx(word)) {
      if (r != ' ') continue;
      const std::int64_t here = text.tell();
      if (headword_capitalised()) {
        offset = dictionary::record_offset();
        slot = dictionary::probe_state().position;
        after = here;
        break;
      }
    }
  }
  if (after >= 0) dictionary::set_found_record(offset, slot);
  text.seek(after >= 0 ? after : first_after, SEEK_SET);
}

}  // namespace

const base::Text256& last_entry() { return g_entry; }
EntryPlace last_entry_place() { return g_entry_place; }
void set_last_entry(std::string_view form) {
  g_entry.assign(form);
  g_entry_place = {};
}

base::Text256 entry_headword(EntryPlace place, std::string_view form) {
  base::Text256 head;
  if (place.dictionary >= dictionary::kUserDictionary && place.dictionary <= dictionary::kBasicDictionary) {
    const auto current = dictionary::switch_dictionary(place.dictionary);
    platform::Stream& text = dictionary::text_stream();
    if (text.is_open()) {
      const std::int64_t at = text.tell();
      if (text.seek(place.record_offset, SEEK_SET) == 0) dictionary::getfield(text, head, " \t");
      text.seek(at, SEEK_SET);
    }
  }
  // A headword with a wildcard stands for many forms: the form found is the entry's name here.
  if (head.empty() || head.view().find_first_of("?*~") != std::string_view::npos ||
      !base::equal_ignoring_case(head.c_str(), base::Text256(form).c_str()))
    head.assign(form);
  return head;
}

int lookup(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second) {
  return lookup_from(word, dictionary::kUserDictionary, part, first, second);
}

int lookup_from(const char* word, int first_dictionary, base::TextBuf& part, base::TextBuf& first,
                base::TextBuf& second) {
  if (word == nullptr) word = "";
  base::Text256 idiom_first, idiom_second;
  if (!lookup_entry(word, first_dictionary, part, first, second, idiom_first, idiom_second)) return 0;
  if (base::options().idiom == 2) {
    if (!idiom_first.empty()) {
      first.append(kIdiomMark);
      first.append(idiom_first.view());
    }
    if (!idiom_second.empty()) {
      second.append(kIdiomMark);
      second.append(idiom_second.view());
    }
  }
  return 1;
}

int recall_first_entry(const char* word, base::TextBuf& target, bool& reference, base::TextBuf* part) {
  target.clear();
  reference = false;
  if (part != nullptr) part->clear();
  if (word == nullptr) word = "";
  if (!memory_serves()) return -1;
  lookup_memory::check();
  lookup_memory::Word* record = lookup_memory::word_record(word);
  if (record == nullptr) return -1;
  for (int dic = dictionary::kUserDictionary; dic <= dictionary::kBasicDictionary; ++dic) {
    const lookup_memory::Answer* a = answer_of(*record, word, dic);
    if (a == nullptr) return -1;
    if (!a->found) continue;
    reference = a->reference;
    if (reference) target.assign(a->target);
    if (part != nullptr) part->assign(a->part);
    return 1;
  }
  return 0;
}

int finddic(const char* word) { return finddic_from(word, dictionary::kUserDictionary); }

int finddic_from(const char* word, int first_dictionary) {
  if (word == nullptr) word = "";
  auto frame = output::trace_enter("finddic", word);
  if (first_dictionary < dictionary::kUserDictionary) first_dictionary = dictionary::kUserDictionary;
  for (int dic = first_dictionary; dic <= dictionary::kBasicDictionary; ++dic) {
    dictionary::set_current_dictionary(dic);
    if (finddic2(word)) return 1;
  }
  dictionary::set_current_dictionary(dictionary::kBasicDictionary);
  return 0;
}

int finddic2(const char* word) {
  if (word == nullptr) word = "";
  auto frame = output::trace_enter("finddic2", word);
  if (!dictionary::setinx(word)) return 0;
  for (;;) {
    const int r = dictionary::nextinx(word);
    if (r == 0) return 0;
    if (r != ' ') continue;
    if (base::is_ascii_upper(word[0]) && base::is_ascii_lower(word[1]) && !headword_capitalised())
      found_written_with_capital(word);
    return 1;
  }
}

void addending(base::TextBuf& text, const char* ending) {
  if (ending == nullptr || *ending == '\0') return;
  std::string_view rest(ending);
  std::size_t e = text.size();
  if (rest.front() != '#' && rest.front() != '$') {
    text.push_back('_');
    e = text.size();
  }
  // Each "#" deletes one character; more of them than the text has stop at its start.
  while (!rest.empty() && rest.front() == '#') {
    rest.remove_prefix(1);
    if (e == 0) continue;
    e -= (e >= 2 && base::istrailpos(text.c_str(), text.c_str() + e - 1)) ? 2 : 1;
  }
  // "$x$" removes the suffix x when the text ends with it on a character boundary.
  while (!rest.empty() && rest.front() == '$') {
    const std::size_t close = rest.find('$', 1);
    if (close == std::string_view::npos) break;
    const std::string_view suffix = rest.substr(1, close - 1);
    const std::string_view before = text.view().substr(0, e);
    if (suffix.size() <= e && before.ends_with(suffix) &&
        !base::istrailpos(text.c_str(), text.c_str() + (e - suffix.size())))
      e -= suffix.size();
    rest.remove_prefix(close + 1);
  }
  text.truncate(e);
  text.append(rest);
}

namespace {
bool g_first_takes_second_ending = false;
}  // namespace

bool first_takes_second_ending() { return g_first_takes_second_ending; }
void set_first_takes_second_ending(bool on) { g_first_takes_second_ending = on; }

void add_ending_to_each(base::TextBuf& text, const char* ending) {
  if (ending == nullptr || *ending == '\0') return;
  if (text.view().find(kIdiomMark) == std::string_view::npos) {
    addending(text, ending);
    return;
  }
  const base::Text<1024> whole(text.view());
  std::string_view rest = whole.view();
  text.clear();
  for (bool first_part = true;; first_part = false) {
    const std::size_t mark = rest.find(kIdiomMark);
    base::Text256 piece(rest.substr(0, mark));
    addending(piece, ending);
    if (!first_part) text.append(kIdiomMark);
    text.append(piece.view());
    if (mark == std::string_view::npos) break;
    rest.remove_prefix(mark + kIdiomMark.size());
  }
}

}  // namespace engine
