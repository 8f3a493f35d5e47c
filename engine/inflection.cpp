#include "engine/inflection.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstring>

#include "base/charclass.h"
#include "base/options.h"
#include "base/scoped.h"
#include "base/sjis.h"
#include "dictionary/chain.h"
#include "engine/lookup.h"
#include "engine/translate.h"
#include "grammar/rules.h"
#include "output/message.h"

namespace engine {

namespace {

int g_cursor = 0;
int g_depth = 0;
std::array<base::Text256, kLevelSlots> g_levels;

int trace_level() { return base::options().trace_level; }

const grammar::SynRule* cursor_rule() {
  if (g_cursor < 0 || g_cursor >= grammar::syn_rule_count()) return nullptr;
  return &grammar::syn_rules()[g_cursor];
}

bool is_suffix_kind(char kind) { return kind == 'S' || kind == 's'; }
bool is_conjugation_kind(char kind) { return kind == 's' || kind == 'p'; }

// True when the two texts have a character in common.
bool shares_character(const char* a, const char* b) {
  for (const char* p = a; *p != '\0'; p += base::sjis_length(p))
    if (base::sjis_strchr(b, base::sjis_code(p)) != nullptr) return true;
  return false;
}

// Compares `pattern` with the m bytes of `w` at `at`, binding `?` to one single-byte character
// (`bound`, 0 = none yet). A double-byte character matches only itself; a small letter of the
// pattern also matches its capital in the word.
bool match_at(const char* at, const char* pattern, std::size_t m, char& bound) {
  std::size_t i = 0;
  while (i < m) {
    const char pc = pattern[i];
    const char wc = at[i];
    if (base::sjis_length(pattern + i) == 2) {
      if (wc != pc || at[i + 1] != pattern[i + 1]) return false;
      i += 2;
      continue;
    }
    if (pc == '?') {
      // '?' stands for one character: half of a double-byte character is not one.
      if (base::is_lead(wc)) return false;
      if (bound == '\0')
        bound = wc;
      else if (wc != bound)
        return false;
    } else {
      // A small letter of the pattern matches either case.
      const char c = base::is_ascii_lower(pc) ? base::ascii_lower(wc) : wc;
      if (c != pc) return false;
    }
    ++i;
  }
  return true;
}

// A trace line holds up to six texts of a word's size, more than the 256-byte message buffer:
// it is formatted into a buffer that always takes it whole (put_message shows any length).
void trace_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void trace_line(const char* fmt, ...) {
  base::Text<2048> line;
  va_list ap;
  va_start(ap, fmt);
  line.vappendf(fmt, ap);
  va_end(ap);
  output::put_message(output::kSystemClass, line.c_str());
}

}  // namespace

int rule_cursor() { return g_cursor; }
void set_rule_cursor(int position) { g_cursor = position; }

int analysis_depth() { return g_depth; }
void set_analysis_depth(int depth) { g_depth = depth; }

void set_level_word(int slot, std::string_view word) {
  if (slot < 0 || slot >= kLevelSlots) return;
  g_levels[static_cast<std::size_t>(slot)].assign(word);
}

const char* level_word(int slot) {
  if (slot < 0 || slot >= kLevelSlots) return "";
  return g_levels[static_cast<std::size_t>(slot)].c_str();
}

namespace {

// The candidate of suffix rule r for `word` of n bytes, or false (candidate emptied).
bool suffix_candidate(const grammar::SynRule& r, const char* word, std::size_t n, base::TextBuf& candidate) {
  candidate.clear();
  const std::size_t m = r.pattern_length;
  if (n <= m || m == 0) return false;
  const char* at = word + (n - m);
  char bound = '\0';
  if (!match_at(at, r.pattern, m, bound)) return false;
  // The ending must begin on a character of the word, not on the second half of one.
  if (base::istrailpos(word, at)) return false;

  candidate.append(std::string_view(word, n - m));
  for (const char* p = r.replacement; *p != '\0'; p += base::sjis_length(p)) {
    const std::size_t len = base::sjis_length(p);
    if (len == 1 && *p == '?') {
      if (bound == '\0') break;  // no character was bound: the candidate ends here
      candidate.push_back(bound);
    } else {
      candidate.append(std::string_view(p, len));
    }
  }
  return true;
}

// The candidate of prefix rule r for `word` of n bytes, or false (candidate emptied).
bool prefix_candidate(const grammar::SynRule& r, const char* word, std::size_t n, base::TextBuf& candidate) {
  candidate.clear();
  const std::size_t m = r.pattern_length;
  if (n <= m || m == 0) return false;
  char bound = '\0';
  if (!match_at(word, r.pattern, m, bound)) return false;
  // The rest of the word must begin on a character of its own.
  if (base::istrailpos(word, word + m)) return false;
  candidate.append(r.replacement);
  candidate.append(word + m);
  return true;
}

}  // namespace

int synsuffix(const char* word, base::TextBuf& candidate) {
  candidate.clear();
  const grammar::SynRule* r = cursor_rule();
  if (r == nullptr || word == nullptr) return 0;
  return suffix_candidate(*r, word, std::strlen(word), candidate) ? 1 : 0;
}

int synprefix(const char* word, base::TextBuf& candidate) {
  candidate.clear();
  const grammar::SynRule* r = cursor_rule();
  if (r == nullptr || word == nullptr) return 0;
  return prefix_candidate(*r, word, std::strlen(word), candidate) ? 1 : 0;
}

int applysyn(const char* word, base::TextBuf& candidate, int first_level, int lower_case_allowed,
             const char* part_filter) {
  candidate.clear();
  if (word == nullptr || *word == '\0') return 0;
  const bool filtered = part_filter != nullptr && *part_filter != '\0';
  if (g_cursor < 0) g_cursor = 0;
  const int from = g_cursor;
  const std::size_t n = std::strlen(word);
  const int count = grammar::syn_rule_count();
  const grammar::SynRule* rules = grammar::syn_rules();
  // Only the rules that can meet the word's last byte (suffix rules) or first byte (prefix rules)
  // are tried: both lists are in rule order and are walked together from the cursor on.
  const grammar::RuleList suffixes = grammar::suffix_rules_ending_in(static_cast<unsigned char>(word[n - 1]));
  const grammar::RuleList prefixes = grammar::prefix_rules_starting_with(static_cast<unsigned char>(word[0]));
  int s =
      static_cast<int>(std::lower_bound(suffixes.rules, suffixes.rules + suffixes.count, g_cursor) - suffixes.rules);
  int p =
      static_cast<int>(std::lower_bound(prefixes.rules, prefixes.rules + prefixes.count, g_cursor) - prefixes.rules);

  for (;;) {
    const int next_suffix = s < suffixes.count ? suffixes.rules[s] : count;
    const int next_prefix = p < prefixes.count ? prefixes.rules[p] : count;
    g_cursor = std::min(next_suffix, next_prefix);
    if (g_cursor >= count) break;
    if (g_cursor == next_suffix)
      ++s;
    else
      ++p;
    const grammar::SynRule& r = rules[g_cursor];
    if (!lower_case_allowed && is_conjugation_kind(r.kind)) continue;
    if (filtered && !shares_character(r.inflected_part, part_filter)) continue;
    const bool made =
        is_suffix_kind(r.kind) ? suffix_candidate(r, word, n, candidate) : prefix_candidate(r, word, n, candidate);
    if (!made) continue;

    const int number = g_cursor + 1;
    if (trace_level() == 1)
      trace_line("\r:SYN :%-20s: \r\x1b[%dC%3d:\x1b[K\r", candidate.c_str(), 5 * g_depth + 25, number);

    int same = -1;
    const int last = g_depth < kLevelSlots ? g_depth : kLevelSlots;
    for (int k = first_level < 0 ? 0 : first_level; k < last; ++k) {
      if (candidate.view() == g_levels[static_cast<std::size_t>(k)].view()) {
        same = k;
        break;
      }
    }
    if (same >= 0) {
      if (trace_level() >= 2)
        trace_line(":%2d:SYN1:%4d: %s[%s] -> %s[%s] == レベル %2d と同一語形\n", g_depth, number, word,
                   r.inflected_part, candidate.c_str(), r.base_part, same);
      continue;
    }
    if (trace_level() >= 2)
      trace_line(":%2d:SYN :%4d: %s[%s] -> %s[%s]\n", g_depth, number, word, r.inflected_part, candidate.c_str(),
                 r.base_part);
    return 1;
  }
  g_cursor = std::max(from, count);
  candidate.clear();
  return 0;
}

namespace {

// A prefix rule's ending stands before the translation, joined by "_" (不_公平な).
void put_prefix_ending(base::TextBuf& translation, const char* ending) {
  base::Text256 joined;
  joined.assign(ending);
  joined.push_back('_');
  joined.append(translation.view());
  translation.assign(joined.view());
}

// Whether a prefix's translation joined before the dictionary form's reads as one Japanese word:
// 不 and 非 go before a noun or a な- or の-adjective (不公平な, 非公式の), not before a verb or
// an い-adjective (不できる, 不正しい); 再び and the like before a verb, in its dictionary form or
// a finished past (再び開ける, 再び開けた), or a noun in kanji or katakana, not before a noun in
// hiragana (再び太もも). Only the translation up to the first ending mark (^) is the dictionary
// form's.
bool takes_prefix(char base_letter, const base::TextBuf& translation) {
  std::string_view own = translation.view().substr(0, translation.view().find_first_of("^"));
  if (const std::size_t mark = own.find("++>"); mark != std::string_view::npos) own = own.substr(0, mark);
  if (own.empty()) return false;
  std::string_view last;
  for (const char* p = own.data(); p < own.data() + own.size(); p += base::sjis_length(p))
    last = std::string_view(p, base::sjis_length(p));
  auto one_of = [&](std::initializer_list<const char*> kana) {
    for (const char* k : kana)
      if (last == k) return true;
    return false;
  };
  // Hiragana: lead byte 0x82 with a trail byte from 0x9F.
  const bool hiragana =
      last.size() == 2 && static_cast<unsigned char>(last[0]) == 0x82 && static_cast<unsigned char>(last[1]) >= 0x9F;
  switch (base_letter) {
    case 'a':
      return !hiragana || one_of({"な", "の"}) || own.ends_with("のある");  // 不互換性のある
    case 'v':
      // A noun in kanji or katakana reads as a verb with する (再び設計する, 再びコンパイル).
      return !hiragana || one_of({"う", "く", "ぐ", "す", "つ", "ぬ", "ぶ", "む", "る", "た", "だ", "て", "で"});
    default:
      return true;
  }
}

// The result of rule r for a dictionary form found with part of speech `found_part`, or false
// when the parts of speech do not agree.
bool confirm_rule(const char* word, const grammar::SynRule& r, int number, const base::Text256& candidate,
                  const base::Text256& found_part, base::Text256& found_first, base::Text256& found_second,
                  base::TextBuf& part) {
  // The dictionary form agrees when its part of speech has a letter of the rule's base set.
  const char* m = found_part.c_str();
  while (*m != '\0' && base::sjis_strchr(r.base_part, base::sjis_code(m)) == nullptr) m += base::sjis_length(m);
  if (*m == '\0') {
    if (trace_level() >= 2)
      trace_line(":%2d:SYN3:%4d: %s[%s] 活用前品詞の不一致 %s[%s]!=%s[%s]\n", g_depth, number, word, r.inflected_part,
                 candidate.c_str(), r.base_part, found_first.c_str(), found_part.c_str());
    return false;
  }

  if (!is_suffix_kind(r.kind) && *r.first_ending != '\0' && !takes_prefix(*m, found_first)) {
    if (trace_level() >= 2)
      trace_line(":%2d:SYN3:%4d: %s[%s] 接頭辞の訳が語にならない %s_%s\n", g_depth, number, word, r.inflected_part,
                 r.first_ending, found_first.c_str());
    return false;
  }

  // The inflected word's part of speech; a '?' in it copies the letter of the dictionary
  // form's part of speech that stands at the same distance from the agreeing letter.
  base::Text256 new_part;
  const char* q = base::sjis_strchr(r.inflected_part, base::sjis_code(m));
  if (q == nullptr) {
    new_part.assign(r.inflected_part);
  } else {
    new_part.assign(std::string_view(r.inflected_part, static_cast<std::size_t>(q - r.inflected_part)));
    while (*m != '\0' && *q != '\0') {
      const std::size_t mlen = base::sjis_length(m);
      const std::size_t qlen = base::sjis_length(q);
      if (qlen == 1 && *q == '?')
        new_part.append(std::string_view(m, mlen));
      else
        new_part.append(std::string_view(q, qlen));
      m += mlen;
      q += qlen;
    }
    new_part.append(q);
  }

  // A suffix rule's endings go on the word's translation and on each attached idiom's, so that
  // "looked at" reads 見た++>を見た; a prefix rule's stand before the word's translation only,
  // both of them as soon as one is given.
  if (*r.first_ending != '\0' || *r.second_ending != '\0') {
    if (is_suffix_kind(r.kind)) {
      engine::add_ending_to_each(found_first, engine::first_takes_second_ending() ? r.second_ending : r.first_ending);
      engine::add_ending_to_each(found_second, r.second_ending);
    } else {
      put_prefix_ending(found_first, r.first_ending);
      put_prefix_ending(found_second, r.second_ending);
    }
  }

  if (base::options().maintain == 3 && (r.kind == 'S' || r.kind == 'P'))
    engine::regderived(word, new_part.c_str(), found_first.c_str(), found_second.c_str());
  if (trace_level() >= 2)
    trace_line(":%2d:SYN2:%4d: %s = %s,%s[%s] 変化形の確定\n", g_depth, number, word, found_first.c_str(),
               found_second.c_str(), new_part.c_str());
  part.assign(new_part.view());
  return true;
}

// One pass over the rules from the first. With `direct` each candidate is looked up as written;
// otherwise it is translated further (X not 0: derivation rules, no splitting) or looked up (X 0).
int rule_pass(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second,
              int lower_case_allowed, const char* part_filter, bool direct) {
  const base::OptionSet& opt = base::options();
  base::Text256 candidate;
  for (g_cursor = 0;; ++g_cursor) {
    if (!applysyn(word, candidate, 0, lower_case_allowed, part_filter)) break;
    if (g_depth >= kDepthLimit) break;
    const grammar::SynRule& r = grammar::syn_rules()[g_cursor];
    const int number = g_cursor + 1;

    base::Text256 found_part, found_first, found_second;
    int found;
    if (!direct && opt.analysis_level != 0) {
      set_level_word(g_depth, candidate.view());
      const base::ScopedValue<int> depth(g_depth, g_depth + 1);
      const base::ScopedOption level(&base::OptionSet::analysis_level, 1);
      found = engine::translate(candidate.c_str(), found_part, found_first, found_second, 0, r.base_part);
    } else {
      found = engine::lookup(candidate.c_str(), found_part, found_first, found_second);
    }
    if (!found) continue;
    bool agrees = confirm_rule(word, r, number, candidate, found_part, found_first, found_second, part);
    // A candidate looked up as written whose entry has another part of speech may have a later
    // entry in the chain that fits: bagged reaches the large dictionary's bag (a verb there too)
    // behind the basic dictionary's noun.
    // (The search point only moves on: a reference leaves its target's dictionary current.)
    for (int from = dictionary::current_dictionary_number() + 1;
         direct && !agrees && from <= dictionary::kBasicDictionary;
         from = std::max(from, dictionary::current_dictionary_number()) + 1) {
      if (!engine::lookup_from(candidate.c_str(), from, found_part, found_first, found_second)) break;
      agrees = confirm_rule(word, r, number, candidate, found_part, found_first, found_second, part);
    }
    if (!agrees) continue;
    first.assign(found_first.view());
    second.assign(found_second.view());
    return 1;
  }
  return 0;
}

}  // namespace

int syntrans(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second, int lower_case_allowed,
             const char* part_filter) {
  if (grammar::syn_rule_count() == 0 || word == nullptr) return 0;
  const base::ScopedValue<int> cursor(g_cursor);
  if (part_filter == nullptr) part_filter = "";
  // A word that one rule reduces to a dictionary form is read through that rule, before any
  // reading that needs further rules: "reached" is reach (by -ed), not re- + ache (by -d, then
  // the prefix rule). Only when no single rule leads to an entry do the chains of derivation
  // rules get their turn, in the same rule order.
  int found = 0;
  if (base::options().analysis_level != 0)
    found = rule_pass(word, part, first, second, lower_case_allowed, part_filter, true);
  if (!found) found = rule_pass(word, part, first, second, lower_case_allowed, part_filter, false);
  return found;
}

}  // namespace engine
