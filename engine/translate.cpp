#include "engine/translate.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/budget.h"
#include "base/byteset.h"
#include "base/charclass.h"
#include "base/options.h"
#include "base/scoped.h"
#include "base/sjis.h"
#include "dictionary/chain.h"
#include "engine/arena.h"
#include "engine/context.h"
#include "engine/idiom.h"
#include "engine/inflection.h"
#include "engine/lookup.h"
#include "engine/names.h"
#include "engine/word_table.h"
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
  const HiddenTextPosition hidden;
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

// Through a document the same words come back again and again, and most of them read the same
// wherever they stand: a translation that read nothing of the text after the word but idiom
// searches that found nothing depends only on the word, the dictionaries, the rules, the character
// classes, the switches and the guide mode, wherever the same searches find nothing again. Its
// result is kept by the word's bytes, with the records it registered for the comment display,
// which are registered again each time it is handed out, and the headwords of its searches, which
// are asked again of the text there; all is forgotten when any of those changes, and past the
// budget. Traced runs, registering runs (M) and a translation that met the stack limit take the
// long way, as does a word where one of its searches finds an idiom.
class TranslationMemory {
 public:
  static constexpr std::size_t kBudgetBytes = 1536 * 1024;

  // An idiom search the translation made, which found nothing: its headword (nullptr: the word
  // itself) and the traced frames open when it began.
  struct Search {
    const char* word;
    int frames;
  };
  // A kept translation. Texts equal to the word itself are not copied (nullptr), nor a second
  // translation equal to the first (the same text).
  struct Kept {
    const char* part = "";
    const char* first = "";
    const char* second = "";
    const TranslationWatch::Registration* registered = nullptr;  // `comments` of them
    // The entry the translation came from (word_entry), as transword left it.
    const char* entry = nullptr;
    // The idiom searches it made, all of which found nothing: it holds where each would still find
    // nothing.
    const Search* searched = nullptr;  // `searches` of them
    EntryPlace entry_place;
    int found = 0;
    int comments = 0;
    int searches = 0;
    // Whether a context rule names the word (read_in_context may read it otherwise).
    bool context = true;
  };

  // Forgets everything when what the kept results depend on has changed or the budget is passed.
  void check() {
    Stamp now;
    now.options = base::options();
    for (int dic = 0; dic < dictionary::kDictionaryCount; ++dic) now.changes[dic] = dictionary::dictionary_changes(dic);
    now.rules = grammar::rules_generation();
    now.char_sets = base::char_sets_generation();
    now.guide = output::guide_mode();
    now.stack = output::stack_position();
    if (!stamped_ || !(now == stamp_) || bytes() > kBudgetBytes) {
      table_.clear();
      arena_.release();
      stamp_ = now;
      stamped_ = true;
    }
  }
  // The kept result for `word`, when the text position holds no idiom that its searches find.
  const Kept* find(std::string_view word) const {
    const Kept* k = table_.find(word);
    if (k == nullptr) return nullptr;
    const int open = output::open_frames();
    for (int i = 0; i < k->searches; ++i) {
      // The long way's search would open its frames where it began: they must fit there, so that
      // a stack overflow happens where and as it would.
      const Search& search = k->searched[i];
      if (!output::frames_fit(search.frames - open + kIdiomSearchFrames)) return nullptr;
      if (idiom_search_finds(search.word != nullptr ? search.word : word.data())) return nullptr;
    }
    return k;
  }
  void keep(std::string_view word, int found, const base::TextBuf& part, const base::TextBuf& first,
            const base::TextBuf& second, const TranslationWatch& watch, std::string_view entry,
            EntryPlace entry_place) {
    Kept k;
    k.found = found;
    k.context = context_rule_names(word.data());  // (the prepared word, ended by its NUL)
    if (entry != word && (k.entry = arena_.copy(entry)) == nullptr) return;
    k.entry_place = entry_place;
    k.part = arena_.copy(part.view());
    k.first = arena_.copy(first.view());
    k.second = second.view() == first.view() ? k.first : arena_.copy(second.view());
    if (k.part == nullptr || k.first == nullptr || k.second == nullptr) return;
    k.comments = watch.comments;
    if (watch.comments > 0) {
      auto* registered = static_cast<TranslationWatch::Registration*>(
          arena_.take(sizeof(TranslationWatch::Registration) * static_cast<std::size_t>(watch.comments)));
      if (registered == nullptr) return;
      for (int i = 0; i < watch.comments; ++i) registered[i] = watch.registered[i];
      k.registered = registered;
    }
    if (watch.searches > 0) {
      auto* searched = static_cast<Search*>(arena_.take(sizeof(Search) * static_cast<std::size_t>(watch.searches)));
      if (searched == nullptr) return;
      for (int i = 0; i < watch.searches; ++i) {
        const std::string_view head = watch.searched[i].word.view();
        searched[i] = {nullptr, watch.searched[i].frames};
        if (head != word && (searched[i].word = arena_.copy(head)) == nullptr) return;
      }
      k.searches = watch.searches;
      k.searched = searched;
    }
    if (Kept* kept = table_.add(word, arena_)) *kept = k;
  }

