// The grammar rule loader with arbitrary rules, and the rule matcher and the word translator with
// arbitrary words: every rule is applied to every word (suffix and prefix matching, candidate
// search with and without a part-of-speech filter), then each word is translated at every word
// analysis level, so that rule chains, the duplicate test, the depth limit, splitting and the
// change rules all run on what the input makes of them.
//
// Input: a flags byte, the grammar rules (settings file lines), "\n%%\n", the words (one a line),
// "\n%%\n", the dictionary text (a small dictionary of base forms when empty). Flags: bit 0 VER
// 500, bit 1 MULTI 2, bit 2 trace level 1, bit 3 trace level 2 (both: 3), bit 4 automatic
// registration of derived words (M 3), bit 5 no naturalisation (N 0).
#include <cstdio>
#include <string>

#include "base/options.h"
#include "dictionary/chain.h"
#include "engine/idiom.h"
#include "engine/inflection.h"
#include "engine/translate.h"
#include "grammar/rules.h"
#include "settings/dictionaries.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

namespace {

constexpr std::string_view kDefaultText =
    "walk\tv\t歩く\t歩み\n"
    "happy\ta\t幸せな\t_\n"
    "carry\tv\t運ぶ\t_\n"
    "go\tv\t行く\t_\n"
    "went\t=v\tgo\t#った\n"
    "run\tvn\t走る\t_\n"
    "take\tv\t取る\t_\n"
    "take+care+of\t世話をする\t_\n"
    "un\tp\t非\t_\n";
constexpr int kMaxWords = 16;

void check_results(const base::TextBuf& part, const base::TextBuf& first, const base::TextBuf& second) {
  FUZZ_CHECK(no_inner_nul(part) && no_inner_nul(first) && no_inner_nul(second));
  if (!(ends_whole(part.view()) && ends_whole(first.view()) && ends_whole(second.view()))) {
    for (const base::TextBuf* t : {&part, &first, &second}) {
      for (char c : t->view()) std::fprintf(stderr, "%02x ", static_cast<unsigned char>(c));
      std::fprintf(stderr, "|\n");
    }
  }
  FUZZ_CHECK(ends_whole(part.view()) && ends_whole(first.view()) && ends_whole(second.view()));
  FUZZ_CHECK(engine::analysis_depth() == 0);
}

void exercise_rules(const char* word) {
  const int count = grammar::syn_rule_count();
  base::Text256 candidate;
  for (int i = 0; i < count; ++i) {
    engine::set_rule_cursor(i);
    engine::synsuffix(word, candidate);
    FUZZ_CHECK(no_inner_nul(candidate));
    engine::synprefix(word, candidate);
    FUZZ_CHECK(no_inner_nul(candidate));
  }
  // Every candidate in table order, as the inflection step and the idiom comparison ask for them.
  for (const char* filter : {"", "v", "an"}) {
    engine::set_rule_cursor(0);
    int produced = 0;
    while (engine::applysyn(word, candidate, 0, 1, filter)) {
      FUZZ_CHECK(++produced <= count);
      engine::set_rule_cursor(engine::rule_cursor() + 1);
    }
  }
  engine::set_rule_cursor(0);
}

}  // namespace

int grammar_entry(const std::uint8_t* data, std::size_t size) {
  reset_state();
  const Input in = split_input(data, size, 3);
  const std::string_view rules = in.parts[0], words = in.parts[1], text = in.parts[2];

  std::string syn;
  syn += (in.flags & 1) ? "VER=500\n" : "VER=400\n";
  if (in.flags & 2) syn += "MULTI=2\n";
  syn.append(rules);
  write_file("user.syn", syn);
  write_file("user.dic", text.empty() ? kDefaultText : text);
  remove_file("user.inx");

  run_guarded([&] {
    const base::OptionSet& o = base::options();
    base::set_option(&base::OptionSet::trace_level,
                     static_cast<std::int16_t>(((in.flags >> 2) & 1) + ((in.flags >> 3) & 1) * 2));
    if (in.flags & 0x10) base::set_option(&base::OptionSet::maintain, 3);
    if (in.flags & 0x20) base::set_option(&base::OptionSet::natural, 0);
    if (settings::opendics("user", 0) != 0) return;
    FUZZ_CHECK(grammar::syn_rule_count() <= grammar::kRuleCapacity);
    for (int i = 0; i < grammar::syn_rule_count(); ++i) {
      const grammar::SynRule& r = grammar::syn_rules()[i];
      FUZZ_CHECK(r.base_part && r.pattern && r.replacement && r.first_ending && r.second_ending && r.inflected_part);
    }

    const std::string list(words);
    int done = 0;
    for (std::size_t at = 0; at < list.size() && done < kMaxWords; ++done) {
      std::size_t end = list.find('\n', at);
      if (end == std::string::npos) end = list.size();
      std::string word = list.substr(at, end - at);
      at = end + 1;
      // Words reach the translator whole (the layout takes them with getword); a broken last
      // character would only come back as the untranslated word itself.
      word.resize(std::char_traits<char>::length(word.c_str()));
      if (!ends_whole(word)) word.pop_back();

      exercise_rules(word.c_str());
      base::Text256 part, first, second;
      for (std::int16_t level = 0; level <= 3; ++level) {
        base::set_option(&base::OptionSet::analysis_level, level);
        engine::set_level_word(0, word);
        engine::set_analysis_depth(1);
        engine::translate(word.c_str(), part, first, second, 1, "");
        engine::set_analysis_depth(0);
        FUZZ_CHECK(o.analysis_level == level);
        check_results(part, first, second);
        engine::transword(word.c_str(), part, first, second);
        FUZZ_CHECK(o.analysis_level == level);
        check_results(part, first, second);
      }
      base::set_option(&base::OptionSet::analysis_level, 1);
    }
    settings::closedics();
    FUZZ_CHECK(grammar::syn_rule_count() == 0);
  });
  return 0;
}

}  // namespace fuzz

#ifdef LEXIMO_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::grammar_entry(data, size);
}
#endif
