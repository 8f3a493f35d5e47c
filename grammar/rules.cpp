#include "grammar/rules.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "dictionary/chain.h"
#include "dictionary/records.h"
#include "driver/message.h"
#include "engine/text.h"

namespace grammar {

namespace {

constexpr char kSynFull[] = "## 文法活用ファイルの規則変化登録数が限度を超えました。\n";
constexpr char kFirstFull[] = "## 文法活用ファイルの第一訳語変化登録数が限度を超えました。\n";
constexpr char kSecondFull[] = "## 文法活用ファイルの第二訳語変化登録数が限度を超えました。\n";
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

TextPool g_pool;
std::array<SynRule, kRuleCapacity> g_syn_rules;
int g_syn_count = 0;
std::array<ChangeRule, kRuleCapacity> g_first_rules;
int g_first_count = 0;
std::array<ChangeRule, kRuleCapacity> g_second_rules;
int g_second_count = 0;

bool is_rule_kind(const engine::TextBuf& field) {
  if (field.size() != 1) return false;
  const char k = field[0];
  return k == 'S' || k == 's' || k == 'P' || k == 'p';
}

// The column digit a field names, or -1 when it is not exactly one digit.
int column_digit(const engine::TextBuf& field) {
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
      driver::put_message(driver::kErrorClass, kNoMemory);
      return false;
    }
  }
  return true;
}

void read_syn_rule(platform::Stream& s, char kind) {
  engine::Text256 base, pattern, replacement, first, second, inflected;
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
  g_syn_rules[static_cast<std::size_t>(g_syn_count++)] =
      SynRule{kind, texts[0], texts[1], texts[2], texts[3], texts[4], inflected_text, std::strlen(texts[1])};
}

void read_change_rule(platform::Stream& s, std::array<ChangeRule, kRuleCapacity>& table, int& count) {
  engine::Text256 part_set, search, replacement;
  dictionary::getfield(s, part_set, " \t");
  dictionary::getfield(s, search, " \t");
  dictionary::getfield(s, replacement, " \t");
  std::array<const char*, 3> texts;
  if (!copy_texts<3>({part_set.view(), search.view(), replacement.view()}, texts)) return;
  table[static_cast<std::size_t>(count++)] = ChangeRule{texts[0], texts[1], texts[2]};
}

// Drops characters up to and including the next line feed; false at the end of the file.
bool skip_line(platform::Stream& s) {
  engine::Text<4> scratch;
  for (;;) {
    scratch.clear();
    const unsigned char c = dictionary::getchr(s, scratch);
    if (c == '\n') return true;
    if (c == dictionary::kEndOfFile) return false;
  }
}

}  // namespace

void readsyn() {
  dictionary::DictionaryState& d = dictionary::current_dictionary();
  platform::Stream& s = d.settings_stream;
  if (!s.is_open()) return;
  if (s.seek(0, SEEK_SET) != 0) return;

  engine::Text256 field;
  while (!s.eof()) {
    dictionary::getfield(s, field, " \t;");
    const int digit = column_digit(field);
    if (is_rule_kind(field)) {
      if (g_syn_count >= kRuleCapacity)
        driver::put_message(driver::kErrorClass, kSynFull);
      else
        read_syn_rule(s, field[0]);
    } else if (digit >= 0 && digit == d.translation_column) {
      if (g_first_count >= kRuleCapacity)
        driver::put_message(driver::kErrorClass, kFirstFull);
      else
        read_change_rule(s, g_first_rules, g_first_count);
    } else if (digit >= 0 && digit == d.second_translation_column) {
      if (g_second_count >= kRuleCapacity)
        driver::put_message(driver::kErrorClass, kSecondFull);
      else
        read_change_rule(s, g_second_rules, g_second_count);
    }
    if (!skip_line(s)) break;
  }
}

void loadsyn() {
  // Rules left from an earlier load are released too, so reloading never accumulates texts.
  freesyn();
  for (int dic = dictionary::kUserDictionary; dic <= dictionary::kBasicDictionary; ++dic) {
    dictionary::set_current_dictionary(dic);
    readsyn();
  }
}

void freesyn() {
  g_syn_count = g_first_count = g_second_count = 0;
  g_pool.release();
}

const SynRule* syn_rules() { return g_syn_rules.data(); }
int syn_rule_count() { return g_syn_count; }
const ChangeRule* first_change_rules() { return g_first_rules.data(); }
int first_change_count() { return g_first_count; }
const ChangeRule* second_change_rules() { return g_second_rules.data(); }
int second_change_count() { return g_second_count; }

}  // namespace grammar