 private:
  struct Stamp {
    base::OptionSet options;
    std::uint64_t changes[dictionary::kDictionaryCount] = {0, 0, 0};
    std::uint64_t rules = 0;
    unsigned char_sets = 0;
    bool guide = false;
    std::uint16_t stack = 0;
    bool operator==(const Stamp& o) const {
      return std::memcmp(&options, &o.options, sizeof options) == 0 &&
             std::memcmp(changes, o.changes, sizeof changes) == 0 && rules == o.rules && char_sets == o.char_sets &&
             guide == o.guide && stack == o.stack;
    }
  };
  std::size_t bytes() const { return arena_.bytes() + table_.slot_bytes(); }

  Arena arena_;
  WordTable<Kept> table_;
  Stamp stamp_;
  bool stamped_ = false;
};

TranslationMemory& translation_memory() {
  static TranslationMemory m;
  return m;
}

// Notes what one word's translation does for as long as it lives (engine/idiom.h).
class WatchScope {
 public:
  explicit WatchScope(TranslationWatch& watch) { set_translation_watch(&watch); }
  ~WatchScope() { set_translation_watch(nullptr); }
  WatchScope(const WatchScope&) = delete;
  WatchScope& operator=(const WatchScope&) = delete;
};

// Through a document the same translations come back with the same parts of speech, and the change
// rules make the same of them each time: the results are kept by (table, part of speech, the
// translation and the size of its buffer), forgotten when the rules are read again or the memory
// passes its budget. Traced runs take the long way, so that their trace lines stay.
class NaturalMemory {
 public:
  static constexpr std::size_t kBudgetBytes = 512 * 1024;

  // The kept result for (table, part, translation), or nullptr; the key is kept for keep.
  const char* find(grammar::ChangeTable table, const char* part, const base::TextBuf& translation) {
    const std::uint64_t generation = grammar::rules_generation();
    if (!stamped_ || generation != generation_ || arena_.bytes() + results_.slot_bytes() > kBudgetBytes) {
      results_.clear();
      arena_.release();
      generation_ = generation;
      stamped_ = true;
    }
    key_.clear();
    key_.push_back(table == grammar::ChangeTable::kFirst ? '1' : '2');
    const std::size_t capacity = translation.capacity();
    key_.append(reinterpret_cast<const char*>(&capacity), sizeof capacity);
    key_.append(part);
    key_.push_back('\0');
    key_.append(translation.view());
    const Result* r = results_.find(key_);
    return r == nullptr ? nullptr : r->text;
  }
  // Keeps `result` for the key of the last find.
  void keep(std::string_view result) {
    const char* text = arena_.copy(result);
    if (text == nullptr) return;
    if (Result* r = results_.add(key_, arena_)) r->text = text;
  }

 private:
  struct Result {
    const char* text = nullptr;
  };
  Arena arena_;
  WordTable<Result> results_;
  std::string key_;
  std::uint64_t generation_ = 0;
  bool stamped_ = false;
};

// The change rules' work on one translation, the candidates of each step found by the bytes of the
// text and of the part of speech.
void naturalize_by_candidates(const char* part, base::TextBuf& translation, grammar::ChangeTable table,
                              const grammar::ChangeRule* rules, int count);

