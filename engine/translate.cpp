#include "engine/translate.h"

#include <cstring>

#include "base/budget.h"
#include "base/byteset.h"
#include "base/charclass.h"
#include "base/options.h"
#include "base/scoped.h"
#include "base/sjis.h"
#include "dictionary/chain.h"
#include "engine/context.h"
#include "engine/idiom.h"
#include "engine/inflection.h"
#include "engine/lookup.h"
#include "engine/names.h"
#include "grammar/rules.h"
#include "output/message.h"
#include "output/session.h"
#include "output/trace.h"

namespace engine {
namespace {

constexpr int kNaturalizeLimit = 10;

// Lines that regderived queued during the current word's translation. A word with more derived
// forms than this registers the first ones.
constexpr int kDerivedQueue = 8;
base::Text256 g_derived[kDerivedQueue];
int g_derived_count = 0;
EntryRegistrar g_registrar = nullptr;
// The entry that transword's last translation came from, and where its record stands until its
// headword is read (only when asked for: most runs never ask).
base::Text256 g_word_entry;
EntryPlace g_word_entry_place;

// Registers the queued lines (each leaves the user dictionary current). The editor's word check
// translates in guide mode, where nothing is registered.
void register_derived() {
  const int count = g_derived_count;
  g_derived_count = 0;
  if (output::guide_mode()) return;
  for (int i = 0; i < count; ++i)
    if (g_registrar != nullptr) g_registrar(g_derived[i].c_str());
}

// Both translations of an undefined word: the word itself or nothing, by the U switch.
void set_undefined(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second) {
  part.clear();
  if (base::options().undefined_keeps_source) {
    first.assign(word);
    second.assign(word);
  } else {
    first.clear();
    second.clear();
  }
}

// Splits the word into a known left part and a known right part, the longest left part first.
// The X switch is lowered for the parts and put back however the split ends.
int translate_split(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second,
                    int lower_case_allowed) {
  constexpr base::OptionField kLevel = &base::OptionSet::analysis_level;
  const base::ScopedOption level_scope(kLevel);
  const std::int16_t saved = level_scope.saved();
  const std::size_t length = std::strlen(word);
  std::size_t p = length;
  while (p > 2) {
    --p;
    if (base::istrailpos(word, word + p)) --p;
    base::Text257 left(std::string_view(word, p));
    base::set_option(kLevel, 1);
    if (!translate(left.c_str(), part, first, second, lower_case_allowed, "")) continue;
    first.append("-");
    second.append("-");
    if (saved == 3) base::set_option(kLevel, 2);
    base::Text256 right_part, right_first, right_second;
    const base::Text256 left_entry(last_entry().view());
    if (translate(word + p, right_part, right_first, right_second, lower_case_allowed, "")) {
      base::Text256 entry(left_entry.view());
      entry.push_back('-');
      entry.append(last_entry().view());
      set_last_entry(entry.view());
      part.assign(right_part.view());
      first.append(right_first.view());
      second.append(right_second.view());
      if (base::options().maintain == 3) regderived(word, part.c_str(), first.c_str(), second.c_str());
      return 1;
    }
  }
  return 0;
}

// One translation attempt of the prepared word, with the engine state of a word's translation.
int translate_entry(const base::TextBuf& word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second) {
  engine::set_level_word(0, word.view());
  engine::set_level_word(1, "");
  const base::ScopedValue<int> depth(engine::analysis_depth(), engine::set_analysis_depth, 1);
  return translate(word.c_str(), part, first, second, 1, "");
}

// A word joined by hyphens that the dictionaries do not know as a whole (state-of-the-art,
// machine-readable) reads as its parts, each translated on its own and joined by "-" like the
// parts of a split word; the last part gives the part of speech. Idioms are not looked for
// after the parts: the text after the word follows the whole compound. 0, with the outputs
// cleared, when a part is not translated or the word has no hyphen between two parts.
int translate_hyphenated(const base::TextBuf& word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second) {
  const std::string_view whole = word.view();
  const std::size_t hyphen = whole.find('-');
  if (hyphen == std::string_view::npos || hyphen == 0 || hyphen + 1 >= whole.size()) return 0;
  const base::ScopedValue<const char*> position(text_position(), set_text_position, "");
  base::Text<1024> joined_first, joined_second;
  base::Text256 joined_entry;
  int found = 1;
  std::size_t start = 0;
  while (found && start <= whole.size()) {
    std::size_t end = whole.find('-', start);
    if (end == std::string_view::npos) end = whole.size();
    if (end > start) {
      base::Text257 piece(whole.substr(start, end - start));
      base::Text256 piece_part, piece_first, piece_second;
      found = translate_entry(piece, piece_part, piece_first, piece_second);
      joined_entry.append(last_entry().view());
      joined_first.append(piece_first.view());
      joined_second.append(piece_second.view());
      part.assign(piece_part.view());
    }
    if (end < whole.size()) {
      joined_entry.push_back('-');
      joined_first.push_back('-');
      joined_second.push_back('-');
    }
    start = end + 1;
  }
  if (!found) {
    part.clear();
    return 0;
  }
  first.assign(joined_first.view());
  second.assign(joined_second.view());
  set_last_entry(joined_entry.view());
  return 1;
}

bool shares_letter(const char* a, const char* b) {
  for (; *a; ++a)
    if (std::strchr(b, *a)) return true;
  return false;
}

// The first occurrence of `needle` in `text` that begins on a character boundary, so that a match
// never starts on the second byte of a double-byte character; nullptr when absent or empty.
const char* find_text(const char* text, const char* needle, std::size_t n) {
  if (n == 0) return nullptr;
  for (const char* p = text; *p; p += base::sjis_length(p))
    if (std::strncmp(p, needle, n) == 0) return p;
  return nullptr;
}

// Replaces the search text of `rule` found at `at` in the translation by the rule's replacement.
void replace_at(base::TextBuf& translation, const char* at, const grammar::ChangeRule& rule) {
  const std::size_t offset = static_cast<std::size_t>(at - translation.c_str());
  base::Text<1024> changed(translation.view().substr(0, offset));
  changed.append(rule.replacement);
  changed.append(translation.view().substr(offset + std::strlen(rule.search)));
  translation.assign(changed.view());
}

void trace_rule(int i, const base::TextBuf& translation, const char* part, const grammar::ChangeRule& rule) {
  output::put_messagef(output::kSystemClass, "\r:LXM[%3d] :%-20s[%5s]: [%5s] %20s %20s\r", i, translation.c_str(), part,
                       rule.part_set, rule.search, rule.replacement);
}

}  // namespace

int translate(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second,
              int lower_case_allowed, const char* part_filter) {
  if (word == nullptr) word = "";
  auto frame = output::trace_enter("translate", word);
  const base::BudgetedCall call;
  part.clear();
  first.clear();
  second.clear();
  if (*word == '\0') return 1;
  if (!call.within_budget()) {
    set_undefined(word, part, first, second);
    return 0;
  }
  if (lookup(word, part, first, second)) {
    // A word found only as the head of an idiom (starting point: starting+point) has no
    // translation of its own; the grammar rules give it one, before the idiom's.
    if (part.empty() && first.view().starts_with(kIdiomMark)) {
      base::Text256 own_part, own_first, own_second;
      if (engine::syntrans(word, own_part, own_first, own_second, lower_case_allowed, part_filter ? part_filter : "")) {
        const base::Text<1024> idiom_first(first.view()), idiom_second(second.view());
        part.assign(own_part.view());
        first.assign(own_first.view());
        first.append(idiom_first.view());
        second.assign(own_second.view());
        second.append(idiom_second.view());
      }
    }
    return 1;
  }
  if (engine::syntrans(word, part, first, second, lower_case_allowed, part_filter ? part_filter : "")) return 1;
  if (base::options().analysis_level >= 2 && translate_split(word, part, first, second, lower_case_allowed)) return 1;
  set_undefined(word, part, first, second);
  return 0;
}

int transword(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second) {
  part.clear();
  first.clear();
  second.clear();
  if (word == nullptr) word = "";

  // Full-width ASCII becomes ASCII; everything else is copied as it is.
  base::Text257 prepared;
  for (const char* p = word; *p;) {
    const std::size_t n = base::sjis_length(p);
    const char ascii = n == 2 ? base::fullwidth_to_ascii(base::sjis_code(p)) : '\0';
    if (ascii != '\0')
      prepared.push_back(ascii);
    else
      prepared.append(std::string_view(p, n));
    p += n;
  }

  int found = 0;
  try {
    // A name reads as written (Bash, Brown after Dr.), with no entry, rule or context reading.
    if (reads_as_name(prepared)) {
      const std::string_view name =
          prepared.view().back() == '.' ? prepared.view().substr(0, prepared.size() - 1) : prepared.view();
      part.assign(kNamePart);
      first.assign(name);
      second.assign(name);
      return 1;
    }
    found = translate_entry(prepared, part, first, second);
    // A sentence's first word reads as a common word where the chain has one: the name entry that
    // the look-up may meet first for a capital (Mark) gives way to the word (mark).
    if (found && is_bare_name(prepared, part, first)) {
      base::Text257 lower(prepared.view());
      lower.data()[0] = base::ascii_lower(lower.data()[0]);
      base::Text256 lower_part, lower_first, lower_second;
      if (translate_entry(lower, lower_part, lower_first, lower_second)) {
        part.assign(lower_part.view());
        first.assign(lower_first.view());
        second.assign(lower_second.view());
      }
    }
    // "etc." and "Dr." are looked up with their period first and without it second.
    if (!found && !prepared.empty() && prepared.view().back() == '.') {
      prepared.truncate(prepared.size() - 1);
      found = translate_entry(prepared, part, first, second);
      // An ellipsis ("ran...", "…" read as "...") ends a word as a period does.
      if (!found && !prepared.empty() && prepared.view().back() == '.') {
        std::size_t n = prepared.size();
        while (n > 0 && prepared[n - 1] == '.') --n;
        if (n > 0) {
          prepared.truncate(n);
          found = translate_entry(prepared, part, first, second);
        }
      }
    }
    if (!found && translate_hyphenated(prepared, part, first, second)) found = 1;
    if (found) {
      g_word_entry.assign(last_entry().view());
      g_word_entry_place = last_entry_place();
    } else {
      g_word_entry.clear();
      g_word_entry_place = {};
    }
    // A function word may read otherwise by the word after it (has gone, that he).
    if (found) read_in_context(prepared.c_str(), part, first, second);
  } catch (const output::StackOverflow&) {
    // Every value the abandoned calls changed has been put back by their scopes; the derived
    // words they noted are dropped with the word.
    g_derived_count = 0;
    g_word_entry.clear();
    g_word_entry_place = {};
    part.assign("?");
    first.assign("ｽﾀｯｸｴﾗｰ");
    second.clear();
    return 0;
  }

  register_derived();
  if (found && base::options().natural) {
    naturalize(part.c_str(), first, grammar::ChangeTable::kFirst);
    naturalize(part.c_str(), second, grammar::ChangeTable::kSecond);
  }
  // A word before may have asked for this word's reading (is written: 書かれる).
  if (found) {
    try {
      read_as_asked(prepared.c_str(), part, first, second);
    } catch (const output::StackOverflow&) {
      g_derived_count = 0;  // the word keeps the reading it had
    }
  }
  if (!found) part.assign("?");
  note_word_read(word, part);
  return found;
}

const base::Text256& word_entry() {
  if (g_word_entry_place.dictionary >= 0) {
    g_word_entry = entry_headword(g_word_entry_place, g_word_entry.view());
    g_word_entry_place = {};
  }
  return g_word_entry;
}

void naturalize(const char* part, base::TextBuf& translation, const grammar::ChangeRule* rules, int count) {
  if (rules == nullptr || part == nullptr) return;
  int i = 0;
  int replacements = 0;
  while (i < count && replacements < kNaturalizeLimit) {
    const grammar::ChangeRule& rule = rules[i];
    const int trace = base::options().trace_level;
    if (trace >= 2) trace_rule(i, translation, part, rule);
    const char* at = shares_letter(part, rule.part_set)
                         ? find_text(translation.c_str(), rule.search, std::strlen(rule.search))
                         : nullptr;
    if (at == nullptr) {
      ++i;
      continue;
    }
    if (trace == 1) trace_rule(i, translation, part, rule);
    replace_at(translation, at, rule);
    ++replacements;
    i = 0;
  }
}

void regderived(const char* word, const char* part, const char* first, const char* second) {
  if (g_derived_count >= kDerivedQueue) return;
  const dictionary::DictionaryState& user = dictionary::dictionary_state(dictionary::kUserDictionary);
  const bool tabs = user.version >= 500;
  const char* separator = tabs ? "\t" : " ";
  const char* empty_column = tabs ? "\t_" : " ";
  base::Text256& line = g_derived[g_derived_count++];
  line.clear();
  for (const char* p = word; *p != '\0';) {
    const std::size_t n = base::sjis_length(p);
    if (n == 1 && *p >= 'A' && *p <= 'Z')
      line.push_back(static_cast<char>(*p + ('a' - 'A')));
    else
      line.append(std::string_view(p, n));
    p += n;
  }
  line.append(separator);
  line.append(part);
  for (int i = 1; i <= user.multi; ++i) {
    if (i == user.translation_column) {
      line.append(separator);
      line.append(first);
    } else if (i == user.second_translation_column) {
      line.append(separator);
      line.append(second);
    } else {
      line.append(empty_column);
    }
  }
}

void set_entry_registrar(EntryRegistrar registrar) { g_registrar = registrar; }

void naturalize(const char* part, base::TextBuf& translation, grammar::ChangeTable table) {
  const bool first = table == grammar::ChangeTable::kFirst;
  const grammar::ChangeRule* rules = first ? grammar::first_change_rules() : grammar::second_change_rules();
  const int count = first ? grammar::first_change_count() : grammar::second_change_count();
  if (part == nullptr) return;
  // Trace level 2 shows every rule examined: that takes the whole table.
  if (base::options().trace_level >= 2) {
    naturalize(part, translation, rules, count);
    return;
  }
  const base::ByteSet part_bytes = base::ByteSet::of(part);
  grammar::RuleSet candidates;
  for (int replacements = 0; replacements < kNaturalizeLimit; ++replacements) {
    // The first rule in table order whose search text occurs; only the candidates can have it.
    grammar::candidate_change_rules(table, grammar::TextBytes::of(translation.c_str()), part_bytes, candidates);
    const char* at = nullptr;
    int i = candidates.next(0);
    for (; i < count; i = candidates.next(i + 1)) {
      at = find_text(translation.c_str(), rules[i].search, std::strlen(rules[i].search));
      if (at != nullptr) break;
    }
    if (at == nullptr) return;
    if (base::options().trace_level == 1) trace_rule(i, translation, part, rules[i]);
    replace_at(translation, at, rules[i]);
  }
}

}  // namespace engine
