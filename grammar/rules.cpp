#include "grammar/rules.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/sjis.h"
#include "base/text.h"
#include "dictionary/chain.h"
#include "dictionary/records.h"
#include "output/message.h"

namespace grammar {

namespace {

constexpr char kSynFull[] = "## 文法活用ファイルの規則変化登録数が限度を超えました。\n";
constexpr char kFirstFull[] = "## 文法活用ファイルの第一訳語変化登録数が限度を超えました。\n";
constexpr char kSecondFull[] = "## 文法活用ファイルの第二訳語変化登録数が限度を超えました。\n";
constexpr char kContextFull[] = "## 文法活用ファイルの文脈規則登録数が限度を超えました。\n";
constexpr char kNoMemory[] = "## 文法活用ファイルを読み込む記憶領域が足りません。\n";

// Every empty rule text points here; it is never released.
constexpr char kEmpty[] = "";

// The storage of the rule texts: fixed-size chunks handed out front to back, so the texts keep
// their addresses until the whole pool is released. A rule's texts are taken in one go and given
// back together when any of them cannot be had, so no rule is ever stored half made.
class TextPool {
 public:
  static constexpr std::size_t kChunkSize = 64 * 1024;

  struct Mark {
    std::size_t chunks;
    std::size_t used;
  };

  // A NUL-terminated copy of s (which is at most a field long), or nullptr when memory ran out.
  const char* copy(std::string_view s) {
    if (s.empty()) return kEmpty;
    if (s.size() + 1 > kChunkSize) return nullptr;
    if (chunks_.empty() || used_ + s.size() + 1 > kChunkSize) {
      std::unique_ptr<char[]> chunk(new (std::nothrow) char[kChunkSize]);
      if (!chunk) return nullptr;
      try {
        chunks_.push_back(std::move(chunk));
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
      used_ = 0;
    }
    char* at = chunks_.back().get() + used_;
    s.copy(at, s.size());
    at[s.size()] = '\0';
    used_ += s.size() + 1;
    return at;
  }

  Mark mark() const { return {chunks_.size(), used_}; }
  void release_to(const Mark& m) {
    chunks_.resize(m.chunks);
    used_ = m.used;
  }
  void release() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    used_ = 0;
  }

 private:
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t used_ = 0;
};

// Room for a table of `N` values of T that is all zero bytes until values are stored: it lies in
// zero-initialised static storage and needs no constructor at start-up, so its pages are touched
// only as far as the values stored reach. T is plain data (its default member initialisers apply
// to the values stored, never to the empty room).
template <class T, std::size_t N>
class Table {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  T* data() { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* data() const { return std::launder(reinterpret_cast<const T*>(storage_)); }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  void store(std::size_t i, const T& value) { std::construct_at(data() + i, value); }