NaturalMemory& natural_memory() {
  static NaturalMemory m;
  return m;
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

namespace {
// The translation of a prepared word as transword makes it, noted in `watch` when one is given;
// `name`: the word reads as a name where it stands (engine/names.h), shown as written.
int translate_watched(const base::TextBuf& word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second,
                      TranslationWatch* watch, bool name);
void read_around(const base::TextBuf& prepared, int found, base::TextBuf& part, base::TextBuf& first,
                 base::TextBuf& second, bool context = true);
}  // namespace

int transword(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second) {
  part.clear();
  first.clear();
  second.clear();
  if (word == nullptr) word = "";

  // Full-width ASCII becomes ASCII; everything else is copied as it is.
  base::Text257 prepared;
  const char* p = word;
  while (static_cast<unsigned char>(*p) - 1u < 0x7Fu) ++p;  // single-byte characters go as they are
  prepared.assign(std::string_view(word, static_cast<std::size_t>(p - word)));
  while (*p) {
    const std::size_t n = base::sjis_length(p);
    const char ascii = n == 2 ? base::fullwidth_to_ascii(base::sjis_code(p)) : '\0';
    if (ascii != '\0')
      prepared.push_back(ascii);
    else
      prepared.append(std::string_view(p, n));
    p += n;
  }

  // The memory answers without the traced routines, whose key check it makes instead.
  output::poll_trace_key();
  const base::OptionSet& o = base::options();
  // A name reads by the word before it, which the memory does not key; any other word reads as it
  // would without one. The name check keeps what it learns of the chain for the run as well.
  bool name = false;
  try {
    name = shaped_like_name(prepared) && reads_as_name(prepared);
  } catch (const output::StackOverflow&) {
    name = false;  // the translation below meets the same limit and reports it
  }
  const bool remembered = o.trace_level == 0 && o.maintain == 0 && translation_watch() == nullptr && !name;
  if (remembered) {
    TranslationMemory& memory = translation_memory();
    memory.check();
    if (const TranslationMemory::Kept* k = memory.find(prepared.view())) {
      for (int i = 0; i < k->comments; ++i) setcomment(k->registered[i].dictionary, k->registered[i].record_offset);
      part.assign(k->part);
      first.assign(k->first);
      second.assign(k->second);
      g_word_entry.assign(k->entry != nullptr ? k->entry : prepared.c_str());
      g_word_entry_place = k->entry_place;
      read_around(prepared, k->found, part, first, second, k->context);
      return k->found;
    }
  }
  TranslationWatch watch;
  const int found = translate_watched(prepared, part, first, second, remembered ? &watch : nullptr, name);
  if (remembered && !watch.read_text && watch.comments <= kWatchedComments)
    translation_memory().keep(prepared.view(), found, part, first, second, watch, g_word_entry.view(),
                              g_word_entry_place);
  read_around(prepared, found, part, first, second);
  return found;
}

namespace {

int translate_watched(const base::TextBuf& word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second,
                      TranslationWatch* watch, bool name) {
  base::Text257 prepared(word.view());
  std::optional<WatchScope> watching;
  if (watch != nullptr) watching.emplace(*watch);
  int found = 0;
  try {
    // A name reads as written (Bash, Brown after Dr.), with no entry, rule or context reading.
    if (name) {
      const std::string_view shown =
          prepared.view().back() == '.' ? prepared.view().substr(0, prepared.size() - 1) : prepared.view();
      part.assign(kNamePart);
      first.assign(shown);
      second.assign(shown);
      g_word_entry.assign(shown);
      g_word_entry_place = {};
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
  } catch (const output::StackOverflow&) {
    // Every value the abandoned calls changed has been put back by their scopes; the derived
    // words they noted are dropped with the word.
    g_derived_count = 0;
    g_word_entry.clear();
    g_word_entry_place = {};
    part.assign("?");
    first.assign("ｽﾀｯｸｴﾗｰ");
    second.clear();
    // The stack message has been shown: nothing of this is kept.
    if (watch != nullptr) watch->read_text = true;
    return 0;
  }

  register_derived();
  if (found && base::options().natural) {
    naturalize(part.c_str(), first, grammar::ChangeTable::kFirst);
    naturalize(part.c_str(), second, grammar::ChangeTable::kSecond);
  }
  if (!found) part.assign("?");
  return found;
}

// What the words around make of the word, after its own translation (remembered or made): a word
// before may have asked for its reading (is written: 書かれる), and the word is noted for the
// rules that test the word before theirs. Neither is part of what the memory keeps.
void read_around(const base::TextBuf& prepared, int found, base::TextBuf& part, base::TextBuf& first,
                 base::TextBuf& second, bool context) {
  if (found) {
    try {
      // A function word may read otherwise by the words around it (has gone, that he).
      // (It runs after the memory, which keeps the word's own translation: a word that ends a
      // sentence, with its period, has no word after it.)
      if (context) read_in_context(prepared.c_str(), part, first, second);
      read_as_asked(prepared.c_str(), part, first, second);
    } catch (const output::StackOverflow&) {
      g_derived_count = 0;  // the word keeps the reading it had
    }
  }
  note_word_read(prepared.c_str(), part);
}

}  // namespace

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
  // No rule's search text occurs in an empty translation.
  if (translation.empty()) return;
  const bool remembered = base::options().trace_level == 0;
  if (remembered) {
    if (const char* kept = natural_memory().find(table, part, translation)) {
      translation.assign(kept);
      return;
    }
  }
  naturalize_by_candidates(part, translation, table, rules, count);
  if (remembered) natural_memory().keep(translation.view());
}

namespace {

void naturalize_by_candidates(const char* part, base::TextBuf& translation, grammar::ChangeTable table,
                              const grammar::ChangeRule* rules, int count) {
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

}  // namespace

}  // namespace engine
