#include "engine/names.h"

#include <cstdint>
#include <cstring>
#include <functional>

#include "base/charclass.h"
#include "base/sjis.h"
#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "dictionary/records.h"
#include "engine/idiom.h"
#include "engine/lazy_slots.h"
#include "output/trace.h"

namespace engine {

namespace {

base::Text257 g_word_before;

// What the chain holds for one word, every dictionary and every entry of the word searched.
struct Entries {
  bool capitalised = false;    // a word entry whose headword has the word's capital, not a bare name
  bool bare_name = false;      // a word entry with the capital, of part o, translated as the word itself
  bool title = false;          // a word entry with a capital and a final period (Dr., Mr.)
  base::Text<16> common_part;  // the part of speech of the first entry written in small letters
};

bool is_capitalised(std::string_view word) {
  if (word.size() < 2 || !base::is_ascii_upper(word.front())) return false;
  for (const char c : word.substr(1))
    if (!base::is_ascii_lower(c)) return false;
  return true;
}

// The word without one final period.
std::string_view without_period(std::string_view word) {
  return !word.empty() && word.back() == '.' ? word.substr(0, word.size() - 1) : word;
}

// Reads the word entry at the current record of the current dictionary: its headword, part of
// speech and first translation. False for an idiom or a reference.
bool read_entry(base::TextBuf& head, base::TextBuf& part, base::TextBuf& first) {
  const dictionary::DictionaryState& d = dictionary::current_dictionary();
  platform::Stream& text = dictionary::text_stream();
  if (text.seek(dictionary::record_offset(), SEEK_SET) != 0) return false;
  const unsigned char end = dictionary::getfield(text, head, " \t+");
  if (end == '+') return false;
  dictionary::getfield(text, part, " \t");
  if (d.is_reference_part(part.view())) return false;
  base::Text256 second;
  dictionary::getmulti(text, first, second);
  return true;
}

// Every entry of `word` (matched as the index matches it: a small letter of a headword matches
// either case, a capital only a capital) in the user, technical and basic dictionary.
Entries entries_of(const char* word) {
  Entries found;
  for (int dic = dictionary::kUserDictionary; dic <= dictionary::kBasicDictionary; ++dic) {
    dictionary::set_current_dictionary(dic);
    if (!dictionary::setinx(word)) continue;
    for (;;) {
      const int r = dictionary::nextinx(word);
      if (r == 0) break;
      if (r == 1) continue;  // a deleted slot
      base::Text256 head, part, first;
      const bool entry = read_entry(head, part, first);
      if (head.empty() || !entry) continue;
      if (base::is_ascii_upper(head.view().front())) {
        if (std::strchr(part.c_str(), 'o') != nullptr && first.view() == without_period(word))
          found.bare_name = true;
        else
          found.capitalised = true;
        if (head.view().back() == '.') found.title = true;
      } else if (found.common_part.empty()) {
        found.common_part.assign(part.view());
      }
    }
  }
  return found;
}

// The entries of the capitalised words met, kept for the run: a document names the same terms
// again and again (License, Program). Direct-mapped by the word's bytes; all forgotten when a file
// of the chain has been opened, closed or written since, or the character classes have changed.
constexpr std::size_t kKeptWords = 512;
constexpr std::size_t kKeptWordBytes = 40;  // longer words are searched every time
struct Kept {
  base::Text<kKeptWordBytes> word;
  Entries entries;
};
LazySlots<Kept, kKeptWords> g_kept;
std::uint64_t g_kept_stamp = ~std::uint64_t{0};

std::uint64_t chain_stamp() {
  std::uint64_t s = base::char_sets_generation();
  for (int dic = dictionary::kUserDictionary; dic <= dictionary::kBasicDictionary; ++dic) {
    const dictionary::DictionaryState& d = dictionary::dictionary_state(dic);
    s += d.text_stream.changes() + d.index_stream.changes() + d.settings_stream.changes();
  }
  return s;
}

const Entries& kept_entries_of(const char* word) {
  const std::uint64_t stamp = chain_stamp();
  if (stamp != g_kept_stamp) {
    g_kept.forget_all();
    g_kept_stamp = stamp;
  }
  const std::string_view w(word);
  static Entries scratch;
  if (w.size() >= kKeptWordBytes) {
    scratch = entries_of(word);
    return scratch;
  }
  Kept& k = g_kept[std::hash<std::string_view>{}(w) % kKeptWords];
  if (k.word.view() != w) {
    k.entries = entries_of(word);
    k.word.assign(w);
  }
  return k.entries;
}

// True when an idiom of the chain begins with `word` and goes on in the text after it (New York).
bool starts_idiom(const char* word) {
  for (int dic = dictionary::kUserDictionary; dic <= dictionary::kBasicDictionary; ++dic) {
    dictionary::set_current_dictionary(dic);
    if (findidiom2(word)) return true;
  }
  return false;
}

// True when every part-of-speech letter is a verb. A capitalised adjective inside a sentence is
// mostly a term written in title case (Essential packages, Protected), not a name.
bool verb_only(std::string_view part) {
  if (part.empty()) return false;
  for (const char c : part)
    if (c != 'v') return false;
  return true;
}

}  // namespace

bool shaped_like_name(const base::TextBuf& word) { return is_capitalised(without_period(word.view())); }

bool is_bare_name(const base::TextBuf& word, const base::TextBuf& part, const base::TextBuf& first) {
  const std::string_view bare = without_period(word.view());
  return is_capitalised(bare) && part.view().find('o') != std::string_view::npos && first.view() == bare;
}

void set_word_before(std::string_view word) { g_word_before.assign(word); }
const char* word_before() { return g_word_before.c_str(); }

bool reads_as_name(const base::TextBuf& word) {
  const std::string_view bare = without_period(word.view());
  if (!is_capitalised(bare)) return false;
  const std::string_view before = g_word_before.view();
  if (before.empty()) return false;

  // The searches leave the chain as they found it: the current dictionary and every probe.
  const auto current = dictionary::switch_dictionary(dictionary::current_dictionary_number());
  const auto user = dictionary::keep_probe_state(dictionary::kUserDictionary);
  const auto tech = dictionary::keep_probe_state(dictionary::kTechnicalDictionary);
  const auto basic = dictionary::keep_probe_state(dictionary::kBasicDictionary);

  const bool after_title = before.back() == '.' && kept_entries_of(g_word_before.c_str()).title;
  const char last = before.back();
  if (!after_title && (last == '.' || last == '!' || last == '?')) return false;  // a sentence's first word

  const base::Text257 key(bare);
  const Entries& own = kept_entries_of(key.c_str());
  bool name = false;
  // A capitalised entry that translates the word (May 5月) is the dictionaries' reading of it.
  if (!own.capitalised) name = own.bare_name || after_title || verb_only(own.common_part.view());
  if (name && starts_idiom(key.c_str())) name = false;
  if (name) {
    const auto frame = output::trace_enter("name", word.c_str());
  }
  return name;
}

}  // namespace engine