 private:
  alignas(T) unsigned char storage_[N * sizeof(T)];
};

TextPool g_pool;
Table<SynRule, kRuleCapacity> g_syn_rules;
int g_syn_count = 0;
Table<ChangeRule, kRuleCapacity> g_first_rules;
int g_first_count = 0;
Table<ChangeRule, kRuleCapacity> g_second_rules;
int g_second_count = 0;
Table<ContextRule, kRuleCapacity> g_context_rules;
int g_context_count = 0;
std::uint64_t g_generation = 0;
// The indexes below are built from the tables on first use after a change, so that a load of
// three files builds them once and a run that never looks a word up never builds them.
bool g_indexes_current = false;

// The change rules of one table indexed by a key: a single-byte character of their search text
// when it has one, else a byte of it, in either case the one that the fewest search texts of the
// table hold, so that each key's list is short. Rules that can never apply are left out.
struct ChangeIndex {
  struct Group {
    std::uint16_t rules[kRuleCapacity];  // rule indexes grouped by key, each group in order
    std::uint16_t start[257];            // group of key b: rules[start[b]..start[b+1])
  };
  Table<TextBytes, kRuleCapacity> search;     // the bytes of each rule's search text
  Table<base::ByteSet, kRuleCapacity> parts;  // the bytes of each rule's part-of-speech set
  Group by_single;                            // keyed by a single-byte character
  Group by_byte;                              // keyed by a byte
};

ChangeIndex g_first_index;
ChangeIndex g_second_index;

// The bytes of a search text as TextBytes::of reads them, except that a lead byte ending it is no
// single-byte character: in the translation it may be the first half of one of two bytes.
TextBytes search_bytes(const char* search) {
  TextBytes t;
  for (const char* p = search; *p != '\0';) {
    const std::size_t n = base::sjis_length(p);
    t.bytes.add(static_cast<unsigned char>(p[0]));
    if (n == 2)
      t.bytes.add(static_cast<unsigned char>(p[1]));
    else if (!base::is_lead(p[0]))
      t.singles.add(static_cast<unsigned char>(p[0]));
    p += n;
  }
  return t;
}

// The key of each rule (-1: never applies) grouped in rule order.
void group_rules(const std::array<int, kRuleCapacity>& key, int count, ChangeIndex::Group& group) {
  std::array<std::uint16_t, 256> sizes{};
  for (int i = 0; i < count; ++i)
    if (key[static_cast<std::size_t>(i)] >= 0) ++sizes[static_cast<std::size_t>(key[static_cast<std::size_t>(i)])];
  group.start[0] = 0;
  for (std::size_t b = 0; b < 256; ++b) group.start[b + 1] = static_cast<std::uint16_t>(group.start[b] + sizes[b]);
  std::array<std::uint16_t, 256> fill{};
  for (int i = 0; i < count; ++i) {
    const int k = key[static_cast<std::size_t>(i)];
    if (k < 0) continue;
    const auto b = static_cast<std::size_t>(k);
    group.rules[static_cast<std::size_t>(group.start[b] + fill[b]++)] = static_cast<std::uint16_t>(i);
  }
}

// Counts every member of `set` once in `holders`.
void count_members(const base::ByteSet& set, std::array<int, 256>& holders) {
  for (int b = set.next(0); b < 256; b = set.next(b + 1)) ++holders[static_cast<std::size_t>(b)];
}

// The member of `set` that the fewest rules hold (by `holders`; the smallest such byte), or -1
// when the set is empty.
int rarest(const base::ByteSet& set, const std::array<int, 256>& holders) {
  int best = -1;
  for (int b = set.next(0); b < 256; b = set.next(b + 1))
    if (best < 0 || holders[static_cast<std::size_t>(b)] < holders[static_cast<std::size_t>(best)]) best = b;
  return best;
}

void build_change_index(const Table<ChangeRule, kRuleCapacity>& rules, int count, ChangeIndex& index) {
  std::array<int, 256> byte_holders{}, single_holders{};
  for (int i = 0; i < count; ++i) {
    const auto u = static_cast<std::size_t>(i);
    index.search.store(u, search_bytes(rules[u].search));
    index.parts.store(u, base::ByteSet::of(rules[u].part_set));
    count_members(index.search[u].bytes, byte_holders);
    count_members(index.search[u].singles, single_holders);
  }
  std::array<int, kRuleCapacity> single_key, byte_key;
  for (int i = 0; i < count; ++i) {
    const auto u = static_cast<std::size_t>(i);
    single_key[u] = byte_key[u] = -1;
    // A rule with an empty search text or no part of speech never applies.
    if (index.search[u].bytes.empty() || index.parts[u].empty()) continue;
    if (!index.search[u].singles.empty())
      single_key[u] = rarest(index.search[u].singles, single_holders);
    else
      byte_key[u] = rarest(index.search[u].bytes, byte_holders);
  }
  group_rules(single_key, count, index.by_single);
  group_rules(byte_key, count, index.by_byte);
}

// The rules of each outer byte: byte b's rules are rules[start[b]..start[b+1]). Room for every
// rule under every byte, so that building never fails; only the part in use is ever touched.
struct EdgeIndex {
  std::uint16_t rules[static_cast<std::size_t>(kRuleCapacity) * 256];
  int start[257];
};

// Fills `index` with the rules 0..count-1 whose byte set (`bytes_of(i)`) holds each byte, every
// byte's rules in rule order: the sets are counted, the counts summed up to the start of each
// byte's rules, and each rule put under each byte of its set.
template <class BytesOf>
void build_edge_index(int count, BytesOf bytes_of, EdgeIndex& index) {
  std::array<int, 256> sizes{};
  for (int i = 0; i < count; ++i) count_members(bytes_of(i), sizes);
  index.start[0] = 0;
  for (std::size_t b = 0; b < 256; ++b) index.start[b + 1] = index.start[b] + sizes[b];
  std::array<int, 256> fill{};
  for (int i = 0; i < count; ++i) {
    const base::ByteSet set = bytes_of(i);
    for (int b = set.next(0); b < 256; b = set.next(b + 1)) {
      const auto u = static_cast<std::size_t>(b);
      index.rules[static_cast<std::size_t>(index.start[u] + fill[u]++)] = static_cast<std::uint16_t>(i);
    }
  }
}

EdgeIndex g_suffix_edges;
EdgeIndex g_prefix_edges;
// The context rules by the first byte of a text word their word can match: a small letter also
// matches its capital, "?", "*" and "~" match any first byte.
EdgeIndex g_context_edges;

bool is_suffix_rule(const SynRule& r) { return r.kind == 'S' || r.kind == 's'; }

base::ByteSet context_first_bytes(const ContextRule& rule) {
  const auto first = static_cast<unsigned char>(rule.word[0]);
  if (first == '?' || first == '*' || first == '~') return base::ByteSet::all();
  base::ByteSet set;
  set.add(first);
  if (first >= 'a' && first <= 'z') set.add(static_cast<unsigned char>(first - 'a' + 'A'));
  return set;
}

void build_indexes() {
  build_edge_index(
      g_syn_count,
      [](int i) {
        const SynRule& r = g_syn_rules[static_cast<std::size_t>(i)];
        return is_suffix_rule(r) ? r.edge_bytes : base::ByteSet();
      },
      g_suffix_edges);
  build_edge_index(
      g_syn_count,
      [](int i) {
        const SynRule& r = g_syn_rules[static_cast<std::size_t>(i)];
        return is_suffix_rule(r) ? base::ByteSet() : r.edge_bytes;
      },
      g_prefix_edges);
  build_change_index(g_first_rules, g_first_count, g_first_index);
  build_change_index(g_second_rules, g_second_count, g_second_index);
  build_edge_index(
      g_context_count, [](int i) { return context_first_bytes(g_context_rules[static_cast<std::size_t>(i)]); },
      g_context_edges);
  g_indexes_current = true;
}

void use_indexes() {
  if (!g_indexes_current) build_indexes();
}

RuleList rules_of(const EdgeIndex& index, unsigned char b) {
  const int from = index.start[b];
  const int to = index.start[static_cast<std::size_t>(b) + 1];
  return {index.rules + from, to - from};
}

void rules_changed() {
  ++g_generation;
  g_indexes_current = false;
}

// The bytes a word may have where the pattern's outer end meets it: its last character for a suffix
// rule (the last byte of a double-byte one), its first for a prefix rule, as match_at compares them.
base::ByteSet edge_bytes(char kind, const char* pattern) {
  base::ByteSet set;
  if (*pattern == '\0') return set;  // an empty pattern never matches
  const char* c = pattern;
  if (kind == 'S' || kind == 's') {
    for (const char* p = pattern; *p != '\0'; p += base::sjis_length(p)) c = p;
  }
  if (base::sjis_length(c) == 2) {
    set.add(static_cast<unsigned char>(kind == 'S' || kind == 's' ? c[1] : c[0]));
    return set;
  }
  const auto b = static_cast<unsigned char>(*c);
  if (b == '?') {
    // One single-byte character of the word, never half of a double-byte one.
    for (int x = 0; x < 256; ++x)
      if (!base::is_lead(static_cast<unsigned char>(x))) set.add(static_cast<unsigned char>(x));
    return set;
  }
  set.add(b);
  if (b >= 'a' && b <= 'z') set.add(static_cast<unsigned char>(b - 'a' + 'A'));
  return set;
}

bool is_rule_kind(const base::TextBuf& field) {
  if (field.size() != 1) return false;
  const char k = field[0];
  return k == 'S' || k == 's' || k == 'P' || k == 'p';
}

// The column digit a field names, or -1 when it is not exactly one digit.
int column_digit(const base::TextBuf& field) {
  if (field.size() != 1 || field[0] < '0' || field[0] > '9') return -1;
  return field[0] - '0';
}

// Copies `count` texts into the pool, all or none.
template <std::size_t N>
bool copy_texts(const std::array<std::string_view, N>& in, std::array<const char*, N>& out) {
  const TextPool::Mark mark = g_pool.mark();
  for (std::size_t i = 0; i < N; ++i) {
    out[i] = g_pool.copy(in[i]);
    if (out[i] == nullptr) {
      g_pool.release_to(mark);
      output::put_message(output::kErrorClass, kNoMemory);
      return false;
    }
  }
  return true;
}

void read_syn_rule(platform::Stream& s, char kind) {
  base::Text256 base, pattern, replacement, first, second, inflected;
  dictionary::getfield(s, base, " \t");
  dictionary::getfield(s, pattern, " \t");
  dictionary::getfield(s, replacement, " \t");
  dictionary::getmulti(s, first, second);
  dictionary::getfield(s, inflected, " \t;");

  std::array<const char*, 5> texts;
  if (!copy_texts<5>({base.view(), pattern.view(), replacement.view(), first.view(), second.view()}, texts)) return;
  const char* inflected_text = texts[0];
  if (!inflected.empty()) {
    std::array<const char*, 1> one;
    if (!copy_texts<1>({inflected.view()}, one)) return;  // only its own text is given back
    inflected_text = one[0];
  }
  g_syn_rules.store(static_cast<std::size_t>(g_syn_count++),
                    SynRule{kind, texts[0], texts[1], texts[2], texts[3], texts[4], inflected_text,
                            std::strlen(texts[1]), edge_bytes(kind, texts[1])});
}

void read_change_rule(platform::Stream& s, Table<ChangeRule, kRuleCapacity>& table, int& count) {
  base::Text256 part_set, search, replacement;
  dictionary::getfield(s, part_set, " \t");
  dictionary::getfield(s, search, " \t");
  dictionary::getfield(s, replacement, " \t");
  std::array<const char*, 3> texts;
  if (!copy_texts<3>({part_set.view(), search.view(), replacement.view()}, texts)) return;
  table.store(static_cast<std::size_t>(count++), ChangeRule{texts[0], texts[1], texts[2]});
}

// C word part skip-parts next-parts next-ending translations... [before-parts [next-reads]]
void read_context_rule(platform::Stream& s) {
  base::Text256 word, part, skip, next, ending, first, second, before, reads;
  dictionary::getfield(s, word, " \t");
  dictionary::getfield(s, part, " \t");
  dictionary::getfield(s, skip, " \t");
  dictionary::getfield(s, next, " \t");
  dictionary::getfield(s, ending, " \t");
  const unsigned char end = dictionary::getmulti(s, first, second);
  // The two optional fields after the translations (a field at the line's end reads empty).
  if (end == ' ' || end == '\t') {
    dictionary::getfield(s, before, " \t");
    dictionary::getfield(s, reads, " \t");
  }
  if (word.empty()) return;  // a rule for no word is no rule
  std::array<const char*, 9> texts;
  if (!copy_texts<9>({word.view(), part.view(), skip.view(), next.view(), ending.view(), first.view(), second.view(),
                      before.view(), reads.view()},
                     texts))
    return;
  g_context_rules.store(
      static_cast<std::size_t>(g_context_count++),
      ContextRule{texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6], texts[7], texts[8]});
}

}  // namespace

void readsyn() {
  const dictionary::DictionaryState& d = dictionary::current_dictionary();
  platform::Stream* settings = dictionary::settings_stream(dictionary::current_dictionary_number());
  if (settings == nullptr) return;
  platform::Stream& s = *settings;
  if (s.seek(0, SEEK_SET) != 0) return;

  base::Text256 field;
  while (!s.eof()) {
    dictionary::getfield(s, field, " \t;");
    const int digit = column_digit(field);
    if (is_rule_kind(field)) {
      if (g_syn_count >= kRuleCapacity)
        output::put_message(output::kErrorClass, kSynFull);
      else
        read_syn_rule(s, field[0]);
    } else if (digit >= 0 && digit == d.translation_column) {
      if (g_first_count >= kRuleCapacity)
        output::put_message(output::kErrorClass, kFirstFull);
      else
        read_change_rule(s, g_first_rules, g_first_count);
    } else if (digit >= 0 && digit == d.second_translation_column) {
      if (g_second_count >= kRuleCapacity)
        output::put_message(output::kErrorClass, kSecondFull);
      else
        read_change_rule(s, g_second_rules, g_second_count);
    } else if (field.size() == 1 && field[0] == 'C') {
      if (g_context_count >= kRuleCapacity)
        output::put_message(output::kErrorClass, kContextFull);
      else
        read_context_rule(s);
    }
    if (!dictionary::skip_line(s)) break;
  }
  rules_changed();
}

void loadsyn() {
  // Rules left from an earlier load are released too, so reloading never accumulates texts.
  freesyn();
  for (int dic = dictionary::kUserDictionary; dic <= dictionary::kBasicDictionary; ++dic) {
    const auto current = dictionary::switch_dictionary(dic);
    readsyn();
  }
}

void freesyn() {
  g_syn_count = g_first_count = g_second_count = g_context_count = 0;
  g_pool.release();
  rules_changed();
}

int RuleSet::next(int from) const {
  if (from < 0) from = 0;
  for (int w = from >> 6; w < kWords; ++w) {
    std::uint64_t bits = words_[w];
    if (w == from >> 6) bits &= ~std::uint64_t{0} << (from & 63);
    if (bits != 0) return w * 64 + __builtin_ctzll(bits);
  }
  return kRuleCapacity;
}

TextBytes TextBytes::of(const char* text) {
  TextBytes t;
  for (const char* p = text; *p != '\0';) {
    const std::size_t n = base::sjis_length(p);
    t.bytes.add(static_cast<unsigned char>(p[0]));
    if (n == 2)
      t.bytes.add(static_cast<unsigned char>(p[1]));
    else
      t.singles.add(static_cast<unsigned char>(p[0]));
    p += n;
  }
  return t;
}

namespace {

// Adds to `out` the rules of `group` under the keys of `keys` that `text` and `part` allow.
void add_candidates(const ChangeIndex& index, const ChangeIndex::Group& group, const base::ByteSet& keys,
                    const TextBytes& text, const base::ByteSet& part, RuleSet& out) {
  for (int b = keys.next(0); b < 256; b = keys.next(b + 1)) {
    for (std::size_t k = group.start[static_cast<std::size_t>(b)]; k < group.start[static_cast<std::size_t>(b) + 1];
         ++k) {
      const std::size_t i = group.rules[k];
      if (index.search[i].bytes.within(text.bytes) && index.search[i].singles.within(text.singles) &&
          index.parts[i].intersects(part))
        out.add(static_cast<int>(i));
    }
  }
}

}  // namespace

void candidate_change_rules(ChangeTable table, const TextBytes& text, const base::ByteSet& part, RuleSet& out) {
  use_indexes();
  out.clear();
  const ChangeIndex& index = table == ChangeTable::kFirst ? g_first_index : g_second_index;
  add_candidates(index, index.by_single, text.singles, text, part, out);
  add_candidates(index, index.by_byte, text.bytes, text, part, out);
}

std::uint64_t rules_generation() { return g_generation; }

RuleList suffix_rules_ending_in(unsigned char last) {
  use_indexes();
  return rules_of(g_suffix_edges, last);
}
RuleList prefix_rules_starting_with(unsigned char first) {
  use_indexes();
  return rules_of(g_prefix_edges, first);
}
RuleList context_rules_starting_with(unsigned char first) {
  use_indexes();
  return rules_of(g_context_edges, first);
}

const SynRule* syn_rules() { return g_syn_rules.data(); }
int syn_rule_count() { return g_syn_count; }
const ChangeRule* first_change_rules() { return g_first_rules.data(); }
int first_change_count() { return g_first_count; }
const ChangeRule* second_change_rules() { return g_second_rules.data(); }
int second_change_count() { return g_second_count; }
const ContextRule* context_rules() { return g_context_rules.data(); }
int context_rule_count() { return g_context_count; }

}  // namespace grammar
